#include "media/export/exportservice.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/encoderargs.h"
#include "media/export/exportprocess.h"
#include "media/export/exportprogress.h"
#include "media/export/exportvalidation.h"
#include "media/export/exportwindowplan.h"
#include "media/export/playbackencoding.h"
#include "media/render/rendergraph.h"

#include <QDir>

#include <algorithm>

namespace vvs {

namespace {

// A damaged source still exports (ffmpeg reads past what it can); the
// user must know the result may hold black or silent stretches.
QString damageWarning(const std::vector<const FfmpegLogScanner *> &scans)
{
    QStringList names;
    bool unattributed = false;
    for (const FfmpegLogScanner *scan : scans) {
        for (const QString &path : scan->damagedInputs()) {
            if (!names.contains(QDir::toNativeSeparators(path)))
                names << QDir::toNativeSeparators(path);
        }
        unattributed = unattributed || scan->sawUnattributedDamage();
    }
    if (names.isEmpty() && !unattributed)
        return {};
    if (names.isEmpty())
        return tr("\n\n素材の一部が壊れていたため、書き出した映像や音声が途中で欠けている可能性があります。");
    return tr("\n\n次の素材が壊れていたため、書き出した映像や音声が途中で欠けている可能性があります:\n%1")
        .arg(names.join(QLatin1Char('\n')));
}

} // namespace

ExportService::ExportService(QObject *parent)
    : QObject(parent)
    , soundProcess(new ExportProcess(this))
{
    addWorkers(RunsAtOnce);
    connect(soundProcess, &ExportProcess::logText, this, &ExportService::log);
    connect(soundProcess, &ExportProcess::finished, this, &ExportService::soundRunFinished);
}

void ExportService::addWorkers(std::size_t count)
{
    while (workers.size() < count) {
        const std::size_t i = workers.size();
        auto *worker = new ExportProcess(this);
        worker->setStallLimit(stallLimitMs);
        workers.push_back(worker);
        connect(worker, &ExportProcess::logText, this, &ExportService::log);
        connect(worker, &ExportProcess::progressed, this, [this, i](Tick runTime) { showProgress(i, runTime); });
        connect(worker, &ExportProcess::finished, this, [this, i](bool ok, int exitCode) { runFinished(i, ok, exitCode); });
    }
}

void ExportService::setSideBySideRuns(int runs)
{
    // Workers are only ever added: a running export keeps the ones it has.
    sideBySideRuns = std::max(runs, 1);
    addWorkers(static_cast<std::size_t>(sideBySideRuns));
}

void ExportService::setStallLimit(int ms)
{
    stallLimitMs = ms;
    for (ExportProcess *worker : workers)
        worker->setStallLimit(ms);
    soundProcess->setStallLimit(ms);
}

ExportService::~ExportService()
{
    // A run cut short by the owner's end leaves no partial files behind.
    if (isRunning()) {
        for (ExportProcess *worker : workers)
            worker->abandon();
        soundProcess->abandon();
        output.removeAll();
    }
}

bool ExportService::isRunning() const
{
    return soundProcess->isRunning() || workersRunning();
}

bool ExportService::workersRunning() const
{
    return std::any_of(workers.cbegin(), workers.cend(), [](const ExportProcess *worker) { return worker->isRunning(); });
}

void ExportService::log(const QString &line)
{
    exportLog.append(line);
    emit logLine(line);
}

bool ExportService::start(const Project &project, const QString &destination, QString *error,
                          const ExportSettings &requested)
{
    auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    // Checked before the encoder test so a refused second start cannot
    // change the running export's notice.
    if (isRunning())
        return refuse(tr("すでに書き出しを実行中です"));

    CheckedExport checked;
    if (!checkExportRequest(destination, requested, &checked, error))
        return false;
    notice = checked.notice;
    const ExportSettings &settings = checked.settings;

    // An audio-only export keeps its sound whatever container row it came from.
    const bool noAudio = !settings.audioOnly
                         && (settings.container == ExportContainer::GIF
                             || settings.container == ExportContainer::PngSequence);
    RenderGraph graph;
    if (!buildRenderGraph(project, graph, error, -1, settings.audioOnly, noAudio, {}, 0, playbackHeight))
        return false;
    const QString leftOut = emptySourceRangeNotice(project);
    if (!leftOut.isEmpty())
        notice += (notice.isEmpty() ? QString() : QStringLiteral("\n\n")) + leftOut;

    cancelled = false;
    QString target;
    if (!output.prepare(destination, settings, &target, error))
        return false;

    const RenderGraph whole = graph;
    graph.applyRange(settings);
    shapeRunOutput(graph, settings, playbackHeight);

    if (settings.audioOnly && graph.audioLabel.isEmpty()) {
        output.removeAll();
        return refuse(tr("この範囲に書き出せる音声がありません"));
    }

    runs.clear();
    soundRuns.clear();
    nextSoundRun = 0;
    nextRun = 0;
    runsFinished = 0;
    lastPercent = 0;
    failure.reset();
    startFailure.clear();
    ended = false;
    // Only windows of their own length run more than two at once: windows
    // cut for their inputs may each hold many decoders.
    const bool evenWindows = playbackHeight > 0 && sideBySideRuns > 1;
    activeWorkers = evenWindows ? static_cast<std::size_t>(sideBySideRuns) : RunsAtOnce;
    const WindowPlanLimits limits{maxInputsPerRun, maxTextStepsPerRun,
                                  evenWindows ? sideBySideRuns : static_cast<int>(RunsAtOnce), playbackHeight,
                                  evenWindows};
    if (wantsWindows(project, settings, whole, limits)) {
        WindowedRuns planned;
        if (!output.makeWindowsFolder(error)
            || !planWindowedRuns(project, settings, whole,
                                 {output.destination(), output.windowsFolder(), target, output.partialFile()}, limits,
                                 &planned, error)) {
            output.removeAll();
            ended = true;
            return false;
        }
        runs = std::move(planned.runs);
        soundRuns = std::move(planned.soundRuns);
    } else {
        ExportRun run;
        run.inputArgs = leanInputArgs(graph.inputArgs);
        run.filterGraph = graph.filterGraph;
        if (!settings.audioOnly)
            run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.videoLabel);
        if (!graph.audioLabel.isEmpty())
            run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.audioLabel);
        run.outputArgs << runEncoderArgs(settings, settings.audioOnly || !graph.audioLabel.isEmpty(), playbackHeight)
                       << target;
        run.duration = graph.duration;
        // The result must open before it is put in place (a sequence's
        // frames are judged by the run's log alone).
        run.checkedOutput = output.partialFile();
        run.readsWholeInputFirst = playbackHeight <= 0 && !settings.audioOnly && settings.codec == VideoCodec::GIF;
        runs.push_back(run);
    }
    runsTotal = 0;
    for (const ExportRun &run : runs)
        runsTotal += run.duration;
    runWritten.assign(runs.size(), 0);
    workerRun.assign(workers.size(), 0);
    for (ExportProcess *worker : workers)
        worker->clearScan();
    soundProcess->clearScan();

    if (keepsLog)
        exportLog.begin();
    // The sound goes alongside the pictures: it is mostly one thread's work
    // while the encoder leaves cores free.
    if (!startReadyRuns() || !startNextSoundRun()) {
        for (ExportProcess *worker : workers)
            worker->abandon();
        soundProcess->abandon();
        ended = true;
        output.removeAll();
        exportLog.end();
        return refuse(startFailure);
    }
    return true;
}

