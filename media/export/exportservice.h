#pragma once

#include "document/model.h"
#include "media/export/exportlog.h"
#include "media/export/exportoutput.h"
#include "media/export/exportprocess.h"
#include "media/export/exportsettings.h"
#include "media/export/exportwindowplan.h"
#include "media/export/filtergraphfile.h"
#include "media/export/sequenceframes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vvs {

class Project;
struct RenderGraph;

// Runs one export: checks the settings, builds the render graph, lets ffmpeg
// write a partial file (or a hidden work folder of PNG frames) next to the
// destination and, only when ffmpeg succeeded, moves the result into place.
// The destination is never touched by a failed or stopped run.
class ExportService : public QObject
{
    Q_OBJECT

public:
    explicit ExportService(QObject *parent = nullptr);
    ~ExportService() override;

    // True when ffmpeg was started; the outcome then arrives as finished().
    // False leaves no process and no files behind, with the reason in *error.
    bool start(const Project &project, const QString &outputPath, QString *error, const ExportSettings &settings);
    void cancel();
    bool isRunning() const;
    // Whether the last run was ended by cancel().
    bool wasCancelled() const { return cancelled; }

    // Never replace a file at the destination: when its name was taken by
    // the time the export is put in place, `nextName` is asked for another
    // name (given the taken one; empty when none is left). Unset: replace.
    using NextFreeName = std::function<QString(const QString &takenPath)>;
    void setKeepExistingFiles(NextFreeName nextName) { nextFreeName = std::move(nextName); }
    // The destination of the last export; after a commit that had to take
    // another name, the name really written.
    QString destination() const { return output.destination(); }

    // Graphs longer than this go to ffmpeg through a script file.
    static constexpr qsizetype MaxInlineGraphLength = MaxInlineFilterGraphLength;

    // ffmpeg keeps every input's decoder for the whole run (about 50 MB each
    // at 1080p). A video export that would open more inputs than this is
    // rendered in time windows that each open fewer, two at a time, then
    // joined.
    static constexpr int MaxInputsPerRun = 16;
    void setMaxInputsPerRun(int count) { maxInputsPerRun = count; }
    // Every text a title lane switches to sets its drawtext up anew (about
    // 1.5 ms), on the run's one filter thread. A video export whose titles
    // take more steps than this is rendered in windows too, as many as run
    // at once with the text shared out evenly, so that it is set up side by
    // side while the encoder has the other cores.
    static constexpr int MaxTextStepsPerRun = 500;
    void setMaxTextStepsPerRun(int count) { maxTextStepsPerRun = count; }
    // Off for renders that are no export of the user's, so the export log
    // keeps telling of the last real export.
    void setKeepsLog(bool keep) { keepsLog = keep; }
    // How long a run may go without progress before it is stopped as stuck
    // (ExportProcess::StallLimitMs unless set).
    void setStallLimit(int ms);
    // Renders the editor plays back rather than exports: every graph is
    // composed `height` lines high and stored and encoded as a single-run
    // preview is; the settings still give the container, the range and the
    // sound's bitrate. 0: an export.
    void setPlaybackHeight(int height) { playbackHeight = height; }
    // A playback render cut into this many windows of equal length that run
    // side by side (1: only as many windows as the inputs ask for, two at a
    // time).
    void setSideBySideRuns(int runs);

signals:
    void progress(int percent);
    void logLine(const QString &line);
    void finished(bool ok, const QString &message);

private:
    // Why the export failed: the first run to fail, or ffmpeg not starting.
    struct Failure
    {
        int exitCode = 0;
        const FfmpegLogScanner *scan = nullptr;
        bool startFailed = false;
        QString outputFailure; // the run's own output failed (a full disk...)
    };

    // Starts every run that may start now; false when ffmpeg would not start.
    bool startReadyRuns();
    bool startNextSoundRun();
    bool workersRunning() const;
    void showProgress(std::size_t worker, Tick runTime);
    void runFinished(std::size_t worker, bool ok, int exitCode);
    void soundRunFinished(bool ok, int exitCode);
    void failRun(int exitCode, const ExportProcess &process);
    void failToStart();
    void stopRuns();
    // Ends the export once nothing runs or waits any more.
    void settle();
    void finish();
    void log(const QString &line);
    QString failureMessage() const;

    // Two windows encode faster side by side than one after another: one
    // ffmpeg leaves cores idle while it decodes and while its encoder starts
    // and drains.
    static constexpr std::size_t RunsAtOnce = 2;
    void addWorkers(std::size_t count);
    std::vector<ExportProcess *> workers;
    int sideBySideRuns = 1;
    std::size_t activeWorkers = RunsAtOnce; // of the running export
    std::vector<std::size_t> workerRun; // the run each worker has
    ExportProcess *soundProcess = nullptr; // a windowed export's sound, beside the windows
    std::vector<ExportRun> runs;
    std::vector<ExportRun> soundRuns; // one after another in soundProcess
    std::size_t nextSoundRun = 0;
    std::size_t nextRun = 0;
    std::size_t runsFinished = 0;
    std::vector<Tick> runWritten; // output each run has written so far
    Tick runsTotal = 0;
    int lastPercent = 0;
    int maxInputsPerRun = MaxInputsPerRun;
    int maxTextStepsPerRun = MaxTextStepsPerRun;
    int stallLimitMs = ExportProcess::StallLimitMs;
    bool keepsLog = true;
    int playbackHeight = 0;
    ExportOutput output;
    bool cancelled = false;
    bool ended = true;
    std::optional<Failure> failure;
    QString startFailure; // why the run that would not start did not
    QString notice;
    NextFreeName nextFreeName;
    ExportLog exportLog;
};

} // namespace vvs
