// Pointer gestures and keys on the timeline: scrubbing, header toggles,
// selection, moves (in time and across tracks), trims, double-clicks and
// the keyboard commands; one undo step per gesture that restores the
// project exactly.

#include "timelinefixture.h"

#include <QKeyEvent>

using namespace vvs;
using namespace vvs::testing;

// Each slot builds its own TimelineFixture, so no project, undo stack or selection passes from one
// test to the next. Positions are widget pixels: the header column takes the first 140, and after
// it 100 pixels are one second of 1000000 ticks. So x = 300 is 1.6 s, which lies inside a clip
// placed at 1 s with a length of 2 s. Slots ending in _data feed the slot of the same name, which
// runs once for each row.
class TimelinePointerTest : public QObject
{
    Q_OBJECT

private slots:
    void rulerScrubs();
    void headerToggles_data();
    void headerToggles();
    void headerBelowTheRowsDoesNothing();
    void clickWithoutMovingLeavesTheProjectAlone();
    void scrubbingIsNotHeldByThePlayhead_data();
    void scrubbingIsNotHeldByThePlayhead();
    void groupDragIgnoresItsOwnMembers();
    void moveSnapsToClipEdges();
    void moveStopsAtZero();
    void moveTakesTheWholeSelection();
    void controlPressDeselectsButStillDrags();
    void groupIsSelectedAndMovedTogether();
    void lockedTracks();
    void crossTrackMoves();
    void trims_data();
    void trims();
    void pressWithoutReleaseClosesItsStep();
    void doubleClick();
    void keys();
};

void TimelinePointerTest::rulerScrubs()
{
    TimelineFixture f;
    QSignalSpy spy(&f.widget, &TimelineWidget::playheadChanged);
    f.widget.setPlayhead(3 * Second);
    f.press(QPoint(60, 10)); // over the header column
    // x = 60 is left of time zero at 140, so the time is held at zero instead of going negative.
    QCOMPARE(f.widget.playhead(), Tick(0));
    f.move(QPoint(140 + 250, 40)); // keeps scrubbing below the ruler too
    QCOMPARE(f.widget.playhead(), 2500000);
    f.release(QPoint(140 + 250, 40));
    f.move(QPoint(140 + 400, 10)); // released: no more scrubbing
    QCOMPARE(f.widget.playhead(), 2500000);
    // setPlayhead, the press and the first move give one signal each; the release at the same
    // place and the move after it give none.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(f.undo.count(), 0);
}

// An empty flag marks a place in the header that selects the track but toggles nothing.
void TimelinePointerTest::headerToggles_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("flag");
    QTest::newRow("solo") << 48 << "solo";
    QTest::newRow("visible") << 75 << "visible";
    QTest::newRow("muted") << 113 << "muted";
    QTest::newRow("locked") << 135 << "locked";
    QTest::newRow("name") << 20 << "";
    QTest::newRow("last pixels") << 138 << "";
}

void TimelinePointerTest::headerToggles()
{
    QFETCH(int, x);
    QFETCH(QString, flag);
    TimelineFixture f;
    f.project.tracks[1].locked = true; // toggles work on locked tracks too
    // Taken after the lock is set, so undo has to bring back the locked state too.
    const QByteArray before = f.snapshot();
    QSignalSpy tracks(&f.widget, &TimelineWidget::trackSelectionChanged);
    f.press(QPoint(x, AudioRowY));
    f.release(QPoint(x, AudioRowY));
    QCOMPARE(f.widget.selectedTrackId(), f.audioTrack);
    QCOMPARE(tracks.count(), 1);

    const Track &t = f.project.tracks.at(1);
    const bool flipped = !flag.isEmpty();
    QCOMPARE(t.solo, flag == "solo");
    // The track starts out visible and locked, so these two flags are expected to be false just in
    // the row that names them.
    QCOMPARE(t.visible, flag != "visible");
    QCOMPARE(t.muted, flag == "muted");
    QCOMPARE(t.locked, flag != "locked");
    QCOMPARE(f.undo.count(), flipped ? 1 : 0);
    if (flipped) {
        QCOMPARE(f.undo.undoText(), QString::fromUtf8("レイヤー設定"));
        f.undo.undo();
        QCOMPARE(f.snapshot(), before);
    }
}