bool ExportService::startReadyRuns()
{
    // A windowed export's windows run side by side; its join, the last run,
    // only once every window and the sound are written.
    const bool joinLast = runs.size() > 1;
    for (std::size_t i = 0; i < std::min(activeWorkers, workers.size()) && nextRun < runs.size(); ++i) {
        if (workers[i]->isRunning())
            continue;
        if (joinLast && nextRun + 1 == runs.size()
            && (workersRunning() || soundProcess->isRunning() || nextSoundRun < soundRuns.size()))
            break;
        workerRun[i] = nextRun;
        if (!workers[i]->start(runs[nextRun++])) {
            startFailure = workers[i]->startFailureMessage();
            return false;
        }
    }
    return true;
}

void ExportService::cancel()
{
    if (!isRunning())
        return;
    cancelled = true;
    stopRuns();
}

void ExportService::stopRuns()
{
    for (ExportProcess *worker : workers)
        worker->stop();
    soundProcess->stop();
}

void ExportService::showProgress(std::size_t worker, Tick runTime)
{
    const std::size_t run = workerRun[worker];
    if (run >= runs.size() || runsTotal <= 0)
        return;
    // Each run counts by its length, so the whole rises steadily across runs;
    // whole numbers throughout, so no rounding takes a percent off.
    runWritten[run] = std::clamp<Tick>(runTime, 0, runs[run].duration);
    Tick done = 0;
    for (const Tick written : runWritten)
        done += written;
    lastPercent = std::max(lastPercent, wholePercent(done, runsTotal));
    emit progress(lastPercent);
}

