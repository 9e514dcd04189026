#pragma once

#include "media/export/ffmpeglogscan.h"
#include "media/services/childlifetime.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace vvs {

// Runs one child program (ffmpeg, ffprobe) at a time, without a shell and
// without making its owner wait: everything it learns arrives as signals.
//
// It passes standard output on line by line (ffmpeg's "-progress pipe:1"),
// or keeps it whole, or hands it on as it comes; reads the error output as
// it comes, keeping a short tail and a scanner's verdicts; stops a run that
// prints nothing for the stuck limit, that makes no progress for the stall
// limit or that is stuck on an input it cannot decode; cancels by asking
// first (SIGTERM) and killing after the grace period. A run succeeds only
// when its output is whole: exit code 0, no write error in the log and,
// for a checked file, an ffprobe that opens it (a PNG or JPEG picture is
// decoded in-process instead). A committed output is written under a
// partial name next to its destination and renamed into place only then;
// otherwise it is removed.
class ProcessRunner : public QObject
{
    Q_OBJECT

public:
    enum class OutputMode {
        Lines, // each line of standard output as progressLine()
        Keep,  // kept whole for output()
        Raw,   // each piece as outputData(), kept nowhere
    };

    // What ended a run that failed.
    enum class Failure {
        None,
        Cancelled,
        Stuck,  // silent for the stuck limit, without progress for the stall
                // limit, or stuck on an input it cannot decode
        Write,  // the output could not be written (a full disk, a name too long...)
        Output, // exit 0, but the file is missing or does not open
        Exit,   // a non-zero exit or a crash
    };

    static constexpr int DefaultGraceMs = 3000;

    explicit ProcessRunner(QObject *parent = nullptr);
    // Kills a run still going and removes its partial file.
    ~ProcessRunner() override;

    // Settings; each holds for the runs after it.
    void setGracePeriod(int ms) { graceMs = ms; }
    // A run that prints nothing on either channel for this long is stopped
    // and fails; 0 (the default) never stops one for its silence.
    void setStuckLimit(int ms) { stuckLimitMs = ms; }
    // A run whose progress stays put this long is stopped and fails:
    // progress is ffmpeg's frame count or output time moving on, on the
    // lines of "-progress"; a run that prints none makes none. 0 (the
    // default) never stops one for that.
    void setStallLimit(int ms) { stallLimitMs = ms; }
    // For a run that writes nothing before it has read all of its input (a
    // GIF's palette is made from every frame first), ffmpeg prints no
    // progress for that whole pass: such a run is watched only from its
    // first progress on.
    void setStallWatchAfterFirstProgress(bool on) { stallAfterFirstProgress = on; }
    void setOutputMode(OutputMode mode) { outputMode = mode; }
    void setOnProgramEnd(OnProgramEnd how, ChildPriority priority = ChildPriority::Background);
    // The run's input files, in order: a run that keeps failing to decode
    // one of them is stopped and the file named. None (the default) reads
    // past damage to the end.
    void setWatchedInputs(const QStringList &paths) { watchedInputs = paths; }
    // The file the next runs write, named in a write failure. Set by the
    // two below as well.
    void setWrittenFile(const QString &path) { writtenFile = path; }
    // The file the next run writes, checked with ffprobe after a clean
    // exit; the caller puts it in place. Cleared by every start().
    void setCheckedOutput(const QString &path);
    // The next run writes `destination` through a partial file next to it
    // (the path returned, to go into the arguments); it is renamed into
    // place only when whole. Cleared by every start().
    QString setCommittedOutput(const QString &destination);

    // False when the program could not be started, with the reason in
    // startFailureMessage(); no signal follows then. Otherwise finished()
    // arrives exactly once.
    bool start(const QString &program, const QStringList &arguments);
    bool isRunning() const;
    // Ends the run: SIGTERM, then SIGKILL after the grace period. The run
    // fails (finished() still arrives).
    void cancel();
    // Writes `command` to the child's input and closes it (ffmpeg's "q"
    // finishes a file cleanly); a child still there after the grace period
    // is killed. The run's outcome is judged as usual.
    void finishWithInput(const QByteArray &command);
    // Ends the run at once: kills the child and delivers finished(false)
    // before returning, for owners whose stop must be over when it returns.
    void stopNow();
    // Ends the run at once with no finished(), as when its owner goes.
    void abandon();
    // The same for a child that must close its file (a recording): writes
    // `command` and waits up to waitMs for it to end before killing it.
    void abandonWithInput(const QByteArray &command, int waitMs);