// x = 50 would hit the solo toggle in a row, but y = 300 is below both rows, so the press neither
// flips nor selects.
void TimelinePointerTest::headerBelowTheRowsDoesNothing()
{
    TimelineFixture f;
    QSignalSpy structure(&f.project, &Project::structureChanged);
    QSignalSpy tracks(&f.widget, &TimelineWidget::trackSelectionChanged);
    f.press(QPoint(50, 300));
    f.release(QPoint(50, 300));
    QCOMPARE(structure.count(), 0);
    QCOMPARE(tracks.count(), 0);
    QCOMPARE(f.undo.count(), 0);
}

// Choosing a clip is no change: nothing is announced, nothing is unsaved.
void TimelinePointerTest::clickWithoutMovingLeavesTheProjectAlone()
{
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    QSignalSpy changed(&f.project, &Project::changed);
    QSignalSpy structure(&f.project, &Project::structureChanged);
    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);
    f.press(QPoint(300, VideoRowY));
    f.move(QPoint(300, VideoRowY));
    f.release(QPoint(300, VideoRowY));
    QCOMPARE(f.undo.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(structure.count(), 0);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.at(0).at(0).toUuid(), a);
    QCOMPARE(f.widget.currentClipId(), a);
    QCOMPARE(f.widget.selectedClipIds(), QList<QUuid>{a});

    // An edge pressed and released in place trims nothing either.
    f.press(QPoint(f.x(3 * Second) - 1, VideoRowY));
    f.release(QPoint(f.x(3 * Second) - 1, VideoRowY));
    QCOMPARE(changed.count(), 0);

    // Empty space clears the selection and the current clip.
    f.press(QPoint(800, VideoRowY));
    f.release(QPoint(800, VideoRowY));
    QVERIFY(f.widget.selectedClipIds().isEmpty());
    QCOMPARE(f.widget.currentClipId(), QUuid());
}

void TimelinePointerTest::scrubbingIsNotHeldByThePlayhead_data()
{
    QTest::addColumn<int>("pixels"); // right of the playhead, at 100 pixels a second
    QTest::newRow("two") << 2;
    QTest::newRow("four") << 4;
    QTest::newRow("seven") << 7;
}

// With snapping on, the ruler moves the playhead by small steps too; clip
// edges still pull it.
void TimelinePointerTest::scrubbingIsNotHeldByThePlayhead()
{
    QFETCH(int, pixels);
    TimelineFixture f;
    f.place(f.videoTrack, 5 * Second, 0, 2 * Second);
    // Guards the setup: with snapping off, the first check below would pass without proving
    // anything.
    QVERIFY(f.widget.snappingEnabled());
    f.widget.setPlayhead(2 * Second);
    f.press(QPoint(f.x(2 * Second) + pixels, 10));
    // Two pixels give 2.02 s, which is 60.6 frames at 30 fps and rounds to frame 61, about 2.033
    // s; a playhead held by its own position would still show 2 s.
    QCOMPARE(f.widget.playhead(), TimelineWidgetTestAccess::snapToFrame(2 * Second + pixels * Pixel, 30.0));
    f.move(QPoint(f.x(5 * Second) + 5, 10));
    // The pointer is at 5.05 s, or 151.5 frames; rounding to frames alone could not give 5 s, so
    // the clip's start edge pulled the playhead.
    QCOMPARE(f.widget.playhead(), 5 * Second);
    f.release(QPoint(f.x(5 * Second) + 5, 10));
}

