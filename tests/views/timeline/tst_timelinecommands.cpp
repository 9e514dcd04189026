// Clipboard, duplicate, delete with ripple, groups and selection commands
// of the timeline.

#include "timelinefixture.h"

using namespace vvs;
using namespace vvs::testing;

namespace {

// Drops the order, so a test can compare which clips are selected without fixing the sequence in
// which the widget lists them.
QSet<QUuid> asSet(const QList<QUuid> &ids)
{
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. Every test builds a fresh TimelineFixture, so no clipboard,
// selection or undo step carries over from one test or row to the next.
class TimelineCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyCopyEmptiesTheClipboard();
    void pasteGivesEachSourceTrackItsOwn();
    void pastedGroupsGetNewIds();
    void duplicate_data();
    void duplicate();
    void rippleDelete_data();
    void rippleDelete();
    void rippleDeleteKeepsGroupsTogether_data();
    void rippleDeleteKeepsGroupsTogether();
    void deleteWithNothingSelected();
    void groupAndUngroup();
    void selectAllAndSelectClip();
    void selectInOutRange();
};

// Fills the clipboard with a real copy first and then copies with nothing selected. If the second
// copy left the clipboard alone, the paste would add clip a again and the counts below would
// change.
void TimelineCommandsTest::emptyCopyEmptiesTheClipboard()
{
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, Second, 0, Second);
    f.widget.selectClip(a);
    f.widget.copySelection();
    // A null id clears the selection, which is what makes the next copy an empty one.
    f.widget.selectClip(QUuid());
    f.widget.copySelection();
    // The spies start after the selection calls, so they count only what paste() emits.
    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);
    QSignalSpy structure(&f.project, &Project::structureChanged);
    f.widget.paste();
    // Placing a clip through the fixture pushes no undo step either, so a count of zero holds for
    // the whole test.
    QCOMPARE(f.undo.count(), 0);
    QCOMPARE(selection.count(), 0);
    QCOMPARE(structure.count(), 0);
    QCOMPARE(f.project.tracks.at(0).clips.size(), 1);
}

// The earliest copied clip lands on the playhead and the others keep their distance to it. Here
// the shift is 10 s - 2 s = 8 s: a goes from 2 s to 10 s, b from 3 s to 11 s and c from 5 s to 13
// s. Clips from one source track stay together on one target track.
void TimelineCommandsTest::pasteGivesEachSourceTrackItsOwn()
{
    TimelineFixture f;
    const QUuid video2 = f.project.addTrack(TrackKind::Video); // rows: video, video 2, audio
    const QUuid a = f.place(f.videoTrack, 2 * Second, 0, Second);
    const QUuid b = f.place(video2, 3 * Second, 0, Second);
    const QUuid c = f.place(f.videoTrack, 5 * Second, 0, Second);
    f.clip(c).speed = 2.0;
    f.widget.selectAll();
    f.widget.copySelection();

    // Locked only after the copy, so b is in the clipboard but its source track cannot take the
    // paste. That forces a new track for it. The snapshot comes after the lock because undo is
    // expected to bring back the locked state, not an unlocked one.
    f.project.track(video2)->locked = true;
    f.widget.setPlayhead(10 * Second);
    const QByteArray before = f.snapshot();
    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);
    f.widget.paste();

    QCOMPARE(f.undo.count(), 1);
    QCOMPARE(f.undo.undoText(), QString::fromUtf8("貼り付け"));
    // Three tracks plus the one made for b. It sits at index 2, after both video tracks and before
    // the audio track.
    QCOMPARE(f.project.tracks.size(), 4);
    // These references point into the project's lists, so they are taken after the paste has added
    // its track and are not used again after the undo below.
    const Track &first = f.project.tracks.at(0);
    const Track &added = f.project.tracks.at(2);
    QCOMPARE(added.kind, TrackKind::Video);
    QVERIFY(!added.name.isEmpty());
    QCOMPARE(first.clips.size(), 4);
    // Indexes 0 and 1 are the originals a and c; the copies follow them in the list.
    QCOMPARE(first.clips.at(2).timelineStart, 10 * Second);
    QCOMPARE(first.clips.at(3).timelineStart, 13 * Second);
    QCOMPARE(first.clips.at(3).speed, 2.0); // every other field as copied
    QCOMPARE(added.clips.size(), 1);
    QCOMPARE(added.clips.at(0).timelineStart, 11 * Second);
    QVERIFY(added.clips.at(0).id != b);
    QVERIFY(first.clips.at(2).id != a);

    // Exactly the three copies are selected afterwards and none of the originals, and one signal
    // announces all of it.
    const QSet<QUuid> pasted{first.clips.at(2).id, first.clips.at(3).id, added.clips.at(0).id};
    QCOMPARE(asSet(f.widget.selectedClipIds()), pasted);
    QVERIFY(pasted.contains(f.widget.currentClipId()));
    QCOMPARE(selection.count(), 1);

    // A single undo takes back the clips and the added track together.
    f.undo.undo();
    QCOMPARE(f.snapshot(), before);
}

