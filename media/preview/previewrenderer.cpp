#include "media/preview/previewrenderer.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/projectfile.h"
#include "document/sourcepresence.h"
#include "media/export/exportprogress.h"
#include "media/export/filtergraphfile.h"
#include "media/export/outputcommit.h"
#include "media/export/startfailure.h"
#include "media/export/stuckrunwatch.h"
#include "media/preview/windowedpreview.h"
#include "media/render/rendergraph.h"
#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/workfolder.h"

#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace vvs {

namespace {

constexpr int StartTimeoutMs = 3000;
constexpr int StopTimeoutMs = 2000;

void removeFile(QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
    path.clear();
}

// Starts ffmpeg and waits for it to run; false when it could not start.
bool startFfmpeg(QProcess *process, const QStringList &args)
{
    process->start(ffmpegExecutable(), args);
    return process->waitForStarted(StartTimeoutMs);
}

void stopAndWait(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->kill();
    process->waitForFinished(StopTimeoutMs);
}

} // namespace

PreviewRenderer::PreviewRenderer(const Project *project, QObject *parent)
    : QObject(parent)
    , project(project)
    , frameProcess(new QProcess(this))
    , timelineProcess(new QProcess(this))
    , debounceTimer(new QTimer(this))
    , windowedPreview(new WindowedPreview(this))
    , workFolder(std::make_unique<WorkFolder>(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                              + QStringLiteral("/Preview")))
    , previewDir(workFolder->path())
{
    endWithThisProgram(*frameProcess);
    endWithThisProgram(*timelineProcess);
    framePath = previewDir + QStringLiteral("/frame.png");
    debounceTimer->setSingleShot(true);
    debounceTimer->setInterval(DebounceMs);
    // The debounce decides how soon a still appears; keep it exact.
    debounceTimer->setTimerType(Qt::PreciseTimer);
    connect(debounceTimer, &QTimer::timeout, this, &PreviewRenderer::renderFrame);
    connect(frameProcess, &QProcess::finished, this, &PreviewRenderer::frameFinished);
    connect(timelineProcess, &QProcess::readyReadStandardOutput, this, &PreviewRenderer::readTimelineProgress);
    connect(timelineProcess, &QProcess::finished, this, &PreviewRenderer::timelineFinished);
    // Error output is read as it comes, so none of it piles up, and a run
    // stuck on an input it cannot decode is stopped.
    new StuckRunWatch(frameProcess, &frameScan, true, this);
    timelineWatch = new StuckRunWatch(timelineProcess, &timelineScan, true, this);
    connect(windowedPreview, &WindowedPreview::progress, this, &PreviewRenderer::timelineRenderProgress);
    connect(windowedPreview, &WindowedPreview::finished, this, &PreviewRenderer::windowedFinished);
}

PreviewRenderer::~PreviewRenderer()
{
    frameProcess->disconnect(this);
    timelineProcess->disconnect(this);
    stopAndWait(frameProcess);
    stopAndWait(timelineProcess);
    removeFile(frameGraphFile);
    removeTimelineRunFiles();
}

void PreviewRenderer::requestFrame(Tick at)
{
    requestedTick = std::max<Tick>(at, 0);
    if (frameProcess->state() == QProcess::NotRunning) {
        debounceTimer->start();
        return;
    }
    // The completion of the killed run starts the newest still at once.
    restartPending = true;
    frameProcess->kill();
}

void PreviewRenderer::renderFrame()
{
    if (requestedTick < 0 || frameProcess->state() != QProcess::NotRunning)
        return;
    RenderGraph graph;
    QString error;
    if (!buildRenderGraph(*project, graph, &error, requestedTick, false, false)) {
        emit failed(error);
        return;
    }

    // One frame gains nothing from the filters' slice threads or the PNG
    // encoder's frame threads; starting those pools costs more than the
    // frame's own work. The decoder keeps its threads for the run from the
    // key frame.
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-filter_complex_threads"),
                     QStringLiteral("1")};
    args << graph.inputArgs << filterGraphArguments(graph.filterGraph, &frameGraphFile);
    args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.videoLabel) << QStringLiteral("-an")
         << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-update") << QStringLiteral("1");
    // The picture lies on an opaque canvas, so three channels hold all of it,
    // and the file is read back at once: light compression is enough. Both
    // keep the still about as fast as a plain one-frame extraction.
    args << QStringLiteral("-pix_fmt") << QStringLiteral("rgb24") << QStringLiteral("-compression_level")
         << QStringLiteral("1") << QStringLiteral("-threads") << QStringLiteral("1") << framePath;

    renderingTick = requestedTick;
    // The cache may have been emptied since the last render.
    workFolder->ensure();
    QFile::remove(framePath);
    emit started();
    frameScan.startRun(FfmpegLogScanner::inputPaths(args));
    if (!startFfmpeg(frameProcess, args)) {
        renderingTick = -1;
        removeFile(frameGraphFile);
        emit failed(ffmpegStartFailureMessage(*frameProcess, args));
    }
}

void PreviewRenderer::frameFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const Tick instant = renderingTick;
    renderingTick = -1;
    removeFile(frameGraphFile);
    if (restartPending) {
        restartPending = false;
        renderFrame();
        return;
    }
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        const QString reason = frameScan.failureSentence();
        emit failed(reason.isEmpty() ? tr("プレビューを生成できませんでした") : reason);
        return;
    }
    const QImage image(framePath);
    if (image.isNull()) {
        emit failed(tr("プレビュー画像を読み込めませんでした"));
        return;
    }
    emit rendered(image, instant);
}

