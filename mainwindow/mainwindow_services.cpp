#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "app/jobbar.h"
#include "app/text/translation.h"
#include "media/capture/narrationrecorder.h"
#include "media/capture/screenrecorder.h"
#include "media/export/encodertest.h"
#include "media/export/exportservice.h"
#include "media/export/framesavejob.h"
#include "media/preview/previewrenderer.h"
#include "media/services/analysisservice.h"
#include "media/services/autocolorservice.h"
#include "media/services/cachefilerestorer.h"
#include "media/services/filmstripservice.h"
#include "media/services/mediacache.h"
#include "media/services/mediaprobe.h"
#include "media/services/proxyservice.h"
#include "media/services/sourcerecheck.h"
#include "media/services/stabilizationservice.h"
#include "views/inspector/inspectorwidget.h"
#include "views/library/medialibrarywidget.h"
#include "views/preview/previewsurface.h"
#include "views/timeline/timelinewidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace vvs {

// The connections are made in this order on purpose: where several share a
// signal, their slots run in the order they were connected.
void MainWindow::connectServices()
{
    connect(&project, &Project::changed, this, &MainWindow::markDirty);
    // Coming back to the window (from a file manager, say) looks again for
    // the sources: one deleted meanwhile shows as offline, one replaced by
    // another file is probed again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            recheckSources();
    });
    // Before the window's other listeners, so they see the file's record.
    connect(&project, &Project::structureChanged, this, &MainWindow::keepConfirmedSourceRecords);
    connect(sourceRecheck, &SourceRecheck::probed, this, &MainWindow::onSourceProbed);
    connect(sourceRecheck, &SourceRecheck::unusable, this, &MainWindow::onSourceUnusable);
    connect(sourceRecheck, &SourceRecheck::picturesMade, this, &MainWindow::onSourcePicturesMade);
    connect(&project, &Project::structureChanged, mediaLibrary, &MediaLibraryWidget::refresh);
    // After the refresh, so the category and search stay in force for the new items.
    connect(&project, &Project::structureChanged, this, &MainWindow::filterMediaLibrary);

    connect(mediaProbe, &MediaProbe::assetReady, this, &MainWindow::onAssetReady);
    connect(mediaProbe, &MediaProbe::batchFinished, this, &MainWindow::onProbeBatchFinished);
    connect(mediaProbe, &MediaProbe::failed, this, &MainWindow::onProbeFailed);
    connect(narrationRecorder, &NarrationRecorder::finished, this, &MainWindow::onNarrationFinished);
    connect(narrationRecorder, &NarrationRecorder::failed, this, &MainWindow::onNarrationFailed);

    timeline->setFilmstripDirectory(filmstripFolder());
    connect(timeline, &TimelineWidget::filmstripNeeded, this,
            [this](const QUuid &assetId) { requestFilmstrip(assetId, filmstripFolder()); });
    connect(filmstripService, &FilmstripService::ready, timeline,
            [this](const QUuid &assetId) { timeline->invalidateFilmstrip(assetId); });

    // Thumbnails and waveforms whose files are gone (the cache was emptied)
    // or of an older form are made again as the project shows its assets.
    connect(&project, &Project::structureChanged, this, [this] { cacheFileRestorer->check(project.assets); });
    connect(cacheFileRestorer, &CacheFileRestorer::restored, this, &MainWindow::onCacheFilesRestored);
    connect(&project, &Project::cachePicturesChanged, this, &MainWindow::showCachePictures);

    connect(proxyService, &ProxyService::progress, this, &MainWindow::onProxyProgress);
    connect(proxyService, &ProxyService::failed, this,
            [this](const QUuid &, const QString &sourceName, const QString &reason) {
                proxyFailures << QStringLiteral("%1: %2").arg(sourceName, reason);
            });
    connect(proxyService, &ProxyService::finished, this, &MainWindow::onProxiesFinished);

    connectViews();
    connectAnalyses();
    connectPreviewAndPlayer();

    connect(exportService, &ExportService::progress, this,
            [this](int percent) { jobBar->setProgress(exportService, percent); });
    connect(exportService, &ExportService::finished, this, &MainWindow::onExportFinished);
    connect(frameSaveJob, &FrameSaveJob::finished, this, &MainWindow::onFrameSaved);

    autoPreviewTimer->setSingleShot(true);
    autoPreviewTimer->setInterval(3000);
    connect(autoPreviewTimer, &QTimer::timeout, this, &MainWindow::prepareComposedPreview);
    connect(&project, &Project::changed, this, &MainWindow::onProjectChangedForPreview);
}

