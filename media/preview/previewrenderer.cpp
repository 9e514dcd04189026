#include "media/preview/previewrenderer.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/projectfile.h"
#include "document/sourcepresence.h"
#include "media/export/exportprocess.h"
#include "media/export/exportprogress.h"
#include "media/export/filtergraphfile.h"
#include "media/preview/windowedpreview.h"
#include "media/render/rendergraph.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/mediapool.h"
#include "media/services/processrunner.h"
#include "media/services/workfolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace vvs {

namespace {

void removeFile(QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
    path.clear();
}

// Everything a still depends on: its graph, its instant and the sources'
// stamps (a file replaced on disk under the same name shows anew).
QByteArray stillKey(const RenderGraph &graph, Tick at)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(at));
    for (const QString &argument : graph.inputArgs)
        hash.addData(argument.toUtf8() + '\0');
    hash.addData(graph.filterGraph.toUtf8() + '\0');
    hash.addData(graph.videoLabel.toUtf8() + '\0');
    for (const QString &path : FfmpegLogScanner::inputPaths(graph.inputArgs)) {
        const QFileInfo source(path);
        hash.addData(QByteArray::number(source.lastModified().toMSecsSinceEpoch()) + ':'
                     + QByteArray::number(source.size()) + '\0');
    }
    return hash.result();
}

} // namespace

PreviewRenderer::PreviewRenderer(const Project *project, QObject *parent)
    : QObject(parent)
    , project(project)
    , frameRunner(new ProcessRunner(this))
    , timelineRunner(new ProcessRunner(this))
    , debounceTimer(new QTimer(this))
    , windowedPreview(new WindowedPreview(this))
    , workFolder(std::make_unique<WorkFolder>(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                              + QStringLiteral("/Preview")))
    , previewDir(workFolder->path())
{
    // A still that is no longer wanted is of no use finished: no grace.
    frameRunner->setGracePeriod(0);
    setStallLimit(ExportProcess::StallLimitMs);
    framePath = previewDir + QStringLiteral("/frame.png");
    debounceTimer->setSingleShot(true);
    debounceTimer->setInterval(DebounceMs);
    // The debounce decides how soon a still appears; keep it exact.
    debounceTimer->setTimerType(Qt::PreciseTimer);
    connect(debounceTimer, &QTimer::timeout, this, &PreviewRenderer::renderFrame);
    // The runners read error output as it comes, so none of it piles up,
    // and stop a run stuck on an input it cannot decode.
    connect(frameRunner, &ProcessRunner::finished, this, &PreviewRenderer::frameFinished);
    connect(timelineRunner, &ProcessRunner::progressLine, this, &PreviewRenderer::readTimelineProgress);
    connect(timelineRunner, &ProcessRunner::finished, this, &PreviewRenderer::timelineFinished);
    connect(windowedPreview, &WindowedPreview::progress, this, &PreviewRenderer::timelineRenderProgress);
    connect(windowedPreview, &WindowedPreview::finished, this, &PreviewRenderer::windowedFinished);
}

PreviewRenderer::~PreviewRenderer()
{
    frameRunner->disconnect(this);
    timelineRunner->disconnect(this);
    frameRunner->abandon();
    timelineRunner->abandon();
    removeFile(frameGraphFile);
    removeTimelineRunFiles();
}

void PreviewRenderer::setStallLimit(int ms)
{
    // A still prints no progress: it is stopped once it has run this long.
    frameRunner->setStallLimit(ms);
    timelineRunner->setStallLimit(ms);
    windowedPreview->setStallLimit(ms);
}

void PreviewRenderer::requestFrame(Tick at)
{
    requestedTick = std::max<Tick>(at, 0);
    if (!frameRunner->isRunning()) {
        debounceTimer->start();
        return;
    }
    // The run going renders this very still (an import announces each file,
    // which changes nothing in the picture): it goes on, and its end answers.
    if (requestedTick == renderingTick && stillKeyNow() == renderingKey)
        return;
    // The completion of the stopped run starts the newest still at once.
    restartPending = true;
    frameRunner->cancel();
}

QByteArray PreviewRenderer::stillKeyNow() const
{
    RenderGraph graph;
    QString error;
    if (!buildRenderGraph(*project, graph, &error, requestedTick, false, false))
        return {};
    return stillKey(graph, requestedTick);
}

void PreviewRenderer::renderFrame()
{
    if (requestedTick < 0 || frameRunner->isRunning())
        return;
    RenderGraph graph;
    QString error;
    if (!buildRenderGraph(*project, graph, &error, requestedTick, false, false)) {
        emit failed(error);
        return;
    }
    const QByteArray key = stillKey(graph, requestedTick);
    if (key == shownKey && !shownFrame.isNull()) {
        emit rendered(shownFrame, requestedTick);
        return;
    }
    // The same still is being decoded: it comes with that.
    if (key == decodingKey)
        return;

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
    renderingKey = key;
    // The cache may have been emptied since the last render.
    workFolder->ensure();
    QFile::remove(framePath);
    emit started();
    frameRunner->setWatchedInputs(FfmpegLogScanner::inputPaths(args));
    frameRunner->setWrittenFile(framePath);
    if (!frameRunner->start(ffmpegExecutable(), args)) {
        renderingTick = -1;
        removeFile(frameGraphFile);
        emit failed(frameRunner->startFailureMessage());
    }
}