// Clips dragged together are no snap points for each other: the group
// lands where the pointer says, in small steps as in one jump.
void TimelinePointerTest::groupDragIgnoresItsOwnMembers()
{
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid b = f.place(f.audioTrack, 1 * Second, 0, 1 * Second);
    f.press(QPoint(300, VideoRowY));
    f.release(QPoint(300, VideoRowY));
    f.press(QPoint(f.x(1500000), AudioRowY), Qt::ControlModifier);
    f.release(QPoint(f.x(1500000), AudioRowY));
    const QList<QUuid> selected = f.widget.selectedClipIds();
    // Compared as sets because the order of the selection does not matter here; the outer
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(QSet<QUuid>(selected.cbegin(), selected.cend()), (QSet<QUuid>{a, b}));

    f.press(QPoint(300, VideoRowY));
    // Steps of 3 pixels are 0.03 s, less than one frame at 30 fps, so a group that snapped to
    // itself would stick at the start.
    for (int x = 303; x <= 300 + 532; x += 3)
        f.move(QPoint(x, VideoRowY));
    f.move(QPoint(300 + 532, VideoRowY));
    f.release(QPoint(300 + 532, VideoRowY));
    // 1 s plus 5.32 s is 6.32 s, or 189.6 frames, which rounds to frame 190, about 6.333 s.
    const Tick expected = TimelineWidgetTestAccess::snapToFrame(1 * Second + 532 * Pixel, 30.0);
    QCOMPARE(f.clip(a).timelineStart, expected);
    QCOMPARE(f.clip(b).timelineStart, expected);
}

// Drags the same clip twice: once with snapping, followed by undo and redo, then with snapping off
// from where the redo left the clip.
void TimelinePointerTest::moveSnapsToClipEdges()
{
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid b = f.place(f.videoTrack, 5 * Second, 0, 2 * Second);
    const QByteArray before = f.snapshot();
    QSignalSpy structure(&f.project, &Project::structureChanged);

    // 5.96 s right: the start lands a frame before B's end and snaps to it.
    f.press(QPoint(300, VideoRowY));
    f.move(QPoint(300 + 596, VideoRowY));
    QCOMPARE(f.clip(a).timelineStart, 7 * Second);
    QCOMPARE(structure.count(), 0); // nothing announced while dragging
    f.release(QPoint(300 + 596, VideoRowY));
    QCOMPARE(structure.count(), 1);
    QCOMPARE(f.clip(b).timelineStart, 5 * Second);
    QCOMPARE(f.undo.count(), 1);
    QCOMPARE(f.undo.undoText(), QString::fromUtf8("クリップを移動"));
    const QByteArray after = f.snapshot();
    f.undo.undo();
    QCOMPARE(f.snapshot(), before);
    f.undo.redo();
    QCOMPARE(f.snapshot(), after);

    // Without snapping the start is only rounded to frames.
    f.widget.setSnappingEnabled(false);
    const int x = f.x(7 * Second) + 50;
    f.drag(QPoint(x, VideoRowY), QPoint(x - 596, VideoRowY));
    // 7 s less 5.96 s is 1.04 s, or 31.2 frames; frame 31 is at 1033333 ticks, so the clip has
    // moved by 5966667 instead of 5960000.
    QCOMPARE(f.clip(a).timelineStart, 7 * Second - 5966667);
}

// The limit belongs to the group, not to the clip under the pointer: the earliest selected clip
// stops at zero and the other keeps its distance to it.
void TimelinePointerTest::moveStopsAtZero()
{
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid b = f.place(f.audioTrack, 3 * Second, 0, 2 * Second);
    f.widget.selectAll();
    f.press(QPoint(f.x(3 * Second) + 50, AudioRowY)); // b is the reference, a the earliest
    // 500 pixels ask for 5 s to the left, but the first clip has just 1 s of room, so both move by
    // 1 s: from 1 s to 0 and from 3 s to 2 s.
    f.move(QPoint(f.x(3 * Second) + 50 - 500, AudioRowY));
    QCOMPARE(f.clip(a).timelineStart, Tick(0));
    QCOMPARE(f.clip(b).timelineStart, 2 * Second);
    f.release(QPoint(0, AudioRowY));
    QCOMPARE(f.undo.count(), 1);
}