void PreviewRenderer::renderTimeline()
{
    if (isTimelineRendering())
        return;
    // A long timeline goes to windows, whose start builds and checks the
    // whole graph itself: building it here as well would double the wait.
    const bool windowed = WindowedPreview::needsWindows(*project);
    const int height = previewHeight(project->height);
    RenderGraph graph;
    QString error;
    if (!windowed && !buildRenderGraph(*project, graph, &error, -1, false, false, {}, 0, height)) {
        emit timelineRenderFailed(error);
        return;
    }

    timelineDurationUs = graph.duration;
    timelineIndex = 1 - timelineIndex;
    renderingTimelinePath = previewDir + QStringLiteral("/timeline%1.mp4").arg(timelineIndex);
    workFolder->ensure();
    removeTimelineRunFiles();
    partialTimelinePath = partialOutputPath(renderingTimelinePath);

    if (windowed) {
        startWindowedTimeline(height);
        return;
    }
    const QString filterGraph = previewFilterGraph(graph, height);
    if (filterGraph.size() > MaxInlineFilterGraphLength)
        timelineGraphFile = writeFilterGraphFile(filterGraph); // inline when it cannot be written
    const QStringList args = previewRenderArguments(graph, height, partialTimelinePath, timelineGraphFile);

    renderedSnapshot = currentSnapshot();
    timelineCancelled = false;
    progressDecoder.resetState();
    emit timelineRenderStarted();
    timelineScan.startRun(FfmpegLogScanner::inputPaths(args));
    if (!startFfmpeg(timelineProcess, args)) {
        renderedSnapshot.clear();
        removeTimelineRunFiles();
        emit timelineRenderFailed(ffmpegStartFailureMessage(*timelineProcess, args));
    }
}

void PreviewRenderer::startWindowedTimeline(int height)
{
    // The export's windows write their own partial files and move the
    // joined result into place only on success.
    partialTimelinePath.clear();
    renderedSnapshot = currentSnapshot();
    timelineCancelled = false;
    emit timelineRenderStarted();
    QString error;
    if (!windowedPreview->start(*project, height, renderingTimelinePath, &error)) {
        renderedSnapshot.clear();
        emit timelineRenderFailed(error);
    }
}

void PreviewRenderer::windowedFinished(bool ok, bool cancelled, const QString &message)
{
    if (cancelled || timelineCancelled) {
        timelineCancelled = false;
        renderedSnapshot.clear();
        emit timelineRenderCancelled();
        return;
    }
    completeTimeline(ok, message);
}

void PreviewRenderer::readTimelineProgress()
{
    const QString chunk = progressDecoder.decode(timelineProcess->readAllStandardOutput());
    // The output time moving on tells a run reading past damage from a stuck one.
    timelineScan.add(chunk);
    timelineWatch->check();
    const int percent = exportProgressPercent(chunk, timelineDurationUs);
    if (percent >= 0)
        emit timelineRenderProgress(percent);
}

void PreviewRenderer::timelineFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    removeFile(timelineGraphFile);
    if (timelineCancelled) {
        timelineCancelled = false;
        renderedSnapshot.clear();
        removeTimelineRunFiles();
        emit timelineRenderCancelled();
        return;
    }
    const bool ok = exitStatus == QProcess::NormalExit && exitCode == 0
                    && commitPartialFile(partialTimelinePath, renderingTimelinePath);
    if (ok)
        partialTimelinePath.clear();
    completeTimeline(ok, timelineScan.failureSentence());
}

void PreviewRenderer::completeTimeline(bool ok, const QString &failure)
{
    if (!ok) {
        renderedSnapshot.clear();
        removeTimelineRunFiles();
        emit timelineRenderFailed(failure.isEmpty() ? tr("プレビューのレンダリングに失敗しました") : failure);
        return;
    }
    if (!readyPath.isEmpty() && readyPath != renderingTimelinePath)
        QFile::remove(readyPath);
    readyPath = renderingTimelinePath;
    emit timelineRenderProgress(100);
    emit timelineReady(readyPath);
}

void PreviewRenderer::removeTimelineRunFiles()
{
    removeFile(partialTimelinePath);
    removeFile(timelineGraphFile);
}

void PreviewRenderer::cancelTimelineRender()
{
    if (isTimelineRendering()) {
        timelineCancelled = true;
        // Only this process is waited on; a still keeps its own process.
        stopAndWait(timelineProcess);
        windowedPreview->cancel();
    }
    renderedSnapshot.clear();
}

bool PreviewRenderer::isTimelineRendering() const
{
    return timelineProcess->state() != QProcess::NotRunning || windowedPreview->isRunning();
}

bool PreviewRenderer::isTimelinePreviewCurrent() const
{
    return !renderedSnapshot.isEmpty() && !readyPath.isEmpty() && QFile::exists(readyPath)
           && renderedSnapshot == currentSnapshot();
}

bool PreviewRenderer::rendersProjectAsItIs() const
{
    return !renderedSnapshot.isEmpty() && renderedSnapshot == currentSnapshot();
}

QByteArray PreviewRenderer::currentSnapshot() const
{
    // Media only imported, and cache files made, change nothing the preview
    // shows; a source going offline or coming back does.
    return renderedProjectJson(*project) + offlineAssetKey(*project);
}

} // namespace vvs
