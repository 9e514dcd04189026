/*
 * Keeps a text log of one export at a time, from begin through append to end. When the file cannot
 * be opened, append quietly does nothing.
 */
#include "media/export/exportlog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vvs {

QString ExportLog::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs/export.log");
}

void ExportLog::begin()
{
    // A QFile must be closed before it is given a name.
    end();
    const QString logPath = path();
    // The shell makes the folder at start-up; exports run without it too.
    QDir().mkpath(QFileInfo(logPath).absolutePath());
    file.setFileName(logPath);
    (void)file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void ExportLog::append(const QString &line)
{
    if (!file.isOpen())
        return;
    file.write(line.toUtf8());
    file.write("\n");
    // Flushing each line keeps it in the file even if the program dies during the export.
    file.flush();
}

void ExportLog::end()
{
    if (file.isOpen())
        file.close();
}

} // namespace vvs
