// Preview transport: the playhead, the player, the position slider and the
// time code in step; source previews; the composed preview and its automatic
// preparation; the J/K/L shuttle and full screen.
#include "mainwindow/mainwindow.h"

#include "app/jobbar.h"
#include "app/text/translation.h"
#include "mainwindow/timecode.h"
#include "media/preview/previewrenderer.h"
#include "media/services/proxyservice.h"
#include "views/inspector/inspectorwidget.h"
#include "views/preview/previewsurface.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVideoWidget>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vvs {

namespace {

int clampToInt(qint64 ms)
{
    return int(std::clamp<qint64>(ms, INT_MIN, INT_MAX));
}

constexpr int PreviewPlayerPage = 0;
constexpr int PreviewStillPage = 1;

} // namespace

bool MainWindow::isPlaying() const
{
    return player->playbackState() == QMediaPlayer::PlayingState;
}

void MainWindow::setupTransport()
{
    // Once the preview is full screen it is a window of its own, which the
    // window's shortcuts do not reach: the full-screen entry works from every
    // window of the program, and Escape leaves while full screen.
    const auto actions = findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->shortcut() == QKeySequence(Qt::Key_F11)) {
            action->setShortcutContext(Qt::ApplicationShortcut);
            previewStack->addAction(action);
        }
    }
    auto *leave = new QAction(previewStack);
    leave->setObjectName(QStringLiteral("leaveFullScreen"));
    leave->setShortcut(QKeySequence(Qt::Key_Escape));
    leave->setShortcutContext(Qt::ApplicationShortcut);
    leave->setEnabled(false);
    connect(leave, &QAction::triggered, this, [this] {
        if (previewStack->isWindow())
            toggleFullScreenPreview();
    });
    previewStack->addAction(leave);

    connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &message) {
        pendingStartPosition = -1; // never loaded: no start to wait for
        statusBar()->showMessage(message, 5000);
    });
}

void MainWindow::onPlayheadChanged(Tick t)
{
    if (!isPlaying()) {
        previewStack->setCurrentIndex(PreviewStillPage);
        previewRenderer->requestFrame(t);
    }
    inspector->setPlayhead(t);
    const qint64 ms = ticksToMs(t);
    timecodeLabel->setText(formatTimecode(ms, project.frameRate));
    if (!positionSlider->isSliderDown()) {
        const qint64 top = std::max(ticksToMs(project.duration()), ms);
        if (positionSlider->maximum() < top)
            positionSlider->setMaximum(clampToInt(top));
        positionSlider->setValue(clampToInt(std::min<qint64>(ms, INT_MAX)));
    }
    if (player->source().isValid() && !positionFromPlayer)
        player->setPosition(ms);
}

bool MainWindow::playheadFollowsPlayer() const
{
    // Stopping, emptying or loading the player reports position 0 (the
    // stop does so before its state changes): none of it is a place the
    // user chose.
    if (releasingPlayer || pendingStartPosition >= 0)
        return false;
    const QMediaPlayer::PlaybackState state = player->playbackState();
    return state != QMediaPlayer::StoppedState || userSeekPending;
}

void MainWindow::onPlayerPositionChanged(qint64 ms)
{
    if (!playheadFollowsPlayer())
        return;
    userSeekPending = false;
    if (!positionSlider->isSliderDown()) {
        positionFromPlayer = true;
        positionSlider->setValue(clampToInt(ms));
        timeline->setPlayhead(msToPlayhead(ms, project.frameRate));
        positionFromPlayer = false;
    }
    timecodeLabel->setText(formatTimecode(ms, project.frameRate));
}

void MainWindow::onPlayerDurationChanged(qint64 ms)
{
    // A player that let go of its source reports no length; the slider then
    // moves the playhead and keeps the timeline's length.
    if (ms <= 0 && !player->source().isValid())
        ms = std::max(ticksToMs(project.duration()), ticksToMs(timeline->playhead()));
    positionSlider->setRange(0, clampToInt(std::max<qint64>(0, ms)));
}

