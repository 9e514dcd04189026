// Controls doing what they show in the real window: the transport keys
// before anything has played, a keyframed transform field, and the smaller
// commands (split of a selection, the zoom slider, New and Open, the sound
// moved off a clip).
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "media/preview/previewrenderer.h"
#include "views/inspector/inspectorwidget.h"
#include "views/timeline/timelinewidget.h"

#include "mainwindowfixture.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace vvs {

namespace {

constexpr Tick S = TicksPerSecond;
constexpr Tick Frame = 33333; // at 30 fps

// The left edge of the bright picture on the middle row, as a fraction of
// the width (the square is fitted to the canvas and may run off its right).
double leftEdge(const QImage &image)
{
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) > 128)
            return double(x) / image.width();
    }
    return -1.0;
}

enum class SmallCase { SplitEverySelected, ZoomByWheel, NewProject, OpenProject, DetachNextToASound };

} // namespace

class MainWindowControlsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip; // 12 s of test picture and tone
    QString m_box;  // 3 s of a white square

    // A window showing one clip of `path` at 0 on the first video track, on
    // a canvas of the given size; nothing is prepared or played by itself.
    struct Session
    {
        MainWindow window;
        QUuid asset;
        QUuid clip;

        Session(const QString &path, Tick length, QSize canvas = {320, 180}, QSize picture = {160, 90})
        {
            Project &p = window.project;
            p.width = canvas.width();
            p.height = canvas.height();
            MediaAsset media;
            media.path = path;
            media.kind = MediaKind::Video;
            media.duration = length;
            media.width = picture.width();
            media.height = picture.height();
            media.frameRate = 30;
            media.hasAudio = true;
            asset = media.id;
            p.addAsset(media);
            clip = p.addClip(p.tracks.at(0).id, asset, 0);
            p.findClip(clip)->sourceOut = length;
            emit p.structureChanged();
            window.undoStack->clear();
            window.setAutoPrepareComposedPreview(false);
            window.show();
        }

        bool active()
        {
            if (!QTest::qWaitForWindowExposed(&window))
                return false;
            window.activateWindow();
            return QTest::qWaitForWindowActive(&window);
        }
    };

