#include "media/services/toollocator.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vvs {

QString toolExecutableIn(const QString &folder, const QString &name)
{
    if (!folder.isEmpty()) {
        const QFileInfo bundled(folder + QLatin1Char('/') + name);
        if (bundled.isFile() && bundled.isExecutable())
            return bundled.filePath();
    }
    return name;
}

QString toolExecutable(const QString &name)
{
    // applicationDirPath needs an application object; without one only
    // the PATH is left.
    if (!QCoreApplication::instance())
        return name;
    // Read once: applicationDirPath is not safe to call from several pool
    // threads at once, and the probe looks tools up from there.
    static const QString programFolder = QCoreApplication::applicationDirPath();
    return toolExecutableIn(programFolder, name);
}

} // namespace vvs