void TimelinePointerTest::moveTakesTheWholeSelection()
{
    TimelineFixture f;
    f.widget.setSnappingEnabled(false);
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid b = f.place(f.audioTrack, 4 * Second, 0, 2 * Second);
    const QUuid c = f.place(f.audioTrack, 8 * Second, 0, 1 * Second);
    f.press(QPoint(300, VideoRowY));
    f.release(QPoint(300, VideoRowY));
    f.press(QPoint(f.x(5 * Second), AudioRowY), Qt::ControlModifier);
    f.release(QPoint(f.x(5 * Second), AudioRowY));
    QCOMPARE(f.widget.selectedClipIds().size(), 2);

    // Pressing a clip that is already selected, without Control, keeps the selection; if it were
    // reduced to that clip, the second one would stay behind.
    f.drag(QPoint(300, VideoRowY), QPoint(400, VideoRowY));
    QCOMPARE(f.clip(a).timelineStart, 2 * Second);
    QCOMPARE(f.clip(b).timelineStart, 5 * Second);
    QCOMPARE(f.clip(c).timelineStart, 8 * Second);
    QCOMPARE(f.undo.count(), 1);
}

// A Control press on a selected clip takes it out of the selection yet makes it the current clip,
// and the drag that follows moves what is still selected, not the clip under the pointer.
void TimelinePointerTest::controlPressDeselectsButStillDrags()
{
    TimelineFixture f;
    f.widget.setSnappingEnabled(false);
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid b = f.place(f.audioTrack, 4 * Second, 0, 2 * Second);
    f.widget.selectAll();
    f.press(QPoint(300, VideoRowY), Qt::ControlModifier);
    QCOMPARE(f.widget.selectedClipIds(), QList<QUuid>{b});
    QCOMPARE(f.widget.currentClipId(), a);
    f.move(QPoint(200, VideoRowY));
    f.release(QPoint(200, VideoRowY));
    QCOMPARE(f.clip(a).timelineStart, 1 * Second);
    QCOMPARE(f.clip(b).timelineStart, 3 * Second);
}

// Pressing one member is enough: no selection is made beforehand, and the shared groupId brings in
// the other clip.
void TimelinePointerTest::groupIsSelectedAndMovedTogether()
{
    TimelineFixture f;
    f.widget.setSnappingEnabled(false);
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid b = f.place(f.audioTrack, 1 * Second, 0, 2 * Second);
    const QUuid other = f.place(f.audioTrack, 6 * Second, 0, 1 * Second);
    const QUuid group = QUuid::createUuid();
    f.clip(a).groupId = group;
    f.clip(b).groupId = group;
    f.drag(QPoint(300, VideoRowY), QPoint(350, VideoRowY));
    const QList<QUuid> selected = f.widget.selectedClipIds();
    QCOMPARE(QSet<QUuid>(selected.cbegin(), selected.cend()), (QSet<QUuid>{a, b}));
    QCOMPARE(f.clip(a).timelineStart, 1500000);
    QCOMPARE(f.clip(b).timelineStart, 1500000);
    QCOMPARE(f.clip(other).timelineStart, 6 * Second);
}

