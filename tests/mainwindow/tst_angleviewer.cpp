/*
 * Checks the widget that offers the clips stacked under the playhead as tiles and switches between
 * them by click, and the function that maps a timeline tick to seconds in a clip's source. One 4 s
 * file is generated before the tests, and the widget tests place it on one to three tracks. Each
 * of them builds its own project and undo stack, moves the playhead and then polls, so it does not
 * count on the tiles being there at once.
 */
#include "mainwindow/angleviewer.h"

#include "document/project.h"

#include "../media/export/exportfixture.h"

#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>

using namespace vvs;

namespace {
constexpr Tick Second = TicksPerSecond;
}

class TestAngleViewer : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    QString clipPath;

    // A project with `takes` video tracks, each holding one 4 s clip of the
    // same file from 0.
    QList<QUuid> stackTakes(Project &project, int takes)
    {
        MediaAsset asset;
        asset.path = clipPath;
        asset.displayName = QStringLiteral("take");
        asset.kind = MediaKind::Video;
        asset.duration = 4 * Second;
        asset.width = 160;
        asset.height = 90;
        project.addAsset(asset);
        QList<QUuid> ids;
        for (int i = 0; i < takes; ++i) {
            const QUuid track = project.addTrack(TrackKind::Video);
            const QUuid clip = project.addClip(track, asset.id, 0);
            // The out point is set through the stored clip after it has been added. All takes
            // cover 0 to 4 s, so a playhead at 1 s meets every one of them.
            project.findClip(clip)->sourceOut = 4 * Second;
            ids << clip;
        }
        return ids;
    }

    // Uses isVisibleTo, not isVisible, so tiles count even in tests that never show the viewer,
    // while tiles hidden inside it are left out.
    static QList<QToolButton *> tiles(AngleViewer &viewer)
    {
        QList<QToolButton *> result;
        for (QToolButton *b : viewer.findChildren<QToolButton *>(QStringLiteral("angleTile")))
            if (b->isVisibleTo(&viewer))
                result << b;
        return result;
    }

private slots:
    void initTestCase()
    {
        // Sends the standard paths to test locations, so files kept under them stay apart from the
        // user's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(media.isValid());
        clipPath = media.filePath(QStringLiteral("take.mp4"));
        QVERIFY(testing::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "4", "-pix_fmt",
                                    "yuv420p", clipPath}));
    }

    void sourcePositions_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("speedEnd");
        QTest::addColumn<bool>("freeze");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain") << 1.0 << 0.0 << false << 4.0 + 1.0;
        QTest::newRow("double speed") << 2.0 << 0.0 << false << 8.0 + 1.0;
        // The clip plays 10 s of source while its speed rises with the source position s as 1 +
        // s/10. Solving ds/dt = 1 + s/10 gives s = 10(e^(t/10) - 1), which is about 4.918 at t =
        // 4; adding the in point gives 5.918.
        QTest::newRow("ramp 1 to 2 over 10 s") << 1.0 << 2.0 << false << 10.0 * (std::exp(0.4) - 1.0) + 1.0;
        QTest::newRow("freeze frame ignores the ramp") << 1.0 << 2.0 << true << 4.0 + 1.0;
    }

    void sourcePositions()
    {
        QFETCH(double, speed);
        QFETCH(double, speedEnd);
        QFETCH(bool, freeze);
        QFETCH(double, expected);
        Clip clip;
        // The clip starts at 2 s and is asked about 6 s, so 4 s have elapsed. At plain speed that
        // is source second 4 + 1 = 5.
        clip.timelineStart = 2 * Second;
        clip.sourceIn = 1 * Second;
        clip.sourceOut = 11 * Second;
        clip.speed = speed;
        clip.speedEnd = speedEnd;
        clip.freezeFrame = freeze;
        QVERIFY(std::abs(angleSourceSeconds(clip, 6 * Second) - expected) < 1e-9);
    }

    void tilesSwitchingAndThumbnails()
    {
        Project project;
        QUndoStack undo;
        const QList<QUuid> ids = stackTakes(project, 3);
        AngleViewer viewer(&project, &undo, nullptr);
        QVERIFY(viewer.findChild<QLabel *>() != nullptr);
        viewer.setPlayhead(Second);
        QTRY_COMPARE(tiles(viewer).size(), 3);
        for (QToolButton *tile : tiles(viewer)) {
            QVERIFY(tile->isChecked());
            QVERIFY(tile->text().startsWith(QStringLiteral("take\n")));
        }
        // Thumbnails arrive as icons.
        QTRY_VERIFY_WITH_TIMEOUT(!tiles(viewer).constLast()->icon().isNull(), 15000);
        QVERIFY(QFile::exists(angleThumbnailPath(ids.constLast())));

        QToolButton *chosen = tiles(viewer).at(1);
        chosen->click();
        // One click makes one undo step, however many clips it changes.
        QCOMPARE(undo.count(), 1);
        QCOMPARE(undo.text(0), QStringLiteral("アングルを切り替え"));
        // Before the click all three tiles were checked; afterwards just the chosen one is. The
        // tiles are looked up anew instead of reusing earlier pointers.
        int inUse = 0;
        for (QToolButton *tile : tiles(viewer))
            inUse += tile->isChecked() ? 1 : 0;
        QCOMPARE(inUse, 1);
        QVERIFY(tiles(viewer).at(1)->isChecked());
    }

    void singleClipChangesNothing()
    {
        Project project;
        QUndoStack undo;
        stackTakes(project, 1);
        AngleViewer viewer(&project, &undo, nullptr);
        viewer.setPlayhead(Second);
        QTRY_COMPARE(tiles(viewer).size(), 1);
        // With a single take there is nothing to switch to, so the click must leave the undo stack
        // empty.
        tiles(viewer).first()->click();
        QCOMPARE(undo.count(), 0);
    }

    void emptyPlayheadShowsHint()
    {
        Project project;
        QUndoStack undo;
        stackTakes(project, 2);
        AngleViewer viewer(&project, &undo, nullptr);
        viewer.show();
        // The clips end at 4 s, so nothing lies under 10 s. The viewer is shown first because
        // isVisible is false for a child of a hidden window.
        viewer.setPlayhead(10 * Second);
        QTRY_COMPARE(tiles(viewer).size(), 0);
        QVERIFY(viewer.findChildren<QLabel *>().at(1)->isVisible());
    }

    // Destroyed while thumbnails are made: the run ends, nothing follows.
    void destroyedWhileRunning()
    {
        Project project;
        QUndoStack undo;
        stackTakes(project, 3);
        {
            AngleViewer viewer(&project, &undo, nullptr);
            viewer.setPlayhead(Second);
            QTRY_COMPARE(tiles(viewer).size(), 3);
        }
        // Keeps the event loop running after the viewer is gone, so that a late thumbnail result
        // would be delivered here and not go unnoticed.
        QTest::qWait(100);
    }
};

QTEST_MAIN(TestAngleViewer)
#include "tst_angleviewer.moc"