// Pastes the same clipboard twice. Partners must share a group id within one paste, yet each paste
// needs an id of its own, or clips from separate pastes would act as one group.
void TimelineCommandsTest::pastedGroupsGetNewIds()
{
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, 0, 0, Second);
    const QUuid b = f.place(f.audioTrack, 0, 0, Second);
    const QUuid group = QUuid::createUuid();
    f.clip(a).groupId = group;
    f.clip(b).groupId = group;
    f.widget.selectAll();
    f.widget.copySelection();
    f.widget.setPlayhead(5 * Second);
    f.widget.paste();
    f.widget.setPlayhead(10 * Second);
    f.widget.paste();

    QCOMPARE(f.project.tracks.size(), 2); // both pastes land on the same tracks
    const QList<Clip> &video = f.project.tracks.at(0).clips;
    const QList<Clip> &audio = f.project.tracks.at(1).clips;
    QCOMPARE(video.size(), 3);
    QCOMPARE(audio.size(), 3);
    // Index 0 is the original, 1 the paste at 5 s and 2 the paste at 10 s, on both tracks.
    QCOMPARE(video.at(1).groupId, audio.at(1).groupId);
    QCOMPARE(video.at(2).groupId, audio.at(2).groupId);
    // A set drops duplicates, so three entries prove that the original id and the two pasted ones
    // all differ.
    const QSet<QUuid> groups{group, video.at(1).groupId, video.at(2).groupId};
    QCOMPARE(groups.size(), 3);
    // A null group id means ungrouped. Without this check, a paste that lost its group could still
    // pass the comparisons above.
    QVERIFY(!groups.contains(QUuid()));
}

// The selection runs from 1 s to 6 s. The copies start at its end or at the playhead, whichever is
// later: playhead 2 s gives 6 s, playhead 8 s gives 8 s. An occupied place pushes the whole set
// further right.
void TimelineCommandsTest::duplicate_data()
{
    QTest::addColumn<Tick>("playhead");
    QTest::addColumn<Tick>("blockerStart"); // a 1 s clip on the video track; -1 = none
    QTest::addColumn<Tick>("copyStart");
    QTest::newRow("playhead before the end") << 2 * Second << Tick(-1) << 6 * Second;
    QTest::newRow("playhead after the end") << 8 * Second << Tick(-1) << 8 * Second;
    // The copy of the video clip (2 s) would cover the blocker: it goes
    // after it, and the sound comes along at its distance.
    QTest::newRow("a clip in the way") << 2 * Second << 7 * Second << 8 * Second;
    // The video copy fills 6 s to 8 s and the blocker begins at 8 s. Clips that only touch do not
    // overlap, so nothing is pushed.
    QTest::newRow("a clip right after the place") << 2 * Second << 8 * Second << 6 * Second;
}

void TimelineCommandsTest::duplicate()
{
    QFETCH(Tick, playhead);
    QFETCH(Tick, blockerStart);
    QFETCH(Tick, copyStart);
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const QUuid b = f.place(f.audioTrack, 3 * Second, 0, 3 * Second); // ends at 6 s
    // Selecting before the blocker is placed keeps the blocker out of the duplicated set.
    f.widget.selectAll();
    if (blockerStart >= 0)
        f.place(f.videoTrack, blockerStart, 0, Second);
    f.widget.setPlayhead(playhead);
    QSignalSpy spy(&f.widget, &TimelineWidget::playheadChanged);
    f.widget.duplicateSelection();
    // The playhead jumps to the start of the copies and is announced once, even in the row where
    // it already stood at 8 s.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(f.widget.playhead(), copyStart);
    // last() finds the copy because new clips go to the end of the list, which is not sorted by
    // time: in the final row the copy at 6 s comes after the blocker at 8 s.
    QCOMPARE(f.project.tracks.at(0).clips.last().timelineStart, copyStart);
    // The sound began 2 s after the video (3 s against 1 s), and the copies keep that offset even
    // when a blocker moves them.
    QCOMPARE(f.project.tracks.at(1).clips.last().timelineStart, copyStart + 2 * Second);
    QCOMPARE(f.undo.count(), 1);
    QVERIFY(!f.widget.selectedClipIds().contains(a));
    QVERIFY(!f.widget.selectedClipIds().contains(b));
}

