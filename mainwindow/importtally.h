#pragma once

#include <QString>
#include <QStringList>

namespace vvs {

// Counts what the media probe made of the files sent to it until every
// batch sent has finished, so the user hears of each file that did not come
// in and why, not merely that the import ended.
class ImportTally
{
public:
    // A batch of `files` paths went to the probe.
    void batchStarted(int files);
    void imported() { ++importedCount; }
    void failed(const QString &path, const QString &reason);
    // True when this was the last batch still running; the tally is then
    // read through report() and starts afresh with the next batch.
    bool batchFinished();

    // "Imported 6 of 8".
    QString headline() const;
    // "Imported 6 of 8: a.mp4: why; b.png: why", or empty when nothing failed.
    QString report() const;
    // One line per failed file, "name: why".
    QStringList failures() const { return failureLines; }

private:
    int batchesRunning = 0;
    int requestedCount = 0;
    int importedCount = 0;
    QStringList failureLines;
    bool finishedAll = false;
};

} // namespace vvs