void TimelinePointerTest::lockedTracks()
{
    TimelineFixture f;
    f.widget.setSnappingEnabled(false);
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid locked = f.place(f.audioTrack, 1 * Second, 0, 2 * Second);
    f.project.track(f.audioTrack)->locked = true;

    // A clip of a locked track is selected but neither moved nor trimmed.
    f.drag(QPoint(300, AudioRowY), QPoint(500, AudioRowY));
    QCOMPARE(f.widget.currentClipId(), locked);
    QCOMPARE(f.clip(locked).timelineStart, 1 * Second);
    // One pixel inside the start edge is the trim zone, so this gesture would raise sourceIn if
    // the track were not locked.
    f.drag(QPoint(f.x(1 * Second) + 1, AudioRowY), QPoint(f.x(2 * Second), AudioRowY));
    QCOMPARE(f.clip(locked).sourceIn, Tick(0));
    QCOMPARE(f.undo.count(), 0);

    // Reached by Control, it stays behind while the others move.
    f.press(QPoint(300, VideoRowY), Qt::ControlModifier);
    f.release(QPoint(300, VideoRowY));
    // The locked clip is still selected from the drags above, so Control makes it two.
    QCOMPARE(f.widget.selectedClipIds().size(), 2);
    f.drag(QPoint(300, VideoRowY), QPoint(400, VideoRowY));
    QCOMPARE(f.clip(a).timelineStart, 2 * Second);
    QCOMPARE(f.clip(locked).timelineStart, 1 * Second);
}

// The selection changes rows as a whole: one clip that cannot go to its new row keeps the other on
// its own. x stays at 300 throughout, so only rows are in play.
void TimelinePointerTest::crossTrackMoves()
{
    // Rows: video, audio, audio 2.
    TimelineFixture f;
    f.widget.setSnappingEnabled(false);
    const QUuid audio2 = f.project.addTrack(TrackKind::Audio);
    const QUuid v = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid s = f.place(f.audioTrack, 1 * Second, 0, 2 * Second);
    const int audio2Y = AudioRowY + 58;

    // Video and audio one row down: the video clip cannot go onto an audio
    // track, so neither moves.
    f.widget.selectAll();
    f.drag(QPoint(300, VideoRowY), QPoint(300, AudioRowY));
    QCOMPARE(f.project.tracks.at(0).clips.size(), 1);
    // The audio clip could have gone to the second audio track, so its staying put shows that the
    // video clip held it back.
    QCOMPARE(f.project.tracks.at(1).clips.size(), 1);

    // The audio clip alone goes; back up in the same gesture it returns.
    f.widget.selectClip(s);
    f.press(QPoint(300, AudioRowY));
    f.move(QPoint(300, audio2Y));
    QCOMPARE(f.project.track(audio2)->clips.size(), 1);
    f.move(QPoint(300, AudioRowY));
    QCOMPARE(f.project.track(f.audioTrack)->clips.size(), 1);
    f.move(QPoint(300, audio2Y));
    f.release(QPoint(300, audio2Y));
    QCOMPARE(f.project.track(audio2)->clips.first().id, s);
    // The refused drag left no step, and the way down, up and down again counts as one.
    QCOMPARE(f.undo.count(), 1);

    // A locked target refuses the step; so does a row past the last.
    f.project.track(f.audioTrack)->locked = true;
    f.drag(QPoint(300, audio2Y), QPoint(300, AudioRowY));
    QCOMPARE(f.project.track(audio2)->clips.size(), 1);
    f.drag(QPoint(300, audio2Y), QPoint(300, audio2Y + 58));
    QCOMPARE(f.project.track(audio2)->clips.size(), 1);
    QCOMPARE(f.project.track(f.videoTrack)->clips.first().id, v);
}

