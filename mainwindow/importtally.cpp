/*
 * Keeps one tally over import batches that may overlap, so the headline and report cover them
 * together. The report adds the failure reasons and is empty when nothing failed.
 */
#include "mainwindow/importtally.h"

#include "app/text/translation.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vvs {

void ImportTally::batchStarted(int files)
{
    // A batch starting while others run joins their tally; one starting after all have ended
    // begins anew.
    if (finishedAll)
        *this = ImportTally();
    ++batchesRunning;
    requestedCount += files;
}

void ImportTally::failed(const QString &path, const QString &reason)
{
    failureLines << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QFileInfo(path).fileName()), reason);
}

bool ImportTally::batchFinished()
{
    if (batchesRunning > 0)
        --batchesRunning;
    finishedAll = batchesRunning == 0;
    return finishedAll;
}

QString ImportTally::headline() const
{
    // The total never drops below the files accounted for: 2 requested, 2 imported and 1 failed
    // reads 2 / 3.
    return tr("%1 / %2 個のファイルを読み込みました")
        .arg(importedCount)
        .arg(std::max(requestedCount, importedCount + static_cast<int>(failureLines.size())));
}

QString ImportTally::report() const
{
    if (failureLines.isEmpty())
        return {};
    return headline() + QStringLiteral(": ") + failureLines.join(QStringLiteral("; "));
}

} // namespace vvs
