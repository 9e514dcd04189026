/*
 * Checks the rules behind the editing commands, mostly by calling them directly on a small project
 * in memory: time codes and frame steps, LUT files, effect presets, slip room, the reasons for
 * refusing freeze frames and speed ramps, and the marker list. Times are ticks of one microsecond,
 * while time codes are made from whole milliseconds, and many of the time cases guard the rounding
 * between the two. The marker list handlers work on a hand-built dialog record, with a script
 * answering the modal boxes they open. Project changes made there have to pass through the undo
 * stack.
 */
#include "document/project.h"
#include "mainwindow/clipeditrules.h"
#include "mainwindow/effectpresets.h"
#include "media/render/cubelut.h"
#include "mainwindow/markerlist.h"
#include "mainwindow/timecode.h"
#include "modalscript.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <utility>

using namespace vvs;
using namespace Qt::StringLiterals;

class EditingRulesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Opening for writing truncates, so the data rows can reuse one file name. The file is closed,
    // and so flushed, when the function returns. A failed open gives an empty path.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return path;
    }

    // A project with one video asset of 10 s, a video track and a clip using
    // 2 s .. 6 s of the source at timeline time 1 s.
    struct Fixture
    {
        Project project;
        QUuid assetId, trackId, clipId;
    };
    // With the 4 s of source used at normal speed, the clip covers 1 s to 5 s on the timeline. The
    // media path names no real file; the rules under test work from the project's records. Source
    // limits are set after addClip, through the stored clip.
    static void fill(Fixture &f)
    {
        MediaAsset asset;
        asset.kind = MediaKind::Video;
        asset.duration = 10 * TicksPerSecond;
        asset.path = u"/nowhere/a.mp4"_s;
        f.assetId = asset.id;
        f.project.addAsset(asset);
        f.trackId = f.project.addTrack(TrackKind::Video);
        f.clipId = f.project.addClip(f.trackId, f.assetId, TicksPerSecond);
        Clip *clip = f.project.findClip(f.clipId);
        clip->sourceIn = 2 * TicksPerSecond;
        clip->sourceOut = 6 * TicksPerSecond;
    }