// Each row gives a clip, an edge and a distance, with the times expected afterwards. Three limits
// shape them: the start cannot go below zero on the timeline, the source range of the video cannot
// leave its 10 s, and at least one frame must remain.
void TimelinePointerTest::trims_data()
{
    QTest::addColumn<bool>("startEdge");
    QTest::addColumn<bool>("still");
    QTest::addColumn<bool>("image");
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<double>("fps");
    QTest::addColumn<QList<Tick>>("clip");     // start, in, out, freeze length
    QTest::addColumn<int>("dx");               // pixels; 10 px = 3 frames
    QTest::addColumn<QList<Tick>>("expected"); // start, in, out, freeze length

    using L = QList<Tick>;
    const Tick S = Second;
    const Tick F = 3 * S; // default freeze length of the rows below
    // Start edge of media.
    QTest::newRow("start right") << true << false << false << 1.0 << false << 30.0 << L{S, 0, 4 * S, F} << 100
                                 << L{2 * S, S, 4 * S, F};
    // There is source left before 5 s, but the clip already begins at zero on the timeline, so
    // nothing changes.
    QTest::newRow("start left at zero") << true << false << false << 1.0 << false << 30.0 << L{0, 5 * S, 8 * S, F}
                                        << -100 << L{0, 5 * S, 8 * S, F};
    // 2 s to the left are asked for, but the source has 1 s before the clip: the start goes from 3
    // s to 2 s and sourceIn from 1 s to 0.
    QTest::newRow("start left to source zero") << true << false << false << 1.0 << false << 30.0
                                               << L{3 * S, S, 4 * S, F} << -200 << L{2 * S, 0, 4 * S, F};
    // The clip ends at 3 s on the timeline and the end stays there, so the start stops one frame
    // earlier and sourceIn one frame before sourceOut.
    QTest::newRow("start past the end keeps a frame") << true << false << false << 1.0 << false << 30.0
                                                      << L{S, 0, 2 * S, F} << 500
                                                      << L{S + 2 * S - Frame, 2 * S - Frame, 2 * S, F};
    // 50 pixels are 0.5 s on the timeline; at double speed they use up 1 s of source, so sourceIn
    // moves twice as far as the start.
    QTest::newRow("start sped up") << true << false << false << 2.0 << false << 30.0 << L{S, 0, 4 * S, F} << 50
                                   << L{1500000, S, 4 * S, F};
    // With a frame rate of 0 there is no frame length to keep, so the shortest clip is one tick.
    QTest::newRow("start without frame rate keeps a tick") << true << false << false << 1.0 << false << 0.0
                                                           << L{S, 0, 2 * S, F} << 500
                                                           << L{3 * S - 1, 2 * S - 1, 2 * S, F};
    // A reversed clip starts with its source end.
    QTest::newRow("start reversed") << true << false << false << 1.0 << true << 30.0 << L{S, S, 5 * S, F} << 100
                                    << L{2 * S, S, 4 * S, F};
    // Played backwards, the clip begins with sourceOut; it can grow by 1 s from 9 s to the asset's
    // end at 10 s, so the start moves 1 s of the 2 s asked.
    QTest::newRow("start reversed to asset end") << true << false << false << 1.0 << true << 30.0
                                                 << L{3 * S, S, 9 * S, F} << -200 << L{2 * S, S, 10 * S, F};
    QTest::newRow("start reversed keeps a frame") << true << false << false << 1.0 << true << 30.0
                                                  << L{S, S, 3 * S, F} << 500 << L{3 * S - Frame, S, S + Frame, F};
    // End edge of media.
    QTest::newRow("end right to asset end") << false << false << false << 1.0 << false << 30.0 << L{0, 0, 8 * S, F}
                                            << 500 << L{0, 0, 10 * S, F};
    // An image has no source length to run out of, so sourceOut passes 10 s: 5 s and 1000 pixels,
    // or 10 s, give 15 s.
    QTest::newRow("end of an image stretches") << false << false << true << 1.0 << false << 30.0
                                               << L{0, 0, 5 * S, F} << 1000 << L{0, 0, 15 * S, F};
    QTest::newRow("end left keeps a frame") << false << false << false << 1.0 << false << 30.0 << L{0, S, 3 * S, F}
                                            << -500 << L{0, S, S + Frame, F};
    // 1 s more on the timeline needs 0.5 s more source at half speed: sourceOut goes from 2 s to
    // 2.5 s.
    QTest::newRow("end slowed down") << false << false << false << 0.5 << false << 30.0 << L{0, 0, 2 * S, F} << 100
                                     << L{0, 0, 2500000, F};
    // The end of a reversed clip shows sourceIn, so making the clip longer lowers sourceIn from 2
    // s to 1 s.
    QTest::newRow("end reversed right") << false << false << false << 1.0 << true << 30.0 << L{0, 2 * S, 6 * S, F}
                                        << 100 << L{0, S, 6 * S, F};
    QTest::newRow("end reversed left") << false << false << false << 1.0 << true << 30.0 << L{0, 2 * S, 6 * S, F}
                                       << -100 << L{0, 3 * S, 6 * S, F};
    QTest::newRow("end reversed to source zero") << false << false << false << 1.0 << true << 30.0
                                                 << L{0, S, 6 * S, F} << 300 << L{0, 0, 6 * S, F};
    // Stills change their length; the end stays put when the start moves.
    QTest::newRow("still start right") << true << true << false << 1.0 << false << 30.0 << L{2 * S, 0, S, F} << 100
                                       << L{3 * S, 0, S, 2 * S};
    QTest::newRow("still start keeps a frame") << true << true << false << 1.0 << false << 30.0
                                               << L{2 * S, 0, S, F} << 500 << L{5 * S - Frame, 0, S, Frame};
    // The start has only 2 s of room, so freezeDuration grows from 3 s to 5 s, not 6 s; sourceIn
    // and sourceOut stay as they are.
    QTest::newRow("still start left to zero") << true << true << false << 1.0 << false << 30.0 << L{2 * S, 0, S, F}
                                              << -300 << L{0, 0, S, 5 * S};
    QTest::newRow("still end left keeps a frame") << false << true << false << 1.0 << false << 30.0
                                                  << L{2 * S, 0, S, F} << -500 << L{2 * S, 0, S, Frame};
    QTest::newRow("still end right") << false << true << false << 1.0 << false << 30.0 << L{2 * S, 0, S, F} << 100
                                     << L{2 * S, 0, S, 4 * S};
}

