// The preview transport with a real player on a generated clip: playhead,
// slider, time code and player in step; the shuttle; the composed preview
// starting at the playhead and replaced by a new render without moving it;
// New and Open letting go of the old preview; stills that leave the layout
// alone; full screen by key from either page; the same colours on both pages.
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "app/busybar.h"
#include "views/preview/previewsurface.h"
#include "mainwindow/timecode.h"
#include "media/preview/previewrenderer.h"
#include "media/services/mediaprobe.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUndoStack>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vvs {

namespace {

constexpr Tick S = TicksPerSecond;

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/Recovery"_s;
}

int channelGap(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;

    static bool effectsMenuEnabled(const MainWindow &window)
    {
        const QList<QAction *> entries = window.effectsMenu->actions();
        return std::all_of(entries.cbegin(), entries.cend(), [](const QAction *entry) { return entry->isEnabled(); });
    }

    // A window showing a project of the 4 s clip on the first video track.
    struct Session
    {
        MainWindow window;
        QUuid asset;

        explicit Session(const QString &clip)
        {
            Project &p = window.project;
            p.width = 320;
            p.height = 180;
            MediaAsset media;
            media.path = clip;
            media.kind = MediaKind::Video;
            media.duration = 4 * S;
            media.width = 160;
            media.height = 90;
            media.frameRate = 30;
            media.hasAudio = true;
            asset = media.id;
            p.addAsset(media);
            const QUuid clipId = p.addClip(p.tracks.at(0).id, asset, 0);
            p.findClip(clipId)->sourceOut = 4 * S;
            emit p.structureChanged();
            window.undoStack->clear();
            window.show();
        }
        bool playing() const { return window.isPlaying(); }
        // Plays the composed preview from `from` and pauses after `ms` of it.
        bool playedComposed(Tick from, qint64 ms)
        {
            window.timeline->setPlayhead(from);
            window.togglePlayback();
            if (!QTest::qWaitFor([this, from, ms] { return playing() && position() >= ticksToMs(from) + ms; }, 60000))
                return false;
            window.togglePlayback();
            return QTest::qWaitFor([this] { return !playing(); }, 5000);
        }
        qint64 position() const { return window.player->position(); }
        // Loads the asset as the source and leaves it paused at `ms`.
        bool pausedAt(qint64 ms)
        {
            window.previewAsset(asset);
            // Past the deferred start seek, which would undo the one below.
            if (!QTest::qWaitFor([this] { return playing() && position() > 300; }, 10000))
                return false;
            window.player->pause();
            QTest::qWait(200); // a seek while the pause settles lands at 0
            window.player->setPosition(ms);
            return QTest::qWaitFor([this, ms] { return position() == ms; }, 5000);
        }
    };

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
        m_clip = m_dir.filePath(u"clip.mp4"_s);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-nostdin"_s, u"-y"_s, u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"testsrc=size=160x90:rate=30"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"sine=frequency=440:sample_rate=48000"_s, u"-t"_s, u"4"_s, u"-c:v"_s,
                                   u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-g"_s, u"10"_s, u"-c:a"_s,
                                   u"aac"_s, m_clip});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
    }

    void init() { QDir(recoveryFolder()).removeRecursively(); }

    void stoppedPlayheadShowsTheStill()
    {
        Session s(m_clip);
        s.window.timeline->setPlayhead(1500000);
        QCOMPARE(s.window.previewStack->currentIndex(), 1);
        QCOMPARE(s.window.timecodeLabel->text(), u"00:00:01:15"_s);
        QCOMPARE(s.window.positionSlider->value(), 1500);
        QCOMPARE(s.window.positionSlider->maximum(), 4000); // grown to the project's length
        // Without a source the slider moves the playhead.
        s.window.seekFromSlider(2500);
        QCOMPARE(s.window.timeline->playhead(), 2500000);

        // The maximum grows with the timeline; a huge media length is clamped.
        s.window.project.findClip(s.window.project.tracks[0].clips[0].id)->sourceOut = 1800 * S;
        emit s.window.project.structureChanged();
        s.window.timeline->setPlayhead(3 * S);
        QCOMPARE(s.window.positionSlider->maximum(), 1800000);
        s.window.onPlayerDurationChanged(40LL * 24 * 3600 * 1000);
        QCOMPARE(s.window.positionSlider->maximum(), 2147483647);
    }

    void preparedPreviewThatPlaybackWaitsFor()
    {
        Session s(m_clip);
        s.window.timeline->setPlayhead(2 * S);
        s.window.project.markModified(); // an edit: preparation 3 s later
        QVERIFY(s.window.autoPreviewTimer->isActive());
        s.window.prepareComposedPreview(); // as the timer would
        QVERIFY(s.window.previewRenderer->isTimelineRendering());
        auto *label = s.window.busyBar->findChild<QLabel *>();
        auto *abort = s.window.busyBar->findChild<QPushButton *>();
        QCOMPARE(label->text(), vvs::tr("合成プレビューを準備しています"));
        QVERIFY(abort->isHidden());

        s.window.togglePlayback(); // waits for the running preparation
        QVERIFY(s.window.playComposedWhenReady);
        s.window.project.markModified(); // an edit no longer cancels it
        QVERIFY(s.window.previewRenderer->isTimelineRendering());
        QCOMPARE(label->text(), vvs::tr("合成プレビューを準備しています"));
        QTRY_VERIFY_WITH_TIMEOUT(s.playing(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(s.position() >= 2000, 10000);
        s.window.togglePlayback();
    }

    // Importing media changes no picture: the running render goes on, the
    // preview it makes is current, and a later import starts no render.
    void importStartsNoRender()
    {
        Session s(m_clip);
        s.window.project.markModified();
        s.window.prepareComposedPreview(); // as the timer would
        QVERIFY(s.window.previewRenderer->isTimelineRendering());
        QSignalSpy started(s.window.previewRenderer, &vvs::PreviewRenderer::timelineRenderStarted);
        QSignalSpy cancelled(s.window.previewRenderer, &vvs::PreviewRenderer::timelineRenderCancelled);

        for (const QString &name : {u"second.mp4"_s, u"third.mp4"_s}) {
            const QString copy = m_dir.filePath(name);
            QVERIFY(QFile::copy(m_clip, copy));
            const qsizetype before = s.window.project.assets.size();
            s.window.importPaths({copy});
            QTRY_COMPARE_WITH_TIMEOUT(s.window.project.assets.size(), before + 1, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(s.window.previewRenderer->isTimelinePreviewCurrent(), 60000);
            s.window.prepareComposedPreview(); // as the timer would after the import
        }
        QVERIFY(!s.window.previewRenderer->isTimelineRendering());
        QVERIFY(started.isEmpty());
        QVERIFY(cancelled.isEmpty());
    }

    void sliderDragLeavesThePlayhead()
    {
        Session s(m_clip);
        QVERIFY(s.pausedAt(1000));
        QTRY_COMPARE(s.window.timeline->playhead(), Tick(1000000));
        s.window.positionSlider->setSliderDown(true);
        s.window.seekFromSlider(2500);
        QTRY_COMPARE(s.position(), qint64(2500));
        QTRY_COMPARE(s.window.timecodeLabel->text(), formatTimecode(2500, 30.0));
        QCOMPARE(s.window.timeline->playhead(), Tick(1000000));
        s.window.positionSlider->setSliderDown(false);
        s.window.seekFromSlider(2600);
        QTRY_COMPARE(s.window.timeline->playhead(), Tick(2600000));
    }

    void playerAndTimelineInStep()
    {
        Session s(m_clip);
        s.window.previewAsset(s.asset);
        QCOMPARE(s.window.previewStack->currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(s.playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(s.position() > 300, 10000);
        const auto inStep = [&s] {
            const qint64 ms = s.position();
            return s.window.timeline->playhead() == msToPlayhead(ms, 30.0) && s.window.positionSlider->value() == ms
                   && s.window.timecodeLabel->text() == formatTimecode(ms, 30.0);
        };
        QTRY_VERIFY(inStep());
        s.window.togglePlayback();
        QVERIFY(!s.playing());

        s.window.player->setPosition(1000);
        QTRY_COMPARE(s.position(), qint64(1000));
        s.window.stepFrameForward();
        QTRY_COMPARE(s.position(), qint64(1033));
        QTRY_VERIFY(inStep());
        QCOMPARE(s.window.previewStack->currentIndex(), 1); // paused: the still of that time
        s.window.stepFrameBack();
        s.window.stepFrameBack();
        QTRY_COMPARE(s.position(), qint64(966)); // frame 29
        QTRY_VERIFY(inStep());
        QCOMPARE(s.window.timeline->playhead(), framesToTicks(29, 30.0));

        // Steps of the player land on frame times as well: whole
        // milliseconds of a frame would lose one every hundred steps.
        s.window.player->setPosition(3000);
        QTRY_COMPARE(s.position(), qint64(3000));
        for (int frame = 89; frame >= 85; --frame) {
            s.window.stepFrameBack();
            QTRY_COMPARE(s.position(), ticksToMs(framesToTicks(frame, 30.0)));
            QTRY_COMPARE(s.window.timecodeLabel->text(), u"00:00:02:%1"_s.arg(frame - 60));
            QCOMPARE(s.window.timeline->playhead(), framesToTicks(frame, 30.0));
        }

        // Moving the playhead seeks the player.
        s.window.timeline->setPlayhead(2 * S);
        QTRY_COMPARE(s.position(), qint64(2000));
        s.window.goToStart();
        QTRY_COMPARE(s.window.timeline->playhead(), Tick(0));
        s.window.stepFrameBack();
        QTest::qWait(100);
        QCOMPARE(s.position(), qint64(0));
    }

    void shuttle()
    {
        Session s(m_clip);
        QVERIFY(s.pausedAt(2000));
        for (int i = 0; i < 3; ++i)
            s.window.shuttle(1);
        QCOMPARE(s.window.shuttleSpeed, 4);
        QCOMPARE(s.window.player->playbackRate(), 4.0);
        QCOMPARE(s.window.statusBar()->currentMessage(), vvs::tr("順方向 %1倍速").arg(4));
        QTRY_VERIFY(s.playing());
        // J while playing pauses and steps back from where playback was.
        QTest::qWait(300);
        const qint64 playedTo = s.position();
        s.window.shuttle(-1);
        QVERIFY(!s.playing());
        QTest::qWait(500);
        QVERIFY2(s.position() > playedTo - 200, qPrintable(QString::number(s.position())));
        s.window.stopShuttle();

        s.window.player->pause();
        QTest::qWait(200);
        s.window.player->setPosition(2000);
        QTRY_COMPARE(s.position(), qint64(2000));
        s.window.shuttle(-1);
        QVERIFY(!s.playing());
        // Back 1, 2 and 4 frames from frame 60.
        QTRY_COMPARE(s.position(), ticksToMs(framesToTicks(59, 30.0)));
        s.window.shuttle(-1);
        QTRY_COMPARE(s.position(), ticksToMs(framesToTicks(57, 30.0)));
        s.window.shuttle(-1);
        QTRY_COMPARE(s.position(), ticksToMs(framesToTicks(53, 30.0)));
        QCOMPARE(s.window.statusBar()->currentMessage(), vvs::tr("逆方向へ %1コマ（押すたびに増えます）").arg(4));
        s.window.shuttle(1);
        QCOMPARE(s.window.shuttleSpeed, 1);
        QCOMPARE(s.window.player->playbackRate(), 1.0);
        s.window.stopShuttle();
        QCOMPARE(s.window.shuttleSpeed, 0);
        QVERIFY(!s.playing());
    }

    void loopRestartsAtTheEnd()
    {
        Session s(m_clip);
        s.window.loop = true;
        QVERIFY(s.pausedAt(3700));
        s.window.player->play();
        QTRY_VERIFY_WITH_TIMEOUT(s.position() > 100 && s.position() < 3000, 10000);
        QVERIFY(s.playing());

    }

    void withoutLoopPlaybackStopsAtTheEnd()
    {
        Session s(m_clip);
        QVERIFY(s.pausedAt(3700));
        s.window.player->play();
        QTRY_VERIFY_WITH_TIMEOUT(!s.playing(), 10000);
        QCOMPARE(s.window.player->mediaStatus(), QMediaPlayer::EndOfMedia);
    }

    void composedPreviewStartsAtThePlayheadAndIsReplaced()
    {
        Session s(m_clip);
        s.window.setAutoPrepareComposedPreview(false);
        s.window.timeline->setPlayhead(2 * S);
        s.window.togglePlayback(); // still page, nothing current: render, then play
        QVERIFY(s.window.playComposedWhenReady);
        QTRY_VERIFY_WITH_TIMEOUT(s.playing(), 60000);
        const QString path = s.window.previewRenderer->readyTimelinePath();
        QCOMPARE(s.window.player->source(), QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(s.position() >= 2000, 10000);
        QVERIFY(s.window.timeline->playhead() >= 2 * S);
        s.window.togglePlayback();
        QVERIFY(!s.playing());

        // A new render of the same file: the player lets go of the old one and
        // plays the new content from the playhead.
        s.window.timeline->setPlayhead(1 * S);
        QTest::qWait(20); // a new file time even on coarse clocks
        QSignalSpy moves(s.window.timeline, &TimelineWidget::playheadChanged);
        s.window.rerenderComposedPreview();
        QVERIFY(s.window.playComposedWhenReady);
        QVERIFY(!s.window.player->source().isValid());
        QCOMPARE(s.window.timeline->playhead(), 1 * S);
        QTRY_VERIFY_WITH_TIMEOUT(s.position() > 0, 60000);
        for (const QList<QVariant> &move : std::as_const(moves))
            QVERIFY2(move.at(0).value<Tick>() >= 1 * S, qPrintable(QString::number(move.at(0).value<Tick>())));
        QTRY_VERIFY_WITH_TIMEOUT(s.playing(), 60000);
        const QString again = s.window.previewRenderer->readyTimelinePath();
        QCOMPARE(s.window.player->source(), QUrl::fromLocalFile(again));
        QCOMPARE(s.window.loadedSourceStamp, QFileInfo(again).lastModified());
        QTRY_VERIFY_WITH_TIMEOUT(s.position() >= 1000, 10000);
        s.window.togglePlayback();

        // An empty timeline has nothing to play.
        s.window.project.tracks[0].clips.clear();
        emit s.window.project.structureChanged();
        s.window.player->setSource(QUrl());
        s.window.previewStack->setCurrentIndex(1);
        s.window.togglePlayback();
        QCOMPARE(s.window.statusBar()->currentMessage(), vvs::tr("タイムラインに再生できる素材がありません"));
    }

    // An edit after playing prepares the preview again: the player lets go of
    // the old file without taking the playhead to 0:00, and the next play
    // starts from the playhead.
    void editAfterPlayingKeepsThePlayhead()
    {
        Session s(m_clip);
        s.window.setAutoPrepareComposedPreview(false);
        QVERIFY(s.playedComposed(2 * S, 300));
        QTest::qWait(200);
        const Tick at = s.window.timeline->playhead();
        QVERIFY(at >= 2 * S);

        QSignalSpy moves(s.window.timeline, &TimelineWidget::playheadChanged);
        s.window.autoPrepareComposedPreview = true;
        s.window.project.tracks[0].clips[0].sourceOut = 3 * S;
        s.window.project.markModified();
        s.window.prepareComposedPreview(); // as the timer would
        QVERIFY(s.window.previewRenderer->isTimelineRendering());
        QVERIFY(!s.window.player->source().isValid());
        QCOMPARE(s.window.previewStack->currentIndex(), 1); // the still, not an empty player
        QTRY_VERIFY_WITH_TIMEOUT(s.window.previewRenderer->isTimelinePreviewCurrent(), 60000);
        QCOMPARE(s.window.positionSlider->value(), int(ticksToMs(at)));
        QTest::qWait(300);
        QCOMPARE(s.window.timeline->playhead(), at);
        QCOMPARE(s.window.timecodeLabel->text(), formatTimecode(ticksToMs(at), 30.0));
        QVERIFY(moves.isEmpty());

        s.window.togglePlayback();
        QTRY_VERIFY_WITH_TIMEOUT(s.playing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(s.position() > ticksToMs(at), 10000);
        for (const QList<QVariant> &move : std::as_const(moves))
            QVERIFY2(move.at(0).value<Tick>() >= at, qPrintable(QString::number(move.at(0).value<Tick>())));
        s.window.togglePlayback();
    }

    // New and Open stop the player and let go of its source: Space has
    // nothing of the old project to play, and no old clip stays current.
    void newAndOpenLetGoOfThePreviousProject_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("new") << false;
        QTest::newRow("open") << true;
    }

    void newAndOpenLetGoOfThePreviousProject()
    {
        QFETCH(bool, open);
        const QString saved = m_dir.filePath(u"other.vvp"_s);
        if (open) {
            Project other;
            other.name = u"other"_s;
            QString error;
            QVERIFY2(other.save(saved, &error), qPrintable(error));
        }
        Session s(m_clip);
        s.window.setAutoPrepareComposedPreview(false);
        s.window.timeline->selectClip(s.window.project.tracks[0].clips[0].id);
        QVERIFY(effectsMenuEnabled(s.window));
        QVERIFY(s.playedComposed(1 * S, 200));

        s.window.dirty = false;
        if (open)
            s.window.openProject(saved);
        else
            s.window.newProject();
        QCOMPARE(s.window.project.duration(), Tick(0));
        QVERIFY(!s.window.player->source().isValid());
        QCOMPARE(s.window.previewStack->currentIndex(), 1);
        QVERIFY(s.window.timeline->currentClipId().isNull());
        QVERIFY(!effectsMenuEnabled(s.window));

        s.window.togglePlayback();
        QCOMPARE(s.window.statusBar()->currentMessage(), vvs::tr("タイムラインに再生できる素材がありません"));
        QTest::qWait(300);
        QVERIFY(!s.playing());
    }

    // The same frame has the same colours on the player page as on the still
    // page, for an HD canvas whose picture is BT.709.
    void bothPagesShowTheSameColours()
    {
        const QString bars = m_dir.filePath(u"bars.mp4"_s);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-nostdin"_s, u"-y"_s, u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"smptebars=size=320x180:rate=30"_s, u"-t"_s, u"2"_s, u"-c:v"_s, u"libx264"_s,
                                   u"-pix_fmt"_s, u"yuv420p"_s, bars});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);

        MainWindow window;
        Project &p = window.project;
        p.width = 1920;
        p.height = 1080;
        const MediaAsset asset = MediaProbe::probeFile(bars);
        p.addAsset(asset);
        p.addClip(p.tracks.at(0).id, asset.id, 0);
        emit p.structureChanged();
        window.setAutoPrepareComposedPreview(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QSignalSpy stills(window.previewRenderer, &PreviewRenderer::rendered);
        window.timeline->setPlayhead(S);
        QTRY_VERIFY_WITH_TIMEOUT(!stills.isEmpty(), 20000);
        const QImage still = stills.last().at(0).value<QImage>();

        window.togglePlayback();
        QTRY_VERIFY_WITH_TIMEOUT(window.isPlaying(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(window.player->position() >= 1100, 10000);
        const QImage played = window.videoWidget->videoSink()->videoFrame().toImage();
        window.togglePlayback();
        QVERIFY(!played.isNull());

        // Seven colour bars across the upper part of the picture.
        for (int bar = 0; bar < 7; ++bar) {
            const double x = (bar + 0.5) / 7.0;
            const QColor a = still.pixelColor(int(x * still.width()), still.height() / 4);
            const QColor b = played.pixelColor(int(x * played.width()), played.height() / 4);
            QVERIFY2(channelGap(a, b) <= 4, qPrintable(u"bar %1: still %2 player %3"_s.arg(bar).arg(a.name(), b.name())));
        }
    }

    void fullScreenInAndOutByKey()
    {
        Session s(m_clip);
        s.window.previewAsset(s.asset);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QTest::keyClick(&s.window, Qt::Key_F11);
        QWidget *picture = s.window.previewStack;
        QTRY_VERIFY(picture->isFullScreen());
        QVERIFY(s.window.videoWidget->isVisible());

        // The full-screen picture is its own window: the same key leaves.
        picture->activateWindow();
        QTest::keyClick(picture, Qt::Key_F11);
        QTRY_VERIFY(!picture->isFullScreen());

        s.window.toggleFullScreenPreview();
        QTRY_VERIFY(picture->isFullScreen());
        picture->activateWindow();
        QTest::keyClick(picture, Qt::Key_Escape);
        QTRY_VERIFY(!picture->isFullScreen());
    }

    // Full screen shows the still when the still page shows, and leaving puts
    // the page back where it was, the player's page still hidden.
    void fullScreenFromTheStillPage()
    {
        Session s(m_clip);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QSignalSpy stills(s.window.previewRenderer, &PreviewRenderer::rendered);
        s.window.timeline->setPlayhead(1 * S);
        QTRY_VERIFY_WITH_TIMEOUT(!stills.isEmpty(), 20000);
        QCOMPARE(s.window.previewStack->currentIndex(), 1);
        const QRect docked = s.window.previewStack->geometry();
        const QRect dock = s.window.findChild<QDockWidget *>()->geometry();

        s.window.toggleFullScreenPreview();
        QTRY_VERIFY(s.window.previewStack->isFullScreen());
        QVERIFY(s.window.previewSurface->isVisible());
        QVERIFY(!s.window.videoWidget->isVisible());
        const QSize screen = s.window.previewStack->screen()->size();
        QTRY_COMPARE(s.window.previewSurface->size(), screen);
        // The still is fitted to the full screen.
        const QSize still = s.window.previewSurface->pixmap().size();
        QVERIFY2(still.width() == screen.width() || still.height() == screen.height(),
                 qPrintable(u"%1x%2"_s.arg(still.width()).arg(still.height())));

        s.window.toggleFullScreenPreview();
        QTRY_VERIFY(!s.window.previewStack->isWindow());
        QTRY_COMPARE(s.window.previewStack->geometry(), docked);
        QCOMPARE(s.window.previewStack->currentIndex(), 1);
        QVERIFY(!s.window.videoWidget->isVisible());
        QCOMPARE(s.window.findChild<QDockWidget *>()->geometry(), dock);
        QVERIFY(s.window.previewSurface->pixmap().width() <= docked.width());
    }

    // A run of stills leaves the docks and splitters where they were, and the
    // timeline dock can still be made taller and shorter.
    void stillsLeaveTheLayoutAlone()
    {
        Session s(m_clip);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QTest::qWait(200);
        auto *dock = s.window.findChild<QDockWidget *>();
        const QRect dockBefore = dock->geometry();
        const QRect previewBefore = s.window.previewStack->geometry();
        QImage frame(1920, 1080, QImage::Format_RGB32);
        frame.fill(Qt::darkCyan);
        for (int i = 0; i < 50; ++i) {
            s.window.onFrameRendered(frame, 0);
            QCoreApplication::processEvents();
        }
        QTest::qWait(100);
        QCOMPARE(dock->geometry(), dockBefore);
        QCOMPARE(s.window.previewStack->geometry(), previewBefore);

        for (const int change : {120, -240}) {
            const int wanted = dock->height() + change;
            s.window.resizeDocks({dock}, {wanted}, Qt::Vertical);
            QTRY_VERIFY2(std::abs(dock->height() - wanted) <= 2, qPrintable(QString::number(dock->height())));
            // The still follows the page's new size.
            const QSize page = s.window.previewSurface->size();
            const QSize still = s.window.previewSurface->pixmap().size();
            QVERIFY(still.width() <= page.width() && still.height() <= page.height());
            QVERIFY(still.width() == page.width() || still.height() == page.height());
        }
    }
};

} // namespace vvs

QTEST_MAIN(vvs::MainWindowTest)
#include "tst_mainwindowtransport.moc"