private slots:
    void initTestCase()
    {
        testing::nameTheApplication();
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(u"clip.mp4"_s);
        QVERIFY(testing::makeMedia({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x90:rate=30"_s, u"-f"_s,
                                    u"lavfi"_s, u"-i"_s, u"sine=frequency=440:sample_rate=48000"_s, u"-t"_s, u"12"_s,
                                    u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s,
                                    m_clip}));
        m_box = m_dir.filePath(u"box.mp4"_s);
        QVERIFY(testing::makeMedia({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=white:size=40x40:rate=30"_s, u"-f"_s,
                                    u"lavfi"_s, u"-i"_s, u"anullsrc=sample_rate=48000"_s, u"-t"_s, u"3"_s, u"-c:v"_s,
                                    u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, m_box}));
    }

    // From 10 s, with nothing ever played, each key moves the timeline's
    // playhead and the preview shows the still of the new time.
    void transportKeysBeforePlaying_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Tick>("expected");
        QTest::newRow("Home") << int(Qt::Key_Home) << Tick(0);
        QTest::newRow("End") << int(Qt::Key_End) << 12 * S;
        QTest::newRow("Right") << int(Qt::Key_Right) << 10 * S + Frame;
        QTest::newRow("Left") << int(Qt::Key_Left) << 10 * S - Frame;
        QTest::newRow("J") << int(Qt::Key_J) << 10 * S - Frame;
    }

    void transportKeysBeforePlaying()
    {
        QFETCH(int, key);
        QFETCH(Tick, expected);
        Session s(m_clip, 12 * S);
        QVERIFY(s.active());
        s.window.timeline->setPlayhead(10 * S);
        QSignalSpy stills(s.window.previewRenderer, &PreviewRenderer::rendered);
        QTest::keyClick(&s.window, Qt::Key(key));
        QCOMPARE(s.window.timeline->playhead(), expected);
        QVERIFY(!s.window.player->source().isValid());
        QCOMPARE(s.window.previewStack->currentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!stills.isEmpty(), 20000);
        QCOMPARE(stills.last().at(1).value<Tick>(), expected);
    }

    // Frame steps land on frame times: thirty steps from 0 reach 1 s exactly,
    // and from between two frames a step goes to the neighbour that way.
    void frameStepsStayOnTheFrameGrid_data()
    {
        QTest::addColumn<Tick>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<Tick>("expected");
        QTest::newRow("thirty forward") << Tick(0) << int(Qt::Key_Right) << 30 << S;
        QTest::newRow("thirty back") << 2 * S << int(Qt::Key_Left) << 30 << S;
        QTest::newRow("between, forward") << 10 * S + 10000 << int(Qt::Key_Right) << 1 << 10 * S + Frame;
        QTest::newRow("between, back") << 10 * S + 10000 << int(Qt::Key_Left) << 1 << 10 * S;
    }

    void frameStepsStayOnTheFrameGrid()
    {
        QFETCH(Tick, from);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(Tick, expected);
        Session s(m_clip, 12 * S);
        QVERIFY(s.active());
        s.window.timeline->setPlayhead(from);
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(&s.window, Qt::Key(key));
        QCOMPARE(s.window.timeline->playhead(), expected);
    }

    // Home, then Right again and again: each step names the next frame in
    // the time code and puts the playhead on that frame's own time; Left
    // back to 00:00:01:00 is the frame that starts the second. At 29.97
    // and 23.976 fps the first second holds 30 and 24 frames.
    void timecodeNamesEachFrameStep_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("perSecond"); // frames starting in the first second
        QTest::newRow("23.976") << 23.976 << 24;
        QTest::newRow("24") << 24.0 << 24;
        QTest::newRow("25") << 25.0 << 25;
        QTest::newRow("29.97") << 29.97 << 30;
        QTest::newRow("30") << 30.0 << 30;
        QTest::newRow("50") << 50.0 << 50;
        QTest::newRow("60") << 60.0 << 60;
    }

    void timecodeNamesEachFrameStep()
    {
        QFETCH(double, fps);
        QFETCH(int, perSecond);
        Session s(m_clip, 12 * S);
        s.window.project.frameRate = fps;
        QVERIFY(s.active());
        s.window.timeline->setPlayhead(5 * S);
        QTest::keyClick(&s.window, Qt::Key_Home);
        const auto named = [](int frame, int perSecond) {
            return u"00:00:%1:%2"_s.arg(frame / perSecond, 2, 10, QLatin1Char('0'))
                .arg(frame % perSecond, 2, 10, QLatin1Char('0'));
        };
        QCOMPARE(s.window.timecodeLabel->text(), u"00:00:00:00"_s);
        const int steps = perSecond + 2;
        for (int frame = 1; frame <= steps; ++frame) {
            QTest::keyClick(&s.window, Qt::Key_Right);
            QCOMPARE(s.window.timecodeLabel->text(), named(frame, perSecond));
            QCOMPARE(s.window.timeline->playhead(), framesToTicks(frame, fps));
        }
        QTest::keyClick(&s.window, Qt::Key_Left);
        QTest::keyClick(&s.window, Qt::Key_Left);
        QCOMPARE(s.window.timecodeLabel->text(), u"00:00:01:00"_s);
        QCOMPARE(s.window.timeline->playhead(), framesToTicks(perSecond, fps));
    }

    // L with nothing rendered renders the composed preview with the bar and
    // then plays it from the playhead; no speed is named before it plays.
    void shuttleForwardRendersThenPlays()
    {
        Session s(m_clip, 12 * S);
        QVERIFY(s.active());
        s.window.timeline->setPlayhead(2 * S);
        QTest::keyClick(&s.window, Qt::Key_L);
        QVERIFY(s.window.playComposedWhenReady);
        QVERIFY(s.window.previewRenderer->isTimelineRendering());
        QVERIFY(s.window.statusBar()->currentMessage() != vvs::tr("順方向 %1倍速").arg(1));
        QTRY_VERIFY_WITH_TIMEOUT(s.window.isPlaying(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(s.window.player->position() > 2000, 10000);
        QCOMPARE(s.window.player->playbackRate(), 1.0);
        QTest::keyClick(&s.window, Qt::Key_K);
        QVERIFY(!s.window.isPlaying());
        QCOMPARE(s.window.shuttleSpeed, 0);
    }

    // On a keyed channel the X field shows the value at the playhead, and a
    // typed value becomes the key there: one undo step, and the still moves.
    void keyframedFieldShowsAndSetsTheValueAtThePlayhead()
    {
        Session s(m_box, 3 * S, {640, 360}, {40, 40});
        Clip *clip = s.window.project.findClip(s.clip);
        clip->transform.x.keyframes = {Keyframe{0, 0.0, Interpolation::Linear},
                                       Keyframe{2 * S, 100.0, Interpolation::Linear}};
        emit s.window.project.structureChanged();
        s.window.undoStack->clear();
        QVERIFY(s.active());
        s.window.timeline->selectClip(s.clip);
        auto *x = s.window.inspector->findChild<QDoubleSpinBox *>(u"x"_s);
        QVERIFY(x);

        QSignalSpy stills(s.window.previewRenderer, &PreviewRenderer::rendered);
        s.window.timeline->setPlayhead(S);
        QCOMPARE(x->value(), 50.0);
        s.window.timeline->setPlayhead(2 * S);
        QCOMPARE(x->value(), 100.0);
        QTRY_VERIFY_WITH_TIMEOUT(!stills.isEmpty() && stills.last().at(1).value<Tick>() == 2 * S, 20000);
        // The square, fitted to the 360 pixel high canvas, is 360 wide: at
        // x = 100 its left edge is at 320 - 180 + 100.
        const double before = leftEdge(stills.last().at(0).value<QImage>());
        QVERIFY2(std::abs(before - 240.0 / 640.0) < 0.01, qPrintable(QString::number(before)));


        stills.clear();
        x->setFocus();
        x->selectAll();
        QTest::keyClicks(x, u"200"_s);
        QTest::keyClick(x, Qt::Key_Enter);
        const Clip *edited = s.window.project.findClip(s.clip);
        QCOMPARE(edited->transform.x.keyframes,
                 (QList<Keyframe>{Keyframe{0, 0.0, Interpolation::Linear},
                                  Keyframe{2 * S, 200.0, Interpolation::Linear}}));
        QCOMPARE(edited->transform.x.value, 0.0);
        QCOMPARE(s.window.undoStack->count(), 1);
        QCOMPARE(x->value(), 200.0);
        QTRY_VERIFY_WITH_TIMEOUT(!stills.isEmpty(), 20000);
        const double after = leftEdge(stills.last().at(0).value<QImage>());
        QVERIFY2(std::abs(after - 340.0 / 640.0) < 0.01, qPrintable(QString::number(after)));

        // Between the keys the field follows the new animation; undo puts the key back.
        s.window.timeline->setPlayhead(S);
        QCOMPARE(x->value(), 100.0);
        x->clearFocus(); // undo comes from the menu, not from the field's own editing
        s.window.undoStack->undo();
        QCOMPARE(s.window.project.findClip(s.clip)->transform.x.keyframes.at(1).value, 100.0);
        QCOMPARE(x->value(), 50.0);
    }

    void smallerCommands_data()
    {
        QTest::addColumn<int>("whichCase");
        QTest::newRow("S splits every selected clip under the playhead") << int(SmallCase::SplitEverySelected);
        QTest::newRow("the zoom slider follows Ctrl+wheel") << int(SmallCase::ZoomByWheel);
        QTest::newRow("New puts the playhead at 0") << int(SmallCase::NewProject);
        QTest::newRow("Open puts the playhead at 0") << int(SmallCase::OpenProject);
        QTest::newRow("a detached sound goes to a free track") << int(SmallCase::DetachNextToASound);
    }

    void smallerCommands()
    {
        QFETCH(int, whichCase);
        const auto which = SmallCase(whichCase);
        Session s(m_clip, 12 * S);
        QVERIFY(s.active());
        Project &p = s.window.project;
        const QUuid video = p.tracks.at(0).id;
        switch (which) {
        case SmallCase::SplitEverySelected: {
            const QUuid upper = p.addTrack(TrackKind::Video);
            const QUuid second = p.addClip(upper, s.asset, 2 * S);
            p.findClip(second)->sourceOut = 4 * S;
            const QUuid elsewhere = p.addClip(upper, s.asset, 8 * S);
            p.findClip(elsewhere)->sourceOut = S;
            emit p.structureChanged();
            s.window.undoStack->clear();
            s.window.timeline->selectAll();
            s.window.timeline->setPlayhead(3 * S);
            QTest::keyClick(&s.window, Qt::Key_S);
            QCOMPARE(p.track(video)->clips.size(), 2);
            QCOMPARE(p.track(upper)->clips.size(), 3);
            QCOMPARE(clipEnd(*p.findClip(s.clip)), 3 * S);
            QCOMPARE(clipEnd(*p.findClip(second)), 3 * S);
            QCOMPARE(clipEnd(*p.findClip(elsewhere)), 9 * S);
            QCOMPARE(s.window.undoStack->count(), 1);
            break;
        }
        case SmallCase::ZoomByWheel: {
            auto *slider = s.window.findChild<QSlider *>(u"timelineZoom"_s);
            QVERIFY(slider);
            const int before = slider->value();
            const double zoom = s.window.timeline->pixelsPerSecond();
            const QPointF at(200, 40);
            for (int i = 0; i < 4; ++i) {
                QWheelEvent wheel(at, s.window.timeline->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                                  Qt::ControlModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(s.window.timeline, &wheel);
            }
            QVERIFY(s.window.timeline->pixelsPerSecond() > zoom);
            QVERIFY(slider->value() > before);
            // The slider shows the zoom without zooming again to its own step.
            const double wheeled = s.window.timeline->pixelsPerSecond();
            QCOMPARE(slider->value(), int(std::lround(100.0 * std::log(wheeled / 8.0) / std::log(150.0))));
            slider->setValue(10);
            QCOMPARE(s.window.timeline->pixelsPerSecond(), 8.0 * std::pow(150.0, 0.1));
            break;
        }
        case SmallCase::NewProject:
        case SmallCase::OpenProject: {
            const QString saved = m_dir.filePath(u"empty.vvp"_s);
            Project other;
            QString error;
            QVERIFY2(other.save(saved, &error), qPrintable(error));
            s.window.timeline->setPlayhead(6200000);
            s.window.dirty = false;
            if (which == SmallCase::OpenProject)
                s.window.openProject(saved);
            else
                s.window.newProject();
            QCOMPARE(s.window.timeline->playhead(), Tick(0));
            QCOMPARE(s.window.timecodeLabel->text(), u"00:00:00:00"_s);
            break;
        }
        case SmallCase::DetachNextToASound: {
            const QUuid sound = p.tracks.at(1).id;
            QCOMPARE(p.track(sound)->kind, TrackKind::Audio);
            const QUuid music = p.addClip(sound, s.asset, 5 * S);
            p.findClip(music)->sourceOut = 2 * S;
            emit p.structureChanged();
            s.window.timeline->selectClip(s.clip);
            s.window.detachSelectedAudio();
            QCOMPARE(p.track(sound)->clips.size(), 1); // the music alone
            const Track &added = p.tracks.last();
            QCOMPARE(added.kind, TrackKind::Audio);
            QCOMPARE(added.clips.size(), 1);
            QCOMPARE(added.clips.first().timelineStart, Tick(0));
            break;
        }
        }
    }
};

} // namespace vvs

QTEST_MAIN(vvs::MainWindowControlsTest)
#include "tst_mainwindowcontrols.moc"