void MainWindow::onPlayerMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
        if (pendingStartPosition >= 0) {
            // The player ignores a seek made inside this status change: defer
            // it. Until it is made, the player's positions are the load's.
            QTimer::singleShot(0, this, [this] {
                if (pendingStartPosition < 0)
                    return;
                const qint64 position = pendingStartPosition;
                pendingStartPosition = -1;
                seekPlayer(position);
            });
        }
    } else if (status == QMediaPlayer::EndOfMedia && loop) {
        // Inside the status change the seek may be lost as well: restart from
        // the event loop.
        QTimer::singleShot(0, this, [this] {
            seekPlayer(0);
            player->play();
        });
    }
}

void MainWindow::seekPlayer(qint64 ms)
{
    userSeekPending = true;
    player->setPosition(ms);
}

void MainWindow::releasePlayer()
{
    {
        const QScopedValueRollback guard(releasingPlayer, true);
        userSeekPending = false;
        pendingStartPosition = -1;
        player->stop();
        player->setSource(QUrl());
    }
    // An empty player page would show black: the still of the playhead
    // takes its place, and the slider and time code go back to the timeline.
    onPlayheadChanged(timeline->playhead());
}

void MainWindow::seekFromSlider(int ms)
{
    if (player->source().isValid())
        seekPlayer(ms);
    else
        timeline->setPlayhead(msToPlayhead(ms, project.frameRate));
}

void MainWindow::loadPlayerSource(const QString &file, qint64 startMs)
{
    player->setSource(QUrl::fromLocalFile(file));
    loadedSourceStamp = QFileInfo(file).lastModified();
    pendingStartPosition = startMs;
}

void MainWindow::previewAsset(const QUuid &assetId)
{
    previewStack->setCurrentIndex(PreviewPlayerPage);
    const MediaAsset *asset = project.asset(assetId);
    if (!asset || asset->missing)
        return;
    // Only a proxy made from the file as it is now stands in for it.
    const bool useProxy = ProxyService::isProxyOf(asset->proxyPath, asset->path) && QFileInfo::exists(asset->proxyPath);
    loadPlayerSource(useProxy ? asset->proxyPath : asset->path, 0);
    player->play();
}

void MainWindow::togglePlayback()
{
    if (isPlaying())
        player->pause();
    else if (previewStack->currentIndex() == PreviewPlayerPage && player->source().isValid())
        player->play();
    else
        playComposedPreview();
}

void MainWindow::goToStart()
{
    if (transportOnTimeline()) {
        timeline->setPlayhead(0);
        return;
    }
    seekPlayer(0);
}

void MainWindow::goToEnd()
{
    if (transportOnTimeline()) {
        timeline->setPlayhead(project.duration());
        return;
    }
    seekPlayer(player->duration());
}

void MainWindow::stepFrameBack()
{
    if (transportOnTimeline()) {
        stepTimelinePlayhead(-1);
        return;
    }
    stepPlayerFrames(-1);
}

void MainWindow::stepFrameForward()
{
    if (transportOnTimeline()) {
        stepTimelinePlayhead(1);
        return;
    }
    stepPlayerFrames(1);
}

void MainWindow::stepPlayerFrames(qint64 frames)
{
    if (!(project.frameRate > 0.0)) {
        seekPlayer(std::max<qint64>(0, player->position() + frames * frameStepMs(project.frameRate)));
        return;
    }
    // Whole milliseconds of a frame would drift off the frame grid (33 ms at
    // 30 fps loses a frame every 100 steps): the steps count frames from 0.
    const Tick from = msToPlayhead(player->position(), project.frameRate);
    seekPlayer(ticksToMs(steppedFrameTime(from, frames, project.frameRate)));
}