void ExportService::runFinished(std::size_t worker, bool ok, int exitCode)
{
    if (!ok) {
        failRun(exitCode, *workers[worker]);
        return;
    }
    runWritten[workerRun[worker]] = runs[workerRun[worker]].duration;
    ++runsFinished;
    if (!cancelled && !failure && !startReadyRuns()) {
        failToStart();
        return;
    }
    settle();
}

bool ExportService::startNextSoundRun()
{
    if (nextSoundRun >= soundRuns.size())
        return true;
    if (soundProcess->start(soundRuns[nextSoundRun++]))
        return true;
    startFailure = soundProcess->startFailureMessage();
    return false;
}

void ExportService::soundRunFinished(bool ok, int exitCode)
{
    if (!ok) {
        failRun(exitCode, *soundProcess);
        return;
    }
    if (!cancelled && !failure && (!startNextSoundRun() || !startReadyRuns())) {
        failToStart();
        return;
    }
    settle();
}

void ExportService::failRun(int exitCode, const ExportProcess &process)
{
    // The first failure is the one to tell; the runs stopped because of it
    // fail too.
    if (!failure && !cancelled)
        failure = Failure{exitCode, &process.scan(), false, process.outputFailure()};
    stopRuns();
    settle();
}

void ExportService::failToStart()
{
    if (!failure && !cancelled)
        failure = Failure{0, nullptr, true, QString()};
    stopRuns();
    settle();
}

void ExportService::settle()
{
    if (ended || isRunning())
        return;
    ended = true;
    finish();
}

void ExportService::finish()
{
    bool ok = !cancelled && !failure && runsFinished == runs.size();

    QString commitError;
    if (ok)
        ok = output.commit(nextFreeName, &commitError);
    output.removeAll();

    emit progress(ok ? 100 : 0);

    QString message;
    if (ok) {
        message = tr("書き出しが完了しました");
        if (!notice.isEmpty())
            message += QStringLiteral("\n\n") + notice;
        std::vector<const FfmpegLogScanner *> scans{&soundProcess->scan()};
        for (const ExportProcess *worker : workers)
            scans.push_back(&worker->scan());
        message += damageWarning(scans);
    } else if (cancelled) {
        message = tr("書き出しを中止しました。書き出し先のファイルは変更していません");
    } else if (!commitError.isEmpty()) {
        message = commitError;
    } else {
        message = failureMessage();
    }
    exportLog.end();
    emit finished(ok, message);
}

QString ExportService::failureMessage() const
{
    if (failure->startFailed)
        return startFailure;
    if (!failure->outputFailure.isEmpty())
        return failure->outputFailure;
    if (!failure->scan->failureSentence().isEmpty())
        return failure->scan->failureSentence();
    // The exit code alone says nothing; ffmpeg's own last word usually does.
    const QString reason = failure->scan->lastProblemLine();
    // A render that keeps no log names none: the caller words the failure.
    QString message;
    if (keepsLog)
        message = tr("FFmpegの書き出しに失敗しました（終了コード %1）\n詳細は次のログを確認してください:\n%2")
                      .arg(failure->exitCode)
                      .arg(QDir::toNativeSeparators(ExportLog::path()))
                  + (reason.isEmpty() ? QString() : QStringLiteral("\n\n"));
    if (!reason.isEmpty())
        message += QStringLiteral("FFmpeg: ") + reason;
    return message;
}

} // namespace vvs