void TimelinePointerTest::trims()
{
    QFETCH(bool, startEdge);
    QFETCH(bool, still);
    QFETCH(bool, image);
    QFETCH(double, speed);
    QFETCH(bool, reverse);
    QFETCH(double, fps);
    QFETCH(QList<Tick>, clip);
    QFETCH(int, dx);
    QFETCH(QList<Tick>, expected);

    TimelineFixture f;
    f.project.frameRate = fps;
    const QUuid id = f.place(f.videoTrack, clip[0], clip[1], clip[2], image ? f.image : f.video);
    Clip &c = f.clip(id);
    // Set after placing, as place() is given only the start, the source range and the asset; the
    // snapshot follows, so undo has to keep these settings.
    c.speed = speed;
    c.reverse = reverse;
    c.freezeFrame = still;
    c.freezeDuration = clip[3];
    const QByteArray before = f.snapshot();

    const QRect r = TimelineWidgetTestAccess::clipRect(f.widget, 0, c);
    const QPoint from(startEdge ? r.left() + 2 : r.right() - 2, VideoRowY);
    // Makes sure that the press lands in the trim zone; elsewhere on the clip the drag would be a
    // move and the row would test the wrong gesture.
    QCOMPARE(TimelineWidgetTestAccess::hitTest(f.widget, from).zone,
             startEdge ? TimelineDragMode::TrimStart : TimelineDragMode::TrimEnd);
    f.drag(from, from + QPoint(dx, 0));

    const Clip &after = f.clip(id);
    QCOMPARE(after.timelineStart, expected[0]);
    QCOMPARE(after.sourceIn, expected[1]);
    QCOMPARE(after.sourceOut, expected[2]);
    QCOMPARE(after.freezeDuration, expected[3]);
    // A row where the limits allow no change, such as the start already at zero, must leave the
    // undo stack empty.
    if (f.snapshot() != before) {
        QCOMPARE(f.undo.count(), 1);
        QCOMPARE(f.undo.undoText(), QString::fromUtf8("クリップをトリミング"));
        f.undo.undo();
        QCOMPARE(f.snapshot(), before);
    } else {
        QCOMPARE(f.undo.count(), 0);
    }
}

