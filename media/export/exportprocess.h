#pragma once

#include "document/model.h"
#include "media/export/ffmpeglogscan.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace vvs {

class ProcessRunner;

// One ffmpeg run of an export: the arguments before and after the graph
// (none for a run without one) and the length of output it writes.
struct ExportRun
{
    QStringList inputArgs;
    QString filterGraph;
    QStringList outputArgs;
    Tick duration = 0;
    // The file the run writes when it is the export's result: it must open
    // with ffprobe before the run counts as done. Empty for a work file.
    QString checkedOutput;
    // The run writes nothing before it has read all of its input (a GIF's
    // palette is made from every frame first), and so shows no progress
    // until then.
    bool readsWholeInputFirst = false;
};

// One ffmpeg child of an export at a time: starts a run (a long graph goes
// through a script file, removed when the run ends), passes its output on as
// log text and progress, and keeps reading it for why a run failed and for
// damaged inputs across all the runs it makes.
class ExportProcess : public QObject
{
    Q_OBJECT

public:
    explicit ExportProcess(QObject *parent = nullptr);
    ~ExportProcess() override;

    // A render run whose progress stays put this long is stopped as stuck
    // (a graph can wait for ever on an input that gives no frame). ffmpeg
    // moves its frame count or output time on with every picture, so only
    // one step that takes this long would be cut: the heaviest found, a 4K
    // frame through a 64-point free-form mask on the per-pixel path, took
    // 20 s on eight busy cores (80 s of CPU), and a 4K seek into a 20-second
    // key-frame distance 10 s before the first frame. A reversed clip is
    // read whole before its first frame, but only one that fits in memory
    // can be reversed, and that is read in a minute or two. Ten minutes
    // leaves an 8K canvas on a slow two-core machine room to spare. A GIF's
    // palette pass is not counted (ExportRun::readsWholeInputFirst).
    static constexpr int StallLimitMs = 10 * 60 * 1000;
    void setStallLimit(int ms);

    // False when ffmpeg could not be started; nothing is left running then,
    // and startFailureMessage() says why.
    bool start(const ExportRun &run);
    QString startFailureMessage() const;
    bool isRunning() const;
    // Ends the run at once; finished() arrives before this returns. Nothing
    // of a stopped export is kept, so there is nothing to let ffmpeg finish.
    void stop();
    // Ends the run at once without a finished(), as when the export itself goes.
    void abandon();

    // Read across every run since the last clearScan().
    const FfmpegLogScanner &scan() const;
    void clearScan();

    // Why the last run failed, in the user's words, when it failed for a
    // reason of its own output (a write error, a file that does not open) or
    // for being stuck; empty when only ffmpeg's log can tell.
    QString outputFailure() const;

signals:
    // The command line as it was started, then the output as it comes.
    void logText(const QString &text);
    // How far the run has written, in its own output time.
    void progressed(Tick runTime);
    void finished(bool ok, int exitCode);

private:
    void progressLine(const QString &line);
    void complete(bool ok);
    void removeGraphFile();

    ProcessRunner *runner = nullptr;
    QString graphFilePath;
};

} // namespace vvs
