/*
 * Keeps a list on disk of the partial paths a running export makes, and at a later start deletes
 * what abandoned lists name. Adding a path rewrites the list inside a work folder of its own;
 * clearing drops that folder object and the paths together.
 */
#include "media/export/unfinishedexports.h"

#include "media/export/filtergraphfile.h"
#include "media/services/workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vvs {

namespace {

const QString NoteName = QStringLiteral("partials");
const QString PartialMark = QStringLiteral(".vvs-partial-");

void removePartial(const QString &path)
{
    // isDir() follows links, so a link is turned away before the recursive removal could reach its
    // target.
    const QFileInfo info(path);
    // A note edited by hand or damaged must not lead to a file of the user's.
    if (!info.fileName().contains(PartialMark) || info.isSymLink())
        return;
    if (info.isDir())
        QDir(path).removeRecursively();
    else if (info.exists())
        QFile::remove(path);
}

void removeWhatTheNoteNames(const QString &recordFolder)
{
    QFile note(QDir(recordFolder).filePath(NoteName));
    if (!note.open(QIODevice::ReadOnly))
        return;
    const QStringList paths = QString::fromUtf8(note.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &path : paths)
        removePartial(path);
}

} // namespace

UnfinishedExportNote::UnfinishedExportNote() = default;

UnfinishedExportNote::~UnfinishedExportNote() = default;

void UnfinishedExportNote::add(const QString &path)
{
    if (!record)
        record = std::make_unique<WorkFolder>(unfinishedExportNotesFolder());
    else
        record->ensure();
    // Stored absolute, because the start that reads the note may have another working directory.
    paths << QFileInfo(path).absoluteFilePath();
    QSaveFile note(QDir(record->path()).filePath(NoteName));
    // The whole list is written each time, since QSaveFile replaces the file; without a commit the
    // former note stays.
    const QByteArray text = paths.join(QLatin1Char('\n')).toUtf8() + '\n';
    // A note that cannot be written costs only the clean-up after a kill.
    if (note.open(QIODevice::WriteOnly) && note.write(text) == text.size())
        note.commit();
}

void UnfinishedExportNote::clear()
{
    record.reset();
    paths.clear();
}

QString unfinishedExportNotesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
           + QStringLiteral("/Unfinished exports");
}

void removeLeftoversOfUnfinishedExports()
{
    // The callback reads each abandoned folder's note and removes the paths in it.
    removeAbandonedWorkFolders(unfinishedExportNotesFolder(), removeWhatTheNoteNames);
    removeAbandonedFilterGraphFiles();
}

} // namespace vvs