void MainWindow::connectViews()
{
    connect(mediaLibrary, &MediaLibraryWidget::filesDropped, this, &MainWindow::importPaths);
    connect(mediaLibrary, &MediaLibraryWidget::assetActivated, this, &MainWindow::previewAsset);
    connect(mediaLibrary, &MediaLibraryWidget::addAssetToTimeline, this, &MainWindow::addAssetToTimeline);
    connect(timeline, &TimelineWidget::selectionChanged, inspector, &InspectorWidget::setClip);
    connect(timeline, &TimelineWidget::editRefused, this,
            [this](const QString &message) { statusBar()->showMessage(message, 4000); });
    connect(timeline, &TimelineWidget::clipDoubleClicked, this, &MainWindow::editClipText);
    connect(timeline, &TimelineWidget::selectionChanged, this, &MainWindow::showMaskPoints);
    connect(inspector, &InspectorWidget::seekRequested, timeline, &TimelineWidget::setPlayhead);
}

void MainWindow::connectAnalyses()
{
    connect(inspector, &InspectorWidget::stabilizationRequested, this, &MainWindow::requestStabilization);
    connect(stabilizationService, &StabilizationService::started, this, &MainWindow::onStabilizationStarted);
    connect(stabilizationService, &StabilizationService::progress, this,
            [this](int percent) { jobBar->setProgress(stabilizationService, percent); });
    connect(stabilizationService, &StabilizationService::failed, this,
            [this](const QString &message) { onServiceFailed(stabilizationService, message); });
    connect(stabilizationService, &StabilizationService::finished, this, &MainWindow::onStabilizationFinished);

    connect(inspector, &InspectorWidget::autoColorRequested, this, &MainWindow::requestAutoColor);
    connect(autoColorService, &AutoColorService::started, this, &MainWindow::onAutoColorStarted);
    connect(autoColorService, &AutoColorService::failed, this,
            [this](const QString &message) { onServiceFailed(autoColorService, message); });
    connect(autoColorService, &AutoColorService::finished, this, &MainWindow::applyAutoColor);

    connect(inspector, &InspectorWidget::maskDrawingChanged, this, &MainWindow::onMaskDrawingChanged);
    connect(inspector, &InspectorWidget::maskCleared, this, &MainWindow::onMaskCleared);
    connect(previewSurface, &PreviewSurface::pointAdded, this, &MainWindow::onMaskPointAdded);
    connect(previewSurface, &PreviewSurface::pointMoved, this, &MainWindow::onMaskPointMoved);
    connect(previewSurface, &PreviewSurface::pointRemoved, this, &MainWindow::removeMaskPoint);

    connect(screenRecorder, &ScreenRecorder::started, this, &MainWindow::onScreenRecordingStarted);
    connect(screenRecorder, &ScreenRecorder::finished, this, &MainWindow::onScreenRecordingFinished);
    connect(screenRecorder, &ScreenRecorder::failed, this, &MainWindow::onScreenRecordingFailed);

    // Runs at the next turn of whichever event loop comes first: the
    // recovery question, the splash wait or the main loop.
    QTimer::singleShot(0, this, &MainWindow::checkFfmpeg);

    connect(analysisService, &AnalysisService::started, this, &MainWindow::onAnalysisStarted);
    connect(analysisService, &AnalysisService::failed, this,
            [this](const QString &message) { onServiceFailed(analysisService, message); });
    connect(analysisService, &AnalysisService::silenceFound, this, &MainWindow::cutSilence);
    connect(analysisService, &AnalysisService::scenesFound, this, &MainWindow::onScenesFound);
}

