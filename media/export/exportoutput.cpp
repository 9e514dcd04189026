/*
 * Gives an export a temporary place to write beside its destination and later moves the result
 * there. prepare() must come first, since it sets the output path that makeWindowsFolder() and
 * commit() work from. It fills either the partial file path or the frames folder, and commit()
 * chooses its way by which one is set. removeAll() clears whatever paths remain, so it can be
 * called at any point and more than once.
 */
#include "media/export/exportoutput.h"

#include "app/text/translation.h"
#include "media/export/exportvalidation.h"
#include "media/export/outputcommit.h"
#include "media/export/sequenceframes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace vvs {

namespace {

QString workFolderName(const QString &kind)
{
    // Id128 gives hex digits without braces or dashes, so the eight kept are all hex and two
    // exports into one folder get different names.
    return QStringLiteral("/.vvs-partial-%1-").arg(kind) + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

QString noWorkFolderText()
{
    return tr("書き出し用の作業フォルダーを作れませんでした");
}

} // namespace

bool ExportOutput::prepare(const QString &destinationPath, const ExportSettings &settings, QString *target,
                           QString *error)
{
    // Must run before the paths below are overwritten, or an earlier export's partial files could
    // no longer be found.
    removeAll();
    outputPath = destinationPath;
    const QFileInfo destination(outputPath);
    const QString folder = destination.absolutePath();

    if (isPngSequence(settings)) {
        partialFramesDir = folder + workFolderName(QStringLiteral("frames"));
        // Noted before the folder exists, so a kill right after mkpath still leaves its name on
        // record.
        unfinishedNote.add(partialFramesDir);
        if (!QDir().mkpath(partialFramesDir)) {
            partialFramesDir.clear();
            unfinishedNote.clear();
            if (error)
                *error = noWorkFolderText();
            return false;
        }
        const QString problem = cannotCreateProblem(partialFramesDir + QStringLiteral("/.vvs-write-test"), folder);
        if (!problem.isEmpty()) {
            QDir(partialFramesDir).removeRecursively();
            partialFramesDir.clear();
            unfinishedNote.clear();
            if (error)
                *error = problem;
            return false;
        }
        *target = pngSequencePattern(partialFramesDir + QLatin1Char('/') + destination.fileName());
        return true;
    }

    partialPath = partialOutputPath(outputPath);
    unfinishedNote.add(partialPath);
    const QString problem = cannotCreateProblem(partialPath, folder);
    if (!problem.isEmpty()) {
        partialPath.clear();
        unfinishedNote.clear();
        if (error)
            *error = problem;
        return false;
    }
    *target = partialPath;
    return true;
}

bool ExportOutput::makeWindowsFolder(QString *error)
{
    windowsDir = QFileInfo(outputPath).absolutePath() + workFolderName(QStringLiteral("windows"));
    unfinishedNote.add(windowsDir);
    if (QDir().mkpath(windowsDir))
        return true;
    // The note is not cleared here, because it also names the target prepare() made; removeAll()
    // clears both.
    windowsDir.clear();
    if (error)
        *error = noWorkFolderText();
    return false;
}

void ExportOutput::removeAll()
{
    if (!partialPath.isEmpty())
        QFile::remove(partialPath);
    partialPath.clear();
    if (!partialFramesDir.isEmpty())
        QDir(partialFramesDir).removeRecursively();
    partialFramesDir.clear();
    if (!windowsDir.isEmpty())
        QDir(windowsDir).removeRecursively();
    windowsDir.clear();
    // Last, so that a kill during the deletions above still leaves the paths noted.
    unfinishedNote.clear();
}

// Tries again under another name for as long as the current one turns out to be taken. With
// nothing prepared it succeeds at once.
bool ExportOutput::commit(const NextFreeName &nextFreeName, QString *error)
{
    const ExistingFiles existing = nextFreeName ? ExistingFiles::Keep : ExistingFiles::Replace;
    while (true) {
        bool nameTaken = false;
        if (!partialPath.isEmpty()) {
            if (commitPartialFile(partialPath, outputPath, error, existing, &nameTaken)) {
                partialPath.clear();
                return true;
            }
        } else if (!partialFramesDir.isEmpty()) {
            if (commitPartialFrames(partialFramesDir, QFileInfo(outputPath).absolutePath(), error, existing,
                                    &nameTaken))
                return true;
        } else {
            return true;
        }
        // Taken since the export began (another editor's batch, say): go on
        // to the next free name rather than replace what is there.
        const QString next = nameTaken ? nextFreeName(outputPath) : QString();
        // An empty or unchanged name would repeat the same attempt, so the loop ends here.
        if (next.isEmpty() || next == outputPath)
            return false;
        // The frames were written under the old destination's file name, so they are renamed
        // before the next attempt.
        if (!partialFramesDir.isEmpty() && !renameSequenceFrames(partialFramesDir, outputPath, next))
            return false;
        outputPath = next;
    }
}

} // namespace vvs
