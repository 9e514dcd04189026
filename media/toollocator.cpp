#include "media/toollocator.h"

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
    return toolExecutableIn(QCoreApplication::applicationDirPath(), name);
}

} // namespace vvs