void MainWindow::connectPreviewAndPlayer()
{
    connect(previewRenderer, &PreviewRenderer::rendered, this, &MainWindow::onFrameRendered);
    connect(previewRenderer, &PreviewRenderer::failed, this, &MainWindow::onPreviewFailed);
    connect(previewRenderer, &PreviewRenderer::timelineRenderStarted, this, &MainWindow::onTimelineRenderStarted);
    connect(previewRenderer, &PreviewRenderer::timelineRenderProgress, this,
            [this](int percent) { jobBar->setProgress(previewRenderer, percent); });
    connect(previewRenderer, &PreviewRenderer::timelineRenderFailed, this, &MainWindow::onTimelineRenderFailed);
    connect(previewRenderer, &PreviewRenderer::timelineRenderCancelled, this,
            [this] { jobBar->finish(previewRenderer); });
    connect(previewRenderer, &PreviewRenderer::timelineReady, this, &MainWindow::onTimelineReady);
    connect(&project, &Project::structureChanged, this, &MainWindow::refreshStillFrame);
    connect(timeline, &TimelineWidget::playheadChanged, this, &MainWindow::onPlayheadChanged);
    connect(player, &QMediaPlayer::positionChanged, this, &MainWindow::onPlayerPositionChanged);
    connect(player, &QMediaPlayer::durationChanged, this, &MainWindow::onPlayerDurationChanged);
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &MainWindow::onPlayerMediaStatusChanged);
    setupTransport();
}

// ---- Job feedback ------------------------------------------------------------

void MainWindow::showJob(const QObject *job, const QString &text, bool cancellable, bool determinate)
{
    const bool shown = determinate ? jobBar->start(job, text, cancellable)
                                   : jobBar->startIndeterminate(job, text, cancellable);
    if (!shown)
        statusBar()->showMessage(vvs::tr("%1（実行中。いまバーに出ている処理が終わるとバーに出ます）").arg(text), 5000);
}

void MainWindow::stopShownJob()
{
    // Only the job on show is stopped; the others go on and take the bar in
    // turn. A stop is announced once the job has really ended.
    const QObject *job = jobBar->holder();
    bool stopped = false;
    bool resumePreparation = false;
    if (job == exportService) {
        exportService->cancel();
        stopped = !exportService->isRunning();
    } else if (job == proxyService) {
        // The proxies end through their own finished signal, which says so.
        proxyService->cancel();
        return;
    } else if (job == stabilizationService) {
        stabilizationService->cancel();
        stopped = !stabilizationService->isBusy();
    } else if (job == autoColorService) {
        autoColorService->cancel();
        stopped = !autoColorService->isBusy();
    } else if (job == analysisService) {
        analysisService->cancel();
        stopped = !analysisService->isBusy();
    } else if (job == exportCheck || job == frameCheck) {
        stopSourceCheck(job == exportCheck ? exportCheck : frameCheck);
        stopped = true;
    } else if (job == encoderWait) {
        // The test goes on for a later export; this one is dropped.
        QObject::disconnect(&EncoderTests::instance(), nullptr, encoderWait, nullptr);
        encoderWait->deleteLater();
        encoderWait = nullptr;
        stopped = true;
        resumePreparation = true;
    } else if (job == frameSaveJob) {
        frameSaveJob->cancel();
        stopped = true;
    } else if (job == previewRenderer) {
        // Playback no longer waits for a render the user stopped.
        playComposedWhenReady = false;
        previewRenderer->cancelTimelineRender();
        stopped = !previewRenderer->isTimelineRendering();
    }
    if (!stopped)
        return;
    jobBar->finish(job);
    statusBar()->showMessage(vvs::tr("処理を中止しました"), 3000);
    // A preview held back for the export's check is prepared after all.
    if (resumePreparation)
        resumePreparationAfterJob();
}

void MainWindow::onServiceFailed(const QObject *job, const QString &message)
{
    jobBar->finish(job);
    statusBar()->showMessage(message, 5000);
}

bool MainWindow::renderJobRunning() const
{
    return batchExportRunning || encoderWait || jobBar->isActive(exportService) || jobBar->isActive(proxyService);
}

void MainWindow::holdPreparationForJob()
{
    if (previewRenderer->isTimelineRendering() && !playComposedWhenReady) {
        previewRenderer->cancelTimelineRender();
        preparationDeferred = true;
    }
}

void MainWindow::resumePreparationAfterJob()
{
    if (!preparationDeferred || renderJobRunning())
        return;
    preparationDeferred = false;
    prepareComposedPreview();
}

void MainWindow::requestFilmstrip(const QUuid &assetId, const QString &folder)
{
    if (const MediaAsset *asset = project.asset(assetId))
        filmstripService->request(*asset, folder);
}

void MainWindow::onProxyProgress(int completed, int total, const QString &current)
{
    if (!jobBar->isActive(proxyService)) {
        holdPreparationForJob();
        showJob(proxyService, vvs::tr("プロキシを作成中"), true);
    }
    jobBar->setProgress(proxyService, total > 0 ? completed * 100 / total : 0);
    statusBar()->showMessage(tr("Generating proxy: %1").arg(current), 0);
}