void PreviewRenderer::frameFinished(bool ok)
{
    const Tick instant = renderingTick;
    renderingTick = -1;
    removeFile(frameGraphFile);
    if (restartPending) {
        restartPending = false;
        renderFrame();
        return;
    }
    if (!ok) {
        const QString sentence = frameRunner->scan().failureSentence();
        emit failed(frameRunner->failureReasonOr(sentence.isEmpty() ? tr("プレビューを生成できませんでした") : sentence));
        return;
    }
    // A full-size still takes tens of milliseconds to decode: that is done
    // off the GUI thread, from the bytes read here, so the next render may
    // write the file meanwhile.
    QFile file(framePath);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const quint64 serial = ++decodeSerial;
    decodingKey = renderingKey;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, key = renderingKey, instant] {
        watcher->deleteLater();
        frameDecoded(serial, watcher->result(), key, instant);
    });
    watcher->setFuture(QtConcurrent::run(pictureWorkPool(), [bytes] { return QImage::fromData(bytes, "PNG"); }));
}

void PreviewRenderer::frameDecoded(quint64 serial, const QImage &image, const QByteArray &key, Tick at)
{
    if (serial != decodeSerial)
        return;
    decodingKey.clear();
    if (image.isNull()) {
        emit failed(tr("プレビュー画像を読み込めませんでした"));
        return;
    }
    shownFrame = image;
    shownKey = key;
    emit rendered(image, at);
}

void PreviewRenderer::renderTimeline()
{
    if (isTimelineRendering())
        return;
    // A long timeline goes to windows, whose start builds and checks the
    // whole graph itself: building it here as well would double the wait.
    const int runs = WindowedPreview::sideBySideRuns(*project);
    const bool windowed = runs > 1 || WindowedPreview::needsWindows(*project);
    const int height = previewHeight(project->height);
    RenderGraph graph;
    QString error;
    if (!windowed && !buildRenderGraph(*project, graph, &error, -1, false, false, {}, 0, height)) {
        emit timelineRenderFailed(error);
        return;
    }

    notice = emptySourceRangeNotice(*project);
    timelineDurationUs = graph.duration;
    timelineIndex = 1 - timelineIndex;
    renderingTimelinePath = previewDir + QStringLiteral("/timeline%1.mp4").arg(timelineIndex);
    workFolder->ensure();
    removeTimelineRunFiles();
    // Written under a partial name, put in place by the runner when whole.
    partialTimelinePath = timelineRunner->setCommittedOutput(renderingTimelinePath);

    if (windowed) {
        startWindowedTimeline(height, runs);
        return;
    }
    const QString filterGraph = previewFilterGraph(graph, height);
    if (filterGraph.size() > MaxInlineFilterGraphLength)
        timelineGraphFile = writeFilterGraphFile(filterGraph); // inline when it cannot be written
    const QStringList args = previewRenderArguments(graph, height, partialTimelinePath, timelineGraphFile);

    renderedSnapshot = currentSnapshot();
    timelineCancelled = false;
    emit timelineRenderStarted();
    timelineRunner->setWatchedInputs(FfmpegLogScanner::inputPaths(args));
    if (!timelineRunner->start(ffmpegExecutable(), args)) {
        renderedSnapshot.clear();
        removeTimelineRunFiles();
        emit timelineRenderFailed(timelineRunner->startFailureMessage());
    }
}

void PreviewRenderer::startWindowedTimeline(int height, int runs)
{
    // The export's windows write their own partial files and move the
    // joined result into place only on success.
    partialTimelinePath.clear();
    renderedSnapshot = currentSnapshot();
    timelineCancelled = false;
    emit timelineRenderStarted();
    QString error;
    if (!windowedPreview->start(*project, height, renderingTimelinePath, &error, runs)) {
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

void PreviewRenderer::readTimelineProgress(const QString &line)
{
    const int percent = exportProgressPercent(line, timelineDurationUs);
    if (percent >= 0)
        emit timelineRenderProgress(percent);
}

void PreviewRenderer::timelineFinished(bool ok, const QString &)
{
    removeFile(timelineGraphFile);
    if (timelineCancelled) {
        timelineCancelled = false;
        renderedSnapshot.clear();
        removeTimelineRunFiles();
        emit timelineRenderCancelled();
        return;
    }
    if (ok)
        partialTimelinePath.clear();
    const QString sentence = timelineRunner->scan().failureSentence();
    completeTimeline(ok, timelineRunner->failureReasonOr(sentence));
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
        // Over when this returns (the window counts on it); a still keeps
        // its own run.
        timelineRunner->stopNow();
        windowedPreview->cancel();
    }
    renderedSnapshot.clear();
}

bool PreviewRenderer::isTimelineRendering() const
{
    return timelineRunner->isRunning() || windowedPreview->isRunning();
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