    QString startFailureMessage() const { return startFailure; }
    // The last lines of the error output, progress lines left out.
    QStringList errorTail() const { return tail; }
    // Read across every run since the last clearScan().
    const FfmpegLogScanner &scan() const { return logScan; }
    void clearScan() { logScan = FfmpegLogScanner(); }
    // Standard output of the last run in OutputMode::Keep.
    QByteArray output() const { return keptOutput; }
    int exitCode() const { return lastExitCode; }
    bool wasCancelled() const { return cancelled; }
    // Why the last run failed; empty after a success.
    QString failureReason() const { return reason; }
    Failure failure() const { return failureKind; }
    // failureReason() when the run failed for a cause of its own (stuck,
    // its output not written or not whole), else `fallback`: a service's
    // own words for a run that merely failed.
    QString failureReasonOr(const QString &fallback) const;

    static constexpr int TailLines = 20;

signals:
    void progressLine(const QString &line);
    void logLine(const QString &line);
    void outputData(const QByteArray &data);
    void finished(bool ok, const QString &reason);
    // With finished(false, reason).
    void failed(const QString &reason);

private:
    void readStandardOutput();
    void readErrorOutput();
    void errorLine(const QString &line);
    void noteOutput();
    void noteProgress(const QString &line);
    void checkStuck();
    void stopStuck();
    void terminateThenKill();
    void childFinished(int exitCode, QProcess::ExitStatus status);
    void startOutputCheck();
    void outputCheckFinished(int exitCode, QProcess::ExitStatus status);
    void checkPicture();
    void outputDamaged(const QString &detail);
    void outputWhole();
    void succeed();
    void fail(Failure kind, const QString &why);
    QString runFailure(int exitCode, QProcess::ExitStatus status, Failure *kind) const;
    void removePartial();
    QString shownFile() const;
    static QString endlessLines(QString &pending, const QString &text, QStringList *lines);

    QProcess *process = nullptr;
    QProcess *checkProcess = nullptr;
    QTimer graceTimer;
    QTimer watchTimer;
    QElapsedTimer sinceOutput;
    QElapsedTimer sinceProgress;
    int graceMs = DefaultGraceMs;
    int stuckLimitMs = 0;
    int stallLimitMs = 0;
    bool stallAfterFirstProgress = false;
    QString progressFrame; // the last values of the progress lines
    QString progressTime;
    OutputMode outputMode = OutputMode::Lines;
    QStringList watchedInputs;

    QString checkedPath; // the file to open (ffprobe, or read as a picture) after a clean end
    QString destination; // where a whole committed output goes
    QString writtenFile; // the file named in a write failure
    QString startFailure;
    QString reason;
    Failure failureKind = Failure::None;
    QStringDecoder outDecoder{QStringDecoder::Utf8};
    QStringDecoder errDecoder{QStringDecoder::Utf8};
    QString pendingOut;
    QString pendingErr;
    QByteArray keptOutput;
    QStringList tail;
    FfmpegLogScanner logScan;
    int writeError = 0;
    bool writeFailed = false;
    QString writeLine;
    bool cancelled = false;
    bool stuckSilent = false;
    bool stalled = false;
    bool running = false;
    bool checkingPicture = false;
    quint64 pictureCheckSerial = 0; // the check whose answer counts
    int lastExitCode = 0;
};

// For a thread without an event loop of its own (a pool task; never the
// window's thread): starts the run and turns a local event loop until it
// ends, or until timeoutMs pass, when it is ended at once. True when it
// started and ended by itself in time; whether it succeeded is then
// runner.failure() == Failure::None. Once endPoolRuns() has been called it
// ends a run at once, and starts none.
bool runToEnd(ProcessRunner &runner, const QString &program, const QStringList &arguments, int timeoutMs);

// Lets a runner go without anybody waiting on it (an owner going, or a job
// given up for a fresh one): its signals are cut, its run is cancelled, and
// once the child has ended the runner is deleted (its partial file removed
// as in any failed run) and `afterEnd` runs. The runner is taken from its
// parent, so the owner may go at once.
void releaseRunner(ProcessRunner *runner, std::function<void()> afterEnd = {});

// The ffprobe program and the arguments of the quick look that a file
// opens as media (used for the whole-output check).
QString ffprobeExecutable();
QStringList opensAsMediaArguments(const QString &path);

} // namespace vvs