void MainWindow::onCacheFilesRestored(const QUuid &assetId, const QString &thumbnailPath,
                                      const QString &waveformPath)
{
    const MediaAsset *asset = project.asset(assetId);
    // The run read the record as it was when it started. The file may have
    // been replaced meanwhile: its pictures are then the re-read's to make,
    // with the record, and these are not taken for the record's file.
    if (!asset || SourceRecheck::picturesOfAnotherFile(*asset, *asset))
        return;
    const auto ofFileNow = [](const QString &restored, const QString &nameNow) {
        return QFileInfo(restored).fileName() == QFileInfo(nameNow).fileName() ? restored : QString();
    };
    // Usually the files were made again under the names the record holds,
    // and only the views need to read them; a name that differs goes in
    // through the project (no undo step; a picture not made keeps its path).
    project.replaceCachePictures(assetId, ofFileNow(thumbnailPath, thumbnailCachePath(asset->path)),
                                 ofFileNow(waveformPath, waveformCachePath(asset->path)));
    showCachePictures(assetId);
}

void MainWindow::showCachePictures(const QUuid &assetId)
{
    timeline->invalidateWaveform(assetId);
    // Only the pictures that show the files are drawn again: a structure
    // change would also render the still and the composed preview anew, and
    // each restored asset would cut short the still being rendered.
    mediaLibrary->refresh();
    filterMediaLibrary();
}

void MainWindow::onCacheEmptied()
{
    // Every asset is looked at again, now that its pictures are gone.
    cacheFileRestorer->forget();
    cacheFileRestorer->check(project.assets);
}

void MainWindow::onProxiesFinished(bool cancelled)
{
    jobBar->finish(proxyService);
    const QStringList failures = std::exchange(proxyFailures, QStringList());
    if (cancelled)
        statusBar()->showMessage(tr("Proxy generation cancelled"), 3000);
    else if (!failures.isEmpty())
        // Left up until the next message: the user must read which failed.
        statusBar()->showMessage(vvs::tr("プロキシを作れなかった素材があります（%1本）: %2")
                                     .arg(failures.size())
                                     .arg(failures.join(QStringLiteral(" / "))));
    else
        statusBar()->showMessage(tr("Proxy generation complete"), 3000);
    resumePreparationAfterJob();
}

void MainWindow::onStabilizationStarted(const QString &clipName)
{
    showJob(stabilizationService, vvs::tr("「%1」の手ぶれを解析中").arg(clipName), true);
}

void MainWindow::onStabilizationFinished(const QUuid &clipId)
{
    jobBar->finish(stabilizationService);
    statusBar()->showMessage(vvs::tr("手ぶれ補正の解析が完了しました"), 3000);
    inspector->setClip(clipId);
}

void MainWindow::onAutoColorStarted(const QString &clipName)
{
    showJob(autoColorService, vvs::tr("「%1」の色を測定中").arg(clipName), true, false);
}

void MainWindow::onAnalysisStarted(const QString &clipName)
{
    showJob(analysisService, vvs::tr("「%1」を解析中").arg(clipName), true, false);
}

// ---- FFmpeg presence ---------------------------------------------------------

void MainWindow::checkFfmpeg()
{
    // Only a presence check; the services locate the program themselves.
    const QFileInfo bundled(QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg"));
    const bool present = (bundled.isFile() && bundled.isExecutable())
        || !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
    if (present)
        return;

    QMessageBox box(QMessageBox::Warning, vvs::tr("FFmpeg が見つかりません"),
                    vvs::tr("書き出し・プレビュー・画面録画は FFmpeg を使います。見つからないため、これらは動きません。"),
                    QMessageBox::Ok, this);
    box.setInformativeText(vvs::tr(
        "配布フォルダーをまるごと移した場合は、ffmpeg がこのプログラムの実行ファイルと同じ場所にあります。"
        "実行ファイルだけを別の場所へ移していないか確かめてください。\n\n"
        "FFmpeg を自分で用意する場合は、ffmpeg と ffprobe をこのプログラムの実行ファイルと同じフォルダーに置くか、"
        "PATH の通った場所にインストールしてください（Debian では apt install ffmpeg）。\n\n"
        "入手先: https://ffmpeg.org/download.html"));
    box.exec();
}

} // namespace vvs