// A second press has to end the gesture before it, or both moves would share one undo step.
void TimelinePointerTest::pressWithoutReleaseClosesItsStep()
{
    TimelineFixture f;
    f.widget.setSnappingEnabled(false);
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid b = f.place(f.audioTrack, 5 * Second, 0, 2 * Second);
    f.press(QPoint(300, VideoRowY));
    f.move(QPoint(400, VideoRowY)); // the release never arrives
    f.press(QPoint(f.x(6 * Second), AudioRowY));
    QCOMPARE(f.undo.count(), 1);
    f.move(QPoint(f.x(6 * Second) + 100, AudioRowY));
    f.release(QPoint(f.x(6 * Second) + 100, AudioRowY));
    QCOMPARE(f.undo.count(), 2);
    QCOMPARE(f.clip(a).timelineStart, 2 * Second);
    QCOMPARE(f.clip(b).timelineStart, 6 * Second);
}

// The events come in the order Qt sends them: press, release, then a double-click event in place
// of the second press, and another release.
void TimelinePointerTest::doubleClick()
{
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    QSignalSpy spy(&f.widget, &TimelineWidget::clipDoubleClicked);
    f.press(QPoint(300, VideoRowY));
    f.release(QPoint(300, VideoRowY));
    f.doubleClick(QPoint(300, VideoRowY));
    f.release(QPoint(300, VideoRowY));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUuid(), a);
    QCOMPARE(f.undo.count(), 0);

    // On an edge it is a press like any other: no signal.
    f.doubleClick(QPoint(241, VideoRowY));
    f.release(QPoint(241, VideoRowY));
    QCOMPARE(spy.count(), 1);

    // On a header toggle the second click flips it back.
    f.press(QPoint(50, VideoRowY));
    f.release(QPoint(50, VideoRowY));
    f.doubleClick(QPoint(50, VideoRowY));
    f.release(QPoint(50, VideoRowY));
    QCOMPARE(f.project.tracks.at(0).solo, false);
    // Both clicks flip solo, to true and back to false, and each has its own undo step, although
    // the flag ends as it began.
    QCOMPARE(f.undo.count(), 2);
}

void TimelinePointerTest::keys()
{
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    f.place(f.audioTrack, 1 * Second, 0, 2 * Second);
    QTest::keyClick(&f.widget, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.widget.selectedClipIds().size(), 2);

    f.widget.selectClip(a);
    QTest::keyClick(&f.widget, Qt::Key_C, Qt::ControlModifier);
    f.widget.setPlayhead(5 * Second);
    QTest::keyClick(&f.widget, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.project.tracks.at(0).clips.size(), 2);
    QCOMPARE(f.project.tracks.at(0).clips.last().timelineStart, 5 * Second);

    // Backspace is no delete key here: both clips stay, and the Shift+Delete after it takes one
    // away.
    QTest::keyClick(&f.widget, Qt::Key_Backspace);
    QCOMPARE(f.project.tracks.at(0).clips.size(), 2);
    QTest::keyClick(&f.widget, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(f.project.tracks.at(0).clips.size(), 1);
    // Paste and deletion make the two steps; selecting, copying, placing the playhead and
    // Backspace make none.
    QCOMPARE(f.undo.count(), 2);
}

// The class is declared in a .cpp file, so the moc output has to be included below for the program
// to link.
QTEST_MAIN(TimelinePointerTest)
#include "tst_timelinepointer.moc"