// Ripple closes only the time the deleted clips took up, not the gaps around them. 2 s and 1 s are
// removed before the later clip, so it moves from 8 s to 5 s. Without ripple it stays at 8 s.
void TimelineCommandsTest::rippleDelete_data()
{
    QTest::addColumn<bool>("ripple");
    QTest::addColumn<bool>("lockedSelected");
    QTest::addColumn<Tick>("laterStart");
    QTest::newRow("ripple") << true << false << 5 * Second;
    QTest::newRow("no ripple") << false << false << 8 * Second;
    QTest::newRow("ripple with a locked clip selected") << true << true << 5 * Second;
}

void TimelineCommandsTest::rippleDelete()
{
    QFETCH(bool, ripple);
    QFETCH(bool, lockedSelected);
    QFETCH(Tick, laterStart);
    TimelineFixture f;
    const QUuid first = f.place(f.videoTrack, 0, 0, 2 * Second);
    const QUuid second = f.place(f.videoTrack, 5 * Second, 0, 1 * Second);
    const QUuid later = f.place(f.videoTrack, 8 * Second, 0, 1 * Second);
    // Starts at the same time as the later clip but on the audio track. It must stay at 8 s, which
    // shows that ripple shifts only the track where clips were removed.
    const QUuid otherTrack = f.place(f.audioTrack, 8 * Second, 0, 1 * Second);
    const QUuid lockedClip = f.place(f.audioTrack, 0, 0, 1 * Second);
    f.project.track(f.audioTrack)->locked = lockedSelected;
    f.widget.setRippleDelete(ripple);
    f.widget.selectClip(first);
    // A control click adds to the selection. The 50 px offset hits the middle of a clip 100 px
    // wide, well away from the trim zones at its edges.
    f.press(QPoint(f.x(5 * Second) + 50, VideoRowY), Qt::ControlModifier);
    f.release(QPoint(f.x(5 * Second) + 50, VideoRowY));
    if (lockedSelected) {
        // A clip on a locked track can still be selected by clicking, which is how it gets into
        // the delete.
        f.press(QPoint(f.x(0) + 50, AudioRowY), Qt::ControlModifier);
        f.release(QPoint(f.x(0) + 50, AudioRowY));
    }
    QCOMPARE(f.widget.selectedClipIds().size(), lockedSelected ? 3 : 2);
    const QByteArray before = f.snapshot();
    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);
    f.widget.deleteSelection();

    QVERIFY(!f.project.findClip(first));
    QVERIFY(!f.project.findClip(second));
    QCOMPARE(f.clip(later).timelineStart, laterStart);
    QCOMPARE(f.clip(otherTrack).timelineStart, 8 * Second);
    // The locked clip survives even when it is selected. It is skipped, and the unlocked clips are
    // still deleted and rippled.
    QCOMPARE(f.clip(lockedClip).timelineStart, Tick(0));
    // The selection ends up empty in every row, although the locked clip that was part of it still
    // exists.
    QVERIFY(f.widget.selectedClipIds().isEmpty());
    QCOMPARE(f.widget.currentClipId(), QUuid());
    QCOMPARE(selection.count(), 1);
    QCOMPARE(f.undo.count(), 1);
    QCOMPARE(f.undo.undoText(), QString::fromUtf8("クリップを削除"));
    f.undo.undo();
    QCOMPARE(f.snapshot(), before);
}