void MainWindow::toggleFullScreenPreview()
{
    // The whole page stack goes full screen, so the screen shows what the
    // preview shows (the still or the player) and follows its page changes.
    // While it is a window of its own the panel's layout skips it; made a
    // child again, it takes its old place.
    const bool on = !previewStack->isWindow();
    if (on) {
        previewStack->setWindowFlags(previewStack->windowFlags() | Qt::Window);
        // Without a window manager the full-screen state alone leaves the
        // window at its old size: cover the window's screen from the start.
        previewStack->setGeometry(screen()->geometry());
        previewStack->showFullScreen();
    } else {
        previewStack->setWindowFlags(previewStack->windowFlags() & ~Qt::Window);
        previewStack->setWindowState(previewStack->windowState() & ~Qt::WindowFullScreen);
        previewStack->show();
    }
    if (auto *leave = previewStack->findChild<QAction *>(QStringLiteral("leaveFullScreen")))
        leave->setEnabled(on);
}

void MainWindow::shuttle(int direction)
{
    if (direction == 0) {
        stopShuttle();
        return;
    }
    if (shuttleSpeed == 0 || (shuttleSpeed > 0) != (direction > 0))
        shuttleSpeed = direction > 0 ? 1 : -1;
    else if (std::abs(shuttleSpeed) < 8)
        shuttleSpeed *= 2;
    if (transportOnTimeline()) {
        shuttleOnTimeline();
        return;
    }

    if (shuttleSpeed > 0) {
        player->setPlaybackRate(shuttleSpeed);
        player->play();
        statusBar()->showMessage(vvs::tr("順方向 %1倍速").arg(shuttleSpeed), 1500);
        return;
    }
    // Reverse never plays backwards: each press steps back further.
    player->pause();
    stepPlayerFrames(shuttleSpeed);
    statusBar()->showMessage(vvs::tr("逆方向へ %1コマ（押すたびに増えます）").arg(std::abs(shuttleSpeed)), 1500);
}

void MainWindow::stopShuttle()
{
    shuttleSpeed = 0;
    playComposedWhenReady = false; // a render L waits for no longer starts playback
    player->pause();
    player->setPlaybackRate(1.0);
    statusBar()->showMessage(vvs::tr("停止"), 1500);
}

void MainWindow::setPlaybackSpeedFromCombo(int index)
{
    auto *combo = qobject_cast<QComboBox *>(sender());
    if (!combo || index < 0)
        return;
    // "0.5倍" or "0.5×": the number before the last character.
    bool ok = false;
    const double rate = combo->itemText(index).chopped(1).toDouble(&ok);
    if (ok && rate > 0.0)
        player->setPlaybackRate(rate);
}

void MainWindow::onFrameRendered(const QImage &frame, Tick)
{
    previewStack->setCurrentIndex(PreviewStillPage);
    stillFrame = frame;
    showStillFrame();
}

void MainWindow::showStillFrame()
{
    if (stillFrame.isNull() || previewSurface->size().isEmpty())
        return;
    // An edit that changes nothing in the picture announces the same still
    // again: scaling a full-size frame once more would cost the window
    // several milliseconds for nothing.
    const auto shown = std::make_pair(stillFrame.cacheKey(), previewSurface->size());
    if (shown == shownStill && !previewSurface->pixmap().isNull())
        return;
    shownStill = shown;
    previewSurface->setPixmap(QPixmap::fromImage(stillFrame).scaled(previewSurface->size(), Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation));
}

void MainWindow::resetPreviewForNewProject()
{
    playComposedWhenReady = false;
    previewRenderer->cancelTimelineRender();
    stillFrame = QImage();
    previewSurface->setText(vvs::tr("再生ヘッドの位置を合成して表示します"));
    releasePlayer();
}

void MainWindow::onPreviewFailed(const QString &message)
{
    statusBar()->showMessage(message, 4000);
}

void MainWindow::refreshStillFrame()
{
    if (previewStack->currentIndex() == PreviewStillPage)
        previewRenderer->requestFrame(timeline->playhead());
}

