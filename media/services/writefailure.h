#pragma once

#include <QString>
#include <QStringView>

namespace vvs {

// What ffmpeg reports when it could not write its output. FFmpeg 5.1 exits
// with 0 after "Error writing trailer ...: No space left on device", so its
// log has to be read for these as well as the exit code.
struct WriteError
{
    bool seen = false;
    int systemError = 0; // errno the line names; 0 when it names none
};

// The write error a line of ffmpeg's log reports. Reasons that also fit a
// failed read (a missing file, no permission, a name too long) count only
// when the line names `outputPath`.
WriteError writeErrorIn(QStringView line, const QString &outputPath);

// Why writing `path` failed, in the user's words, ending with the system's
// own reason (strerror of `systemError`, or `fallback` when that is 0).
QString writeFailureText(int systemError, const QString &path, const QString &fallback = QString());

// Why a file could not be created at `path` (errno of the failed open).
QString createFailureText(int systemError, const QString &path);

} // namespace vvs