// An 8 s clip deleted with ripple on the video track; the clip after it is
// grouped with one on the sound track, which moves with it or, when it
// cannot, stops the whole delete.
void TimelineCommandsTest::rippleDeleteKeepsGroupsTogether_data()
{
    QTest::addColumn<Tick>("partnerStart");
    QTest::addColumn<bool>("partnerLocked");
    QTest::addColumn<Tick>("obstacleStart"); // a clip of 2 s on the sound track; -1 = none
    QTest::addColumn<bool>("refused");
    // The grouped clip moves 8 s left, from 10 s to 2 s, and its partner moves by the same amount,
    // from 12 s to 4 s.
    QTest::newRow("partner follows") << 12 * Second << false << Tick(-1) << false;
    // The obstacle covers 2 s to 4 s and the partner would land on 4 s to 6 s. They touch without
    // overlapping, so the move is allowed.
    QTest::newRow("partner onto free space next to a clip") << 12 * Second << false << 2 * Second << false;
    QTest::newRow("partner on a locked track") << 12 * Second << true << Tick(-1) << true;
    // The obstacle covers 5 s to 7 s, so the partner's new place from 4 s to 6 s would overlap it
    // by one second.
    QTest::newRow("partner would cover a clip") << 12 * Second << false << 5 * Second << true;
    // 4 s - 8 s would be -4 s, and a clip cannot start before zero.
    QTest::newRow("partner would start before 0") << 4 * Second << false << Tick(-1) << true;
}

// The delete is all or nothing. Either the clip goes and both group members shift by 8 s in one
// undo step, or the project stays exactly as it was.
void TimelineCommandsTest::rippleDeleteKeepsGroupsTogether()
{
    QFETCH(Tick, partnerStart);
    QFETCH(bool, partnerLocked);
    QFETCH(Tick, obstacleStart);
    QFETCH(bool, refused);
    TimelineFixture f;
    const QUuid removed = f.place(f.videoTrack, 0, 0, 8 * Second);
    const QUuid grouped = f.place(f.videoTrack, 10 * Second, 0, 2 * Second);
    const QUuid partner = f.place(f.audioTrack, partnerStart, 0, 2 * Second);
    if (obstacleStart >= 0)
        f.place(f.audioTrack, obstacleStart, 0, 2 * Second);
    const QUuid group = QUuid::createUuid();
    f.clip(grouped).groupId = group;
    f.clip(partner).groupId = group;
    f.project.track(f.audioTrack)->locked = partnerLocked;
    f.widget.setRippleDelete(true);
    f.widget.selectClip(removed);
    const QByteArray before = f.snapshot();
    QSignalSpy refusals(&f.widget, &TimelineWidget::editRefused);
    f.widget.deleteSelection();

    if (refused) {
        // Comparing whole snapshots also proves that the clip to be removed is still there and
        // that no half of the group has moved.
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(f.undo.count(), 0);
        QCOMPARE(refusals.count(), 1);
        // The refusal carries a text as its first argument, and it must not be empty.
        QVERIFY(!refusals.at(0).at(0).toString().isEmpty());
        return;
    }
    QVERIFY(!f.project.findClip(removed));
    QCOMPARE(f.clip(grouped).timelineStart, 2 * Second);
    QCOMPARE(f.clip(partner).timelineStart, partnerStart - 8 * Second);
    QCOMPARE(refusals.count(), 0);
    QCOMPARE(f.undo.count(), 1);
    f.undo.undo();
    QCOMPARE(f.snapshot(), before);
}

// Deleting nothing still announces the selection once, with a null id, but pushes no step. Ripple
// is on to show that it moves nothing by itself.
void TimelineCommandsTest::deleteWithNothingSelected()
{
    TimelineFixture f;
    f.place(f.videoTrack, 0, 0, Second);
    f.widget.setRippleDelete(true);
    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);
    f.widget.deleteSelection();
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.at(0).at(0).toUuid(), QUuid());
    QCOMPARE(f.undo.count(), 0);
    QCOMPARE(f.project.tracks.at(0).clips.size(), 1);
}

