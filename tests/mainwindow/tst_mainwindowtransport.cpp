// The preview transport with a real player on a generated clip: playhead,
// slider, time code and player in step; the shuttle; the composed preview
// starting at the playhead and replaced by a new render; full screen by key.
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "app/busybar.h"
#include "mainwindow/timecode.h"
#include "media/preview/previewrenderer.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUndoStack>
#include <QVideoWidget>

using namespace Qt::StringLiterals;

namespace vvs {

namespace {

constexpr Tick S = TicksPerSecond;

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/Recovery"_s;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;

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
            return s.window.timeline->playhead() == msToTicks(ms) && s.window.positionSlider->value() == ms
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
        QTRY_COMPARE(s.position(), qint64(967));
        QTRY_VERIFY(inStep());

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
        QTRY_COMPARE(s.position(), qint64(2000 - 33));
        s.window.shuttle(-1);
        QTRY_COMPARE(s.position(), qint64(2000 - 33 - 66));
        s.window.shuttle(-1);
        QTRY_COMPARE(s.position(), qint64(2000 - 33 - 66 - 132));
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
        s.window.rerenderComposedPreview();
        QVERIFY(s.window.playComposedWhenReady);
        QVERIFY(!s.window.player->source().isValid());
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

    void fullScreenInAndOutByKey()
    {
        Session s(m_clip);
        s.window.previewAsset(s.asset);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QTest::keyClick(&s.window, Qt::Key_F11);
        QTRY_VERIFY(s.window.videoWidget->isFullScreen());

        // The full-screen picture is its own window: the same key leaves.
        QWidget *picture = s.window.videoWidget;
        picture->activateWindow();
        QTest::keyClick(picture, Qt::Key_F11);
        QTRY_VERIFY(!s.window.videoWidget->isFullScreen());

        s.window.toggleFullScreenPreview();
        QTRY_VERIFY(s.window.videoWidget->isFullScreen());
        picture->activateWindow();
        QTest::keyClick(picture, Qt::Key_Escape);
        QTRY_VERIFY(!s.window.videoWidget->isFullScreen());
    }
};

} // namespace vvs

QTEST_MAIN(vvs::MainWindowTest)
#include "tst_mainwindowtransport.moc"