bool MainWindow::playerHoldsFile(const QString &path) const
{
    const QUrl source = player->source();
    return source.isLocalFile() && QFileInfo(source.toLocalFile()) == QFileInfo(path)
           && QFileInfo(path).lastModified() == loadedSourceStamp;
}

void MainWindow::playComposedPreview()
{
    if (previewRenderer->isTimelineRendering()) {
        playComposedWhenReady = true;
        return;
    }
    if (previewRenderer->isTimelinePreviewCurrent()) {
        const QString path = previewRenderer->readyTimelinePath();
        previewStack->setCurrentIndex(PreviewPlayerPage);
        if (!playerHoldsFile(path))
            loadPlayerSource(path, ticksToMs(timeline->playhead()));
        player->play();
        return;
    }
    if (project.duration() > 0) {
        playComposedWhenReady = true;
        {
            const QScopedValueRollback guard(releasingPlayer, true);
            player->stop();
        }
        previewRenderer->renderTimeline();
        return;
    }
    statusBar()->showMessage(vvs::tr("タイムラインに再生できる素材がありません"), 3000);
}

void MainWindow::rerenderComposedPreview()
{
    previewRenderer->cancelTimelineRender();
    playComposedWhenReady = false;
    playComposedPreview();
}

void MainWindow::onTimelineRenderStarted()
{
    // The new file replaces the one the player may hold open; the player
    // would go on showing the old content under the same name.
    const QUrl source = player->source();
    if (source.isLocalFile()
        && QFileInfo(source.toLocalFile()).absolutePath() == QDir(previewRenderer->previewFolder()).absolutePath())
        releasePlayer();
    if (playComposedWhenReady)
        showJob(previewRenderer, vvs::tr("合成プレビューをレンダリング中"), true);
    else
        showJob(previewRenderer, vvs::tr("合成プレビューを準備しています"), false);
}

void MainWindow::onTimelineRenderFailed(const QString &message)
{
    jobBar->finish(previewRenderer);
    playComposedWhenReady = false;
    statusBar()->showMessage(message, 5000);
}

void MainWindow::onTimelineReady(const QString &path)
{
    jobBar->finish(previewRenderer);
    // Clips the preview leaves out are named for longer than its readiness.
    const QString notice = previewRenderer->timelineNotice();
    if (notice.isEmpty())
        statusBar()->showMessage(vvs::tr("合成プレビューの準備ができました"), 3000);
    else
        statusBar()->showMessage(notice, 10000);
    if (!playComposedWhenReady)
        return;
    playComposedWhenReady = false;
    previewStack->setCurrentIndex(PreviewPlayerPage);
    loadPlayerSource(path, ticksToMs(timeline->playhead()));
    player->play();
}

void MainWindow::onProjectChangedForPreview()
{
    // Only a changed picture makes a running render stale: importing media
    // or making its cache files keeps it.
    if (previewRenderer->isTimelineRendering() && !playComposedWhenReady && !previewRenderer->rendersProjectAsItIs())
        previewRenderer->cancelTimelineRender();
    if (autoPrepareComposedPreview)
        autoPreviewTimer->start();
}

void MainWindow::prepareComposedPreview()
{
    if (!autoPrepareComposedPreview || project.duration() <= 0 || isPlaying()
        || previewRenderer->isTimelineRendering() || previewRenderer->isTimelinePreviewCurrent())
        return;
    if (renderJobRunning()) {
        preparationDeferred = true;
        statusBar()->showMessage(vvs::tr("合成プレビューは実行中の処理が終わってから準備します"), 4000);
        return;
    }
    previewRenderer->renderTimeline();
}

void MainWindow::setAutoPrepareComposedPreview(bool on)
{
    autoPrepareComposedPreview = on;
    if (on) {
        autoPreviewTimer->start();
        return;
    }
    autoPreviewTimer->stop();
    if (!playComposedWhenReady)
        previewRenderer->cancelTimelineRender();
}

} // namespace vvs