void TimelineCommandsTest::groupAndUngroup()
{
    TimelineFixture f;
    const QUuid a = f.place(f.videoTrack, 0, 0, Second);
    const QUuid b = f.place(f.audioTrack, 0, 0, Second);
    f.project.track(f.audioTrack)->locked = true; // groups ignore locks
    QSignalSpy structure(&f.project, &Project::structureChanged);

    // One clip does not make a group: no undo step and no structure signal.
    f.widget.selectClip(a);
    f.widget.groupSelection();
    QCOMPARE(f.undo.count(), 0);
    QCOMPARE(structure.count(), 0);

    f.widget.selectAll();
    f.widget.groupSelection();
    QCOMPARE(f.undo.count(), 1);
    QCOMPARE(f.undo.undoText(), QString::fromUtf8("グループ化"));
    // Checked before the comparison because two null ids would also be equal.
    QVERIFY(!f.clip(a).groupId.isNull());
    QCOMPARE(f.clip(a).groupId, f.clip(b).groupId);

    f.widget.ungroupSelection();
    QCOMPARE(f.undo.count(), 2);
    QCOMPARE(f.undo.undoText(), QString::fromUtf8("グループ解除"));
    QVERIFY(f.clip(a).groupId.isNull());
    QVERIFY(f.clip(b).groupId.isNull());

    // Nothing to ungroup: no step, but still announced.
    const int announced = int(structure.count());
    // The count is taken just before this call, so the check does not depend on how many signals
    // the earlier steps sent.
    f.widget.ungroupSelection();
    QCOMPARE(f.undo.count(), 2);
    QCOMPARE(structure.count(), announced + 1);
}

// Follows three outputs side by side: the selected clips, the current clip and the selected track.
// selectAll() leaves the track selection alone, while selectClip() also moves it to the clip's
// track.
void TimelineCommandsTest::selectAllAndSelectClip()
{
    TimelineFixture f;
    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);
    QSignalSpy tracks(&f.widget, &TimelineWidget::trackSelectionChanged);
    f.widget.selectAll(); // no clips
    QCOMPARE(f.widget.currentClipId(), QUuid());
    QCOMPARE(selection.count(), 1);

    const QUuid a = f.place(f.videoTrack, 0, 0, Second);
    const QUuid b = f.place(f.audioTrack, 0, 0, Second);
    f.widget.selectAll();
    QCOMPARE(asSet(f.widget.selectedClipIds()), (QSet<QUuid>{a, b}));
    // Which of the two becomes current is left open here; it only has to be one of the selected
    // clips.
    QVERIFY(f.widget.currentClipId() == a || f.widget.currentClipId() == b);
    QCOMPARE(tracks.count(), 0);

    f.widget.selectClip(b);
    QCOMPARE(f.widget.selectedClipIds(), QList<QUuid>{b});
    QCOMPARE(f.widget.selectedTrackId(), f.audioTrack);
    QCOMPARE(tracks.count(), 1);
    // The track is already selected, so no second track signal is sent.
    f.widget.selectClip(b);
    QCOMPARE(tracks.count(), 1);

    // An id that belongs to no clip clears the selection, just as a null id does.
    f.widget.selectClip(QUuid::createUuid());
    QVERIFY(f.widget.selectedClipIds().isEmpty());
    QCOMPARE(f.widget.currentClipId(), QUuid());
    QCOMPARE(selection.last().at(0).toUuid(), QUuid());
}

// A clip counts when it shares time with the range from 2 s to 6 s. Touching either end is not
// enough, while reaching past the out point is fine: the clip from 4 s to 7 s is selected.
void TimelineCommandsTest::selectInOutRange()
{
    TimelineFixture f;
    const QUuid before = f.place(f.videoTrack, 0, 0, 2 * Second);      // ends at the in point
    const QUuid inside = f.place(f.audioTrack, 3 * Second, 0, Second);
    const QUuid overlapping = f.place(f.videoTrack, 4 * Second, 0, 3 * Second);
    f.place(f.videoTrack, 6 * Second, 0, Second); // starts at the out point
    Q_UNUSED(before);
    QSignalSpy selection(&f.widget, &TimelineWidget::selectionChanged);

    // With only the in point set there is no range, so the call returns 0 and sends no signal.
    f.widget.setInPoint(2 * Second);
    QCOMPARE(f.widget.selectInOutRange(), 0);
    QCOMPARE(selection.count(), 0);

    QVERIFY(f.widget.setOutPoint(6 * Second));
    // The return value is the number of clips selected.
    QCOMPARE(f.widget.selectInOutRange(), 2);
    QCOMPARE(asSet(f.widget.selectedClipIds()), (QSet<QUuid>{inside, overlapping}));
    // The clip on the audio track starts a second earlier, but the video track comes first in the
    // list.
    QCOMPARE(f.widget.currentClipId(), overlapping); // the first by track order
    QCOMPARE(f.widget.selectedTrackId(), f.videoTrack);
    QCOMPARE(selection.count(), 1);
}

// Supplies main() with an application object, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TimelineCommandsTest)
#include "tst_timelinecommands.moc"
