#include "document/durablewrite.h"

#include <QFileDevice>

#include <cerrno>
#include <unistd.h>

namespace vvs {

bool writeThroughToDisk(QFileDevice &file, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    errno = 0;
    const bool flushed = file.flush();
    // Qt 6.4 marks a failed flush as a write error but leaves the reason
    // out of errorString() ("Unknown error"); errno still holds it.
    const int flushError = errno;
    if (!flushed || file.error() != QFileDevice::NoError)
        return fail(flushError != 0 ? qt_error_string(flushError) : file.errorString());
    const int handle = file.handle();
    if (handle >= 0 && ::fsync(handle) != 0) {
        // A file system without fsync has nothing more to write.
        if (errno != EINVAL && errno != ENOTSUP)
            return fail(qt_error_string(errno));
    }
    return true;
}

} // namespace vvs