private slots:
    // Worked case: 3723456 ms is 1 h 2 min 3 s and 456 ms, and 0.456 * 30 = 13.68 gives frame 13.
    // Partial frames are cut off, not rounded up, so 999 ms stays on the last frame of its second.
    // Negative times read as zero, and hours run past 99 without wrapping.
    void timecode_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << 30.0 << u"00:00:00:00"_s;
        QTest::newRow("negative") << qint64(-5000) << 30.0 << u"00:00:00:00"_s;
        QTest::newRow("h m s f") << qint64(3723456) << 30.0 << u"01:02:03:13"_s;
        QTest::newRow("last frame 30") << qint64(999) << 30.0 << u"00:00:00:29"_s;
        QTest::newRow("last frame 24") << qint64(999) << 24.0 << u"00:00:00:23"_s;
        QTest::newRow("100 hours") << qint64(360000000) << 30.0 << u"100:00:00:00"_s;
    }
    void timecode()
    {
        QFETCH(qint64, ms);
        QFETCH(double, fps);
        QFETCH(QString, text);
        QCOMPARE(formatTimecode(ms, fps), text);
    }

    // A frame's time as the transport shows it (its tick truncated to the
    // millisecond) names that frame, and goes back to the frame's own tick.
    void timecodeNamesTheFrame_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("frame");
        QTest::addColumn<QString>("text");
        // Frame 1 starts at tick 33333, which is cut to 33 ms, and 33 * 30 / 1000 is 0.99. Plain
        // truncation would therefore name frame 0; the formatter has to allow for the lost part of
        // a millisecond.
        QTest::newRow("30, frame 1 at 33 ms") << 30.0 << qint64(1) << u"00:00:00:01"_s;
        QTest::newRow("30, frame 4 at 133 ms") << 30.0 << qint64(4) << u"00:00:00:04"_s;
        QTest::newRow("30, frame 29") << 30.0 << qint64(29) << u"00:00:00:29"_s;
        QTest::newRow("30, frame 30") << 30.0 << qint64(30) << u"00:00:01:00"_s;
        QTest::newRow("30, frame 31") << 30.0 << qint64(31) << u"00:00:01:01"_s;
        // 3723 s hold 111690 frames at 30 fps, and 13 more make 111703.
        QTest::newRow("30, h m s f") << 30.0 << qint64(111703) << u"01:02:03:13"_s;
        QTest::newRow("24, frame 1") << 24.0 << qint64(1) << u"00:00:00:01"_s;
        QTest::newRow("24, frame 23") << 24.0 << qint64(23) << u"00:00:00:23"_s;
        QTest::newRow("24, frame 25") << 24.0 << qint64(25) << u"00:00:01:01"_s;
        QTest::newRow("25, frame 24") << 25.0 << qint64(24) << u"00:00:00:24"_s;
        QTest::newRow("25, frame 25") << 25.0 << qint64(25) << u"00:00:01:00"_s;
        QTest::newRow("50, frame 49") << 50.0 << qint64(49) << u"00:00:00:49"_s;
        QTest::newRow("60, frame 1 at 16 ms") << 60.0 << qint64(1) << u"00:00:00:01"_s;
        QTest::newRow("60, frame 2 at 33 ms") << 60.0 << qint64(2) << u"00:00:00:02"_s;
        QTest::newRow("60, one hour") << 60.0 << qint64(216000) << u"01:00:00:00"_s;
        // 24000/1001 and 30000/1001 as the project stores them: a frame is
        // named by the second it starts in, which holds 23 or 24 (29 or 30) frames.
        QTest::newRow("23.976, frame 1") << 23.976 << qint64(1) << u"00:00:00:01"_s;
        QTest::newRow("23.976, frame 23") << 23.976 << qint64(23) << u"00:00:00:23"_s;
        QTest::newRow("23.976, frame 24 at 1.001 s") << 23.976 << qint64(24) << u"00:00:01:00"_s;
        // The hour holds 23.976 * 3600 = 86313.6 frames, so frame 86313 still starts just before
        // it ends. The first frame of that last second is 86290, which makes this one number 23.
        QTest::newRow("23.976, last of the hour") << 23.976 << qint64(86313) << u"00:59:59:23"_s;
        QTest::newRow("29.97, frame 1") << 29.97 << qint64(1) << u"00:00:00:01"_s;
        QTest::newRow("29.97, frame 29") << 29.97 << qint64(29) << u"00:00:00:29"_s;
        QTest::newRow("29.97, frame 30 at 1.001 s") << 29.97 << qint64(30) << u"00:00:01:00"_s;
        // Second 33 begins at 989.01 frames, so its first frame is 990 and frame 1018 has number
        // 28. Frame 1019 starts at about 34.0007 s and opens the next second, which leaves 29
        // frames in this one.
        QTest::newRow("29.97, last of a 29-frame second") << 29.97 << qint64(1018) << u"00:00:33:28"_s;
        QTest::newRow("29.97, next second") << 29.97 << qint64(1019) << u"00:00:34:00"_s;
        QTest::newRow("29.97, one hour") << 29.97 << qint64(107892) << u"01:00:00:00"_s;
    }
    void timecodeNamesTheFrame()
    {
        QFETCH(double, fps);
        QFETCH(qint64, frame);
        QFETCH(QString, text);
        const Tick at = framesToTicks(frame, fps);
        QCOMPARE(formatTimecode(ticksToMs(at), fps), text);
        // The way back must give the exact tick: 33 ms at 30 fps becomes 33333 again, not 33000.
        // Otherwise moving the playhead by milliseconds would drift off the frame grid.
        QCOMPARE(msToPlayhead(ticksToMs(at), fps), at);
        // Until the next frame starts, the time code stays on this one.
        QCOMPARE(formatTimecode(ticksToMs(framesToTicks(frame + 1, fps)) - 1, fps), text);
        // Steps start from the frame's own tick and land exactly on a neighbour's. Every data row
        // uses frame 1 or later, so the step back never goes below 0.
        QCOMPARE(steppedFrameTime(at, 1, fps), framesToTicks(frame + 1, fps));
        QCOMPARE(steppedFrameTime(at, -1, fps), framesToTicks(frame - 1, fps));
    }

    // Stepping through ten minutes frame by frame, each step names the next
    // frame: the frame number grows by one, or starts again at 0 where the
    // clock reaches the second the frame starts in.
    void everyFrameStepNamesTheNextFrame_data()
    {
        QTest::addColumn<double>("fps");
        for (double fps : {23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 60.0})
            QTest::addRow("%g fps", fps) << fps;
    }
    void everyFrameStepNamesTheNextFrame()
    {
        QFETCH(double, fps);
        // Splits a time code into its whole seconds and its frame number, so that a step across a
        // minute or hour can be compared like any other.
        const auto parts = [](const QString &text) {
            const QStringList numbers = text.split(u':');
            return std::pair(numbers[0].toLongLong() * 3600 + numbers[1].toLongLong() * 60 + numbers[2].toLongLong(),
                             numbers[3].toLongLong());
        };
        Tick at = 0;
        auto [second, frame] = parts(formatTimecode(0, fps));
        // Truncated to whole frames: ten minutes at 23.976 fps are 14385 steps.
        const qint64 frames = qint64(600 * fps);
        for (qint64 step = 1; step <= frames; ++step) {
            // Each step starts from the result of the one before, so a rounding error would add up
            // and show against the tick computed directly from the frame number.
            at = steppedFrameTime(at, 1, fps);
            QCOMPARE(at, framesToTicks(step, fps));
            const QString text = formatTimecode(ticksToMs(at), fps);
            const auto [nextSecond, nextFrame] = parts(text);
            const bool onward = nextSecond == second ? nextFrame == frame + 1 : nextSecond == second + 1 && nextFrame == 0;
            // The time code's seconds must also match the tick itself. A code that counted on
            // smoothly but changed second one frame early or late would pass the first test alone.
            if (!onward || nextSecond != at / TicksPerSecond)
                QFAIL(qPrintable(u"frame %1 at %2 us reads %3"_s.arg(step).arg(at).arg(text)));
            second = nextSecond;
            frame = nextFrame;
        }
    }

    void timeConversions()
    {
        // Conversion to milliseconds cuts toward zero on both sides: -1500 ticks give -1, where
        // rounding down would give -2.
        QCOMPARE(ticksToMs(1999999), qint64(1999));
        QCOMPARE(ticksToMs(-1500), qint64(-1));
        QCOMPARE(msToTicks(1234), Tick(1234000));
        QCOMPARE(frameStepMs(30.0), qint64(33));
        QCOMPARE(frameStepMs(25.0), qint64(40));
        QCOMPARE(frameStepMs(60.0), qint64(16));
        QCOMPARE(frameStepMs(0.0), qint64(1000)); // a rate of 0 must not divide by zero
        // A position between frames stays where it is; so does any position
        // without a usable rate.
        QCOMPARE(msToPlayhead(1020, 30.0), Tick(1020000));
        // With a rate of 0 there is no frame to snap to, so 33 ms stays 33000 ticks instead of
        // becoming 33333.
        QCOMPARE(msToPlayhead(33, 0.0), Tick(33000));
        QCOMPARE(msToPlayhead(-40, 30.0), Tick(-40000));
        // Between two frames the first step goes to the neighbour.
        QCOMPARE(steppedFrameTime(1020000, 1, 30.0), Tick(1033333));
        // Frame 30 starts at 1.0 s and frame 31 at 1.033333 s. From 1.02 s a step back goes to
        // frame 30, the start of the frame being shown, and not on to frame 29.
        QCOMPARE(steppedFrameTime(1020000, -1, 30.0), Tick(1000000));
        // Stepping back from the start stays there instead of going negative.
        QCOMPARE(steppedFrameTime(0, -1, 30.0), Tick(0));
        // Without a usable rate the time code counts no frames.
        for (double rate : {0.0, -30.0, std::nan(""), 1e300})
            QCOMPARE(formatTimecode(1999, rate), u"00:00:01:00"_s);
    }

    void lutCheck_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("usable");
        // Holds seven rows. A cube of size 2 needs 2 * 2 * 2 = 8, so the usable cases append the
        // last one and the others leave it out or spoil it.
        const QByteArray eightRows = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n";
        QTest::newRow("lower-case size 2, eight rows") << ("lut_3d_size 2\n" + eightRows + "1 1 1\n") << true;
        QTest::newRow("seven rows") << ("LUT_3D_SIZE 2\n" + eightRows) << false;
        QTest::newRow("size 1") << QByteArray("LUT_3D_SIZE 1\n0 0 0\n1 1 1\n") << false;
        QTest::newRow("two-number row does not count") << ("LUT_3D_SIZE 2\n" + eightRows + "1 1\n") << false;
        QTest::newRow("row with a comment counts")
            << ("# title\nLUT_3D_SIZE 2 # size\n" + eightRows + "1 1 1 # last\n") << true;
        // Size 3 would need 27 rows, so the eight given here are enough only if the second size
        // line counts.
        QTest::newRow("later size replaces") << ("LUT_3D_SIZE 3\nLUT_3D_SIZE 2\n" + eightRows + "1 1 1\n") << true;
        // 2097152 is 2^21, and its cube is 2^63, one more than a signed 64-bit count can hold. The
        // size has to be refused before the expected row count is computed from it.
        QTest::newRow("absurd size") << QByteArray("LUT_3D_SIZE 2097152\n0 0 0\n") << false;
        QTest::newRow("huge size") << QByteArray("LUT_3D_SIZE 2147483647\n0 0 0\n") << false;
        QTest::newRow("no size") << eightRows << false;
    }
    void lutCheck()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, usable);
        QVERIFY(m_dir.isValid());
        QCOMPARE(isUsableCubeLut(writeFile(u"t.cube"_s, content)), usable);
    }

    void lutCheckUnreadable()
    {
        // A file that cannot be read shows up as size 0, which the usability check then refuses.
        QCOMPARE(readCubeLut(m_dir.filePath(u"missing.cube"_s)).size, qint64(0));
        QVERIFY(!isUsableCubeLut(m_dir.filePath(u"missing.cube"_s)));
    }

    void effectPresetsAreComplete()
    {
        // Thirteen applied presets plus the LUT entry; every type distinct.
        QSet<QString> types;
        for (const EffectPreset &preset : effectPresets())
            types.insert(preset.type);
        // The set drops repeated types, so equal sizes mean that no two presets share one.
        QCOMPARE(types.size(), effectPresets().size());
        QCOMPARE(effectPresets().size(), 14);
        // Pins the position in the list as well as the content: inserting a preset ahead of this
        // one makes the test fail.
        const EffectPreset &threeWay = effectPresets().at(7);
        QCOMPARE(threeWay.type, u"color.threeway"_s);
        QCOMPARE(threeWay.parameters.size(), 9);
        QVERIFY(threeWay.parameters.contains(u"midtoneGreen"_s));
    }

    void slipRoomFollowsTheSource()
    {
        Fixture f;
        fill(f);
        SlipRoom room = slipRoom(f.project, f.clipId);
        QVERIFY(room.slippable);
        // The clip uses 2 s to 6 s of a 10 s source, so it can slip 2 s toward the start and 10 -
        // 6 = 4 s toward the end. The room is given in seconds.
        QCOMPARE(room.earliest, -2.0);
        QCOMPARE(room.latest, 4.0);
        Clip *clip = f.project.findClip(f.clipId);
        // Using the whole source leaves no room on either side. A frozen clip and an unknown id,
        // tested next, are not slippable at all.
        clip->sourceIn = 0;
        clip->sourceOut = 10 * TicksPerSecond;
        QVERIFY(!slipRoom(f.project, f.clipId).hasRoom());
        clip->freezeFrame = true;
        QVERIFY(!slipRoom(f.project, f.clipId).slippable);
        QVERIFY(!slipRoom(f.project, QUuid()).slippable);
        // Shifts below half a millisecond count as no change. The limit itself already counts as
        // one, in both directions.
        QVERIFY(isNoChange(0.0004));
        QVERIFY(!isNoChange(0.0005));
        QVERIFY(!isNoChange(-0.0005));
    }

    void freezeFrameRefusals()
    {
        Fixture f;
        fill(f);
        QCOMPARE(freezeFrameRefusal(f.project, QUuid()), u"クリップを選択してください"_s);
        // The clip is unlocked, moving and from a video, so none of the other refusals fits and
        // the one about the playhead remains.
        QCOMPARE(freezeFrameRefusal(f.project, f.clipId), u"再生ヘッドを選択クリップの内側に置いてください"_s);
        f.project.findClip(f.clipId)->freezeFrame = true;
        QCOMPARE(freezeFrameRefusal(f.project, f.clipId), u"静止画クリップには挿入できません"_s);
        f.project.findClip(f.clipId)->freezeFrame = false;
        f.project.asset(f.assetId)->kind = MediaKind::Image;
        QCOMPARE(freezeFrameRefusal(f.project, f.clipId), u"動画素材のクリップを選択してください"_s);
        // The asset is still an image at this point, so the answer also shows that the lock is
        // tested ahead of the media kind.
        f.project.track(f.trackId)->locked = true;
        QCOMPARE(freezeFrameRefusal(f.project, f.clipId), u"ロックされたレイヤーでは挿入できません"_s);
    }

    void speedRampRefusals()
    {
        Fixture f;
        fill(f);
        const QString generic = u"速度ランプを適用できません。ロックのない通常の動画／音声クリップを選択してください"_s;
        QCOMPARE(speedRampRefusal(f.project, QUuid()), generic);
        // The track stays locked for the rest of the test. The next two answers therefore also fix
        // the order of the checks: keyframes come first, then the length, then the lock.
        f.project.track(f.trackId)->locked = true;
        QCOMPARE(speedRampRefusal(f.project, f.clipId), u"ロックされたレイヤーでは適用できません"_s);
        Clip *clip = f.project.findClip(f.clipId);
        clip->sourceOut = clip->sourceIn + 2 * TicksPerSecond / 30; // two frames
        QCOMPARE(speedRampRefusal(f.project, f.clipId), u"3フレーム以上の長さが必要です"_s);
        // The clip is still too short and its track still locked, yet the keyframe refusal is the
        // one returned.
        clip->transform.x.keyframes.append(Keyframe{0, 5.0});
        QCOMPARE(speedRampRefusal(f.project, f.clipId),
                 u"変形キーフレームのあるクリップには速度ランプを適用できません"_s);
        // Without a rate there is no frame length, so the minimum is 0 and nothing is divided by
        // zero. At 30 fps three frames make 3 * 1000000 / 30 = 100000 ticks.
        QCOMPARE(shortestRampTicks(0.0), Tick(0));
        QCOMPARE(shortestRampTicks(30.0), Tick(100000));
    }

    void markerRowsSortAndPlaceClipMarkers()
    {
        Fixture f;
        fill(f);
        f.project.findClip(f.clipId)->name = u"shot"_s;
        // Added out of order, with the clip's marker last, so that the rows come out right only if
        // both kinds are merged and sorted by time.
        f.project.addMarker(3 * TicksPerSecond, u"late"_s);
        f.project.addMarker(0, u"first"_s);
        f.project.addClipMarker(f.clipId, 2 * TicksPerSecond, u"on clip"_s);
        const QList<MarkerListRow> rows = markerListRows(f.project);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).name, u"first"_s);
        QCOMPARE(rows.at(1).name, u"on clip"_s);
        // The clip starts at 1 s and has its in point at 2 s, yet the row shows the 2 s that were
        // passed in: clip markers are added and listed by timeline time.
        QCOMPARE(rows.at(1).time, 2 * TicksPerSecond);
        QCOMPARE(rows.at(1).clipId, f.clipId);
        QCOMPARE(rows.at(1).clipName, u"shot"_s);
        QCOMPARE(rows.at(1).kindText, u"クリップ"_s);
        // A null clip id is what tells a timeline marker from a clip marker in the rows.
        QVERIFY(rows.at(2).clipId.isNull());
    }

    void markerListDialogEmpty()
    {
        Project project;
        QUndoStack undo;
        bool buttonsDisabled = false;
        // An impossible count, so the test fails if the script never runs. buttonsDisabled starts
        // as false for the same reason.
        int rowCount = -1;
        // Set up before the dialog opens, because markerListDialog blocks until it is closed. The
        // script looks at the widgets while they exist and hands its findings out through the
        // captured variables.
        ModalScript script({[&](QWidget *modal) {
            auto *table = modal->findChild<QTableWidget *>();
            rowCount = table->rowCount();
            buttonsDisabled = true;
            for (QPushButton *b : modal->findChildren<QPushButton *>())
                if (b->text() != u"閉じる"_s)
                    buttonsDisabled = buttonsDisabled && !b->isEnabled();
            // Ends the modal loop; without it the call below would not return.
            qobject_cast<QDialog *>(modal)->accept();
        }});
        markerListDialog(nullptr, &project, &undo, {});
        QCOMPARE(rowCount, 0);
        QVERIFY(buttonsDisabled);
    }

    // The marker list names a marker's frame as the transport does.
    void markerListNamesTheFrame_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("frame");
        QTest::addColumn<QString>("text");
        QTest::newRow("30, frame 4") << 30.0 << qint64(4) << u"00:00:00:04"_s;
        QTest::newRow("30, frame 31") << 30.0 << qint64(31) << u"00:00:01:01"_s;
        QTest::newRow("29.97, frame 30") << 29.97 << qint64(30) << u"00:00:01:00"_s;
        QTest::newRow("60, frame 2") << 60.0 << qint64(2) << u"00:00:00:02"_s;
    }
    void markerListNamesTheFrame()
    {
        QFETCH(double, fps);
        QFETCH(qint64, frame);
        QFETCH(QString, text);
        Project project;
        project.frameRate = fps;
        project.addMarker(framesToTicks(frame, fps), u"m"_s);
        QUndoStack undo;
        QDialog dialog;
        auto *table = new QTableWidget(0, 4, &dialog);
        QPushButton goTo, rename, remove;
        // Built by hand so that the refresh can be tested without opening a modal dialog. The
        // table belongs to the dialog, and the four columns match what refreshMarkerTable fills
        // in, with the time code in column 2.
        MarkerListDialog list{&dialog, table, {&goTo, &rename, &remove}, &project, &undo, {}};
        refreshMarkerTable(list);
        QCOMPARE(table->item(0, 2)->text(), text);
    }

    void markerListHandlers()
    {
        Fixture f;
        fill(f);
        f.project.addMarker(5 * TicksPerSecond, u"timeline"_s);
        f.project.addClipMarker(f.clipId, 2 * TicksPerSecond, u"clip"_s);
        QUndoStack undo;
        QList<std::pair<QUuid, Tick>> seeks;
        QDialog dialog;
        auto *table = new QTableWidget(0, 4, &dialog);
        QPushButton goTo, rename, remove;
        // The callback records each seek instead of moving a playhead, so the clip id and time
        // passed on can be compared.
        MarkerListDialog list{&dialog, table, {&goTo, &rename, &remove}, &f.project, &undo,
                              [&](const QUuid &clipId, Tick time) { seeks.append({clipId, time}); }};
        refreshMarkerTable(list);
        QCOMPARE(table->rowCount(), 2);
        // Refreshing enables the buttons when there are markers and selects the first row, so the
        // handlers have a marker to work on straight away. Sorted by time, row 0 is the clip's
        // marker at 2 s and row 1 the timeline's at 5 s.
        QVERIFY(rename.isEnabled());
        QCOMPARE(table->currentRow(), 0);
        QCOMPARE(table->item(0, 2)->text(), u"00:00:02:00"_s);

        goToSelectedMarker(list);
        QCOMPARE(seeks.size(), 1);
        QCOMPARE(seeks.at(0).first, f.clipId);
        QCOMPARE(seeks.at(0).second, 2 * TicksPerSecond);
        table->selectRow(1);
        goToSelectedMarker(list);
        QVERIFY(seeks.at(1).first.isNull());
        QCOMPARE(seeks.at(1).second, 5 * TicksPerSecond);

        {
            ModalScript script({ModalScript::text(u"  renamed  "_s)});
            renameSelectedMarker(list);
            QCOMPARE(script.titles, QStringList{u"マーカー名を変更"_s});
        }
        // The spaces around the entered text are trimmed before the name is stored. The project's
        // own list holds just the timeline marker, so its index is 0 although the table shows it
        // in row 1.
        QCOMPARE(f.project.markers.at(0).name, u"renamed"_s);
        QCOMPARE(table->item(1, 1)->text(), u"renamed"_s);
        QCOMPARE(undo.count(), 1);
        {
            ModalScript script({ModalScript::text(u"   "_s)}); // refused by the project
            renameSelectedMarker(list);
        }
        // A refused name must not leave an empty step on the undo stack.
        QCOMPARE(undo.count(), 1);

        table->selectRow(0);
        {
            ModalScript script({ModalScript::button(QMessageBox::No)});
            deleteSelectedMarker(list);
        }
        // Answering No leaves both the marker and the undo stack as they were.
        QCOMPARE(f.project.findClip(f.clipId)->clipMarkers.size(), 1);
        QCOMPARE(undo.count(), 1);
        {
            ModalScript script({ModalScript::button(QMessageBox::Yes)});
            deleteSelectedMarker(list);
        }
        QVERIFY(f.project.findClip(f.clipId)->clipMarkers.isEmpty());
        // The handler refreshes the table itself; the test does not call refreshMarkerTable again.
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(undo.count(), 2);
        QCOMPARE(undo.text(1), u"マーカーを削除"_s);
        undo.undo();
        // Undoing the deletion puts the marker back on its clip, not among the timeline markers.
        QCOMPARE(f.project.findClip(f.clipId)->clipMarkers.size(), 1);
    }
};

// The dialogs and tables need a QApplication, which this macro creates when widgets are in use.
QTEST_MAIN(EditingRulesTest)
#include "tst_editingrules.moc"
