/*
 * Qt Test cases for the edits a Project makes to its clips: splitting, inserting a freeze frame,
 * cutting ranges out, detaching sound and switching angles. A test builds an EditFixture, places
 * clips on its tracks, runs the edit and compares the resulting clips field by field. The free
 * functions that divide keyframes are also tested directly, without a project. Times are in ticks,
 * 1,000,000 to the second, and edits take timeline times while markers and keys count from the
 * start of their clip. Refused edits go through the fixture's expectRefused, with a lambda that
 * tells whether the edit went through.
 */
#include "document/cutrules.h"
#include "document/keyframevalue.h"
#include "document/project.h"

#include "editfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace vvs;
using namespace vvs::testing;

using Ranges = QList<std::pair<Tick, Tick>>;
using Pieces = QList<QList<Tick>>; // {timelineStart, sourceIn, sourceOut} by start

namespace {

// Reduces clips to the three times the tables compare. It keeps the order of the list it is given,
// so a caller whose expectation is sorted by start must pass a sorted list.
Pieces piecesOf(const QList<Clip> &clips)
{
    Pieces pieces;
    for (const Clip &c : clips)
        pieces.append({c.timelineStart, c.sourceIn, c.sourceOut});
    return pieces;
}

// Leaves the interpolation at the Keyframe default. The animation test, which varies it, builds
// its keys directly instead.
Keyframe key(Tick time, double value)
{
    Keyframe k;
    k.time = time;
    k.value = value;
    return k;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to fill the
// table for the slot of the same name. There are no fields, so no project state passes from one
// test or row to the next.
class TestTimelineEdits : public QObject
{
    Q_OBJECT

private slots:
    void splitClip_data();
    void splitClip();
    void splitClip_dividesMarkersAndKeepsTheRest();
    void splitClip_refused_data();
    void splitClip_refused();
    void splitClipAt_latestFirst();

    void splitKeyframesAtCut_data();
    void splitKeyframesAtCut();
    void splitAnimationAtCut_data();
    void splitAnimationAtCut();

    void insertFreezeFrame_data();
    void insertFreezeFrame();
    void insertFreezeFrame_piecesAndNeighbours();
    void insertFreezeFrame_refused_data();
    void insertFreezeFrame_refused();

    void cutRanges_data();
    void cutRanges();
    void cutRanges_markers();
    void cutRanges_leavesAnOverlappingNeighbourAlone();
    void cutRanges_refused_data();
    void cutRanges_refused();

    void detachAudio_copiesTheSound();
    void detachAudio_addsATrackWhenEveryAudioTrackIsLocked();
    void detachAudio_refused_data();
    void detachAudio_refused();

    void switchAngle_showsOnlyTheChosenAngle();
    void switchAngle_twoAnglesOnOneTrack();
    void switchAngle_refused_data();
    void switchAngle_refused();
};

// Values are streamed into a row in the order of the columns and must match their types exactly,
// which is why plain numbers are wrapped in Tick().
void TestTimelineEdits::splitClip_data()
{
    QTest::addColumn<Tick>("start");
    QTest::addColumn<Tick>("in");
    QTest::addColumn<Tick>("out");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("speedEnd");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("freeze");
    QTest::addColumn<Tick>("at");
    // The non-frozen rows expect 3 s of freezeDuration in both pieces: a split leaves that field
    // alone unless the clip is frozen.
    QTest::addColumn<QList<Tick>>("first");  // sourceIn, sourceOut, freezeDuration
    QTest::addColumn<QList<Tick>>("second"); // sourceIn, sourceOut, freezeDuration

    const Tick s = Second;
    // The cut at 3 s lies 2 s into a clip that starts at 1 s, so the source divides at 2 s.
    QTest::newRow("plain") << s << Tick(0) << 5 * s << 1.0 << 0.0 << false << false << 3 * s
                           << QList<Tick>{0, 2 * s, 3 * s} << QList<Tick>{2 * s, 5 * s, 3 * s};
    // The earliest cut that is accepted; one on the start itself is in the refused table.
    QTest::newRow("one tick inside") << s << Tick(0) << 5 * s << 1.0 << 0.0 << false << false << s + 1
                                     << QList<Tick>{0, 1, 3 * s} << QList<Tick>{1, 5 * s, 3 * s};
    // 1.5 s of playback at speed 2 uses 3 s of source, so the cut falls at 2 s + 3 s = 5 s.
    QTest::newRow("sped-up") << Tick(0) << 2 * s << 10 * s << 2.0 << 0.0 << false << false << Tick(1500000)
                             << QList<Tick>{2 * s, 5 * s, 3 * s} << QList<Tick>{5 * s, 10 * s, 3 * s};
    // A reversed clip plays from sourceOut down: 10 s - 3 s = 7 s, so the head takes the later
    // part of the source and the tail the earlier.
    QTest::newRow("sped-up reversed") << Tick(0) << 2 * s << 10 * s << 2.0 << 0.0 << true << false << Tick(1500000)
                                      << QList<Tick>{7 * s, 10 * s, 3 * s} << QList<Tick>{2 * s, 7 * s, 3 * s};
    // 1,000,001 x 0.3 = 300,000.3: truncated, not rounded.
    QTest::newRow("slowed truncates") << Tick(0) << Tick(0) << 3 * s << 0.3 << 0.0 << false << false << Tick(1000001)
                                      << QList<Tick>{0, 300000, 3 * s} << QList<Tick>{300000, 3 * s, 3 * s};
    // 1,000,002 x 0.3 = 300,000.6 counted back from sourceOut, truncated.
    QTest::newRow("slowed reversed") << Tick(0) << Tick(0) << 3 * s << 0.3 << 0.0 << true << false << Tick(1000002)
                                     << QList<Tick>{2700000, 3 * s, 3 * s} << QList<Tick>{0, 2700000, 3 * s};
    // Speed 1 rising to 2 over 10 s of source: after 2 s of playback the
    // source is at (e^0.2 - 1) x 10 s.
    QTest::newRow("ramp cut where playback is") << Tick(0) << Tick(0) << 10 * s << 1.0 << 2.0 << false << false << 2 * s
                                                << QList<Tick>{0, 2214028, 3 * s} << QList<Tick>{2214028, 10 * s, 3 * s};
    // A still has no source position to divide. Both pieces keep the full source range, and the 3
    // s of freezeDuration divide into 1 s before the cut and 2 s after it.
    QTest::newRow("frozen") << s << Tick(0) << 5 * s << 1.0 << 0.0 << false << true << 2 * s
                            << QList<Tick>{0, 5 * s, s} << QList<Tick>{0, 5 * s, 2 * s};
}

// Runs one split per row and checks the signals, the ids, the place of the tail in the list and
// the source times. Only a ramped row goes past the early return.
void TestTimelineEdits::splitClip()
{
    QFETCH(Tick, start);
    QFETCH(Tick, in);
    QFETCH(Tick, out);
    QFETCH(double, speed);
    QFETCH(double, speedEnd);
    QFETCH(bool, reverse);
    QFETCH(bool, freeze);
    QFETCH(Tick, at);
    QFETCH(QList<Tick>, first);
    QFETCH(QList<Tick>, second);

    EditFixture f;
    Clip c = f.clip(start, in, out, speed, reverse);
    c.speedEnd = speedEnd;
    c.freezeFrame = freeze;
    const QUuid id = f.place(f.videoTrack, c);
    // A later clip on the same track shows where the tail is put in the list and that the split
    // leaves this clip's place alone.
    const QUuid other = f.place(f.videoTrack, f.clip(20 * Second, 0, Second));

    // The spies are created after the clips are placed, so that they count signals from the split
    // alone.
    QSignalSpy changed(&f.project, &Project::changed);
    QSignalSpy structure(&f.project, &Project::structureChanged);
    QVERIFY(f.project.splitClip(id, at));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(structure.count(), 1);

    const QList<Clip> &clips = f.project.track(f.videoTrack)->clips;
    QCOMPARE(clips.size(), 3);
    QCOMPARE(clips.at(0).id, id);
    // The tail is appended to the end of the track's list, behind the clip at 20 s. List order is
    // therefore not timeline order after a split.
    QCOMPARE(clips.at(1).id, other);
    const Clip &head = clips.at(0);
    const Clip &tail = clips.at(2);
    // The head keeps the original id, so ids held elsewhere go on naming the earlier piece; the
    // tail gets a fresh one.
    QVERIFY(tail.id != id && !tail.id.isNull());
    QCOMPARE(head.timelineStart, start);
    QCOMPARE(tail.timelineStart, at);
    QCOMPARE((QList<Tick>{head.sourceIn, head.sourceOut, head.freezeDuration}), first);
    QCOMPARE((QList<Tick>{tail.sourceIn, tail.sourceOut, tail.freezeDuration}), second);
    QCOMPARE(tail.reverse, reverse);
    // A speedEnd of 0 marks a constant speed, which both pieces simply keep.
    if (speedEnd == 0.0) {
        QCOMPARE(tail.speed, speed);
        QCOMPARE(tail.speedEnd, speedEnd);
        return;
    }
    // A ramp goes on at the speed of the cut: the pieces play as long as the
    // clip did, and the head ends at the speed the tail starts with.
    QCOMPARE(head.speed, speed);
    QCOMPARE(tail.speedEnd, speedEnd);
    // In the ramp row the speed at the cut is 1 + 2.214028 / 10, about 1.22. The head must end
    // there and the tail start there, or playback would jump in speed.
    QCOMPARE(head.speedEnd, tail.speed);
    QVERIFY(tail.speed > speed && tail.speed < speedEnd);
    QVERIFY(std::abs(clipEnd(head) - at) <= 1);
    // c is the local clip from before the split, so its end is the original end. One tick of slack
    // allows for the cut position being a whole tick of source.
    QVERIFY(std::abs(clipEnd(tail) - clipEnd(c)) <= 1);
}

// Covers what a split does with markers, transitions, fades and animation, and that the remaining
// fields reach the tail unchanged.
void TestTimelineEdits::splitClip_dividesMarkersAndKeepsTheRest()
{
    EditFixture f;
    Clip c = f.clip(Second, 0, 5 * Second);
    // The cut counted from the start of the clip. The split itself is asked for at Second + g, the
    // same moment on the timeline.
    const Tick g = 2 * Second;
    // Two markers lie before the cut, one exactly on it and one a tick after. The one on the cut
    // belongs to the tail, where it becomes time 0.
    c.clipMarkers = {clipMarker(0, "a"), clipMarker(g - 1, "b"), clipMarker(g, "c"), clipMarker(g + 1, "d")};
    c.transitionIn = QStringLiteral("fade");
    c.transitionInDuration = 300000;
    c.transitionOut = QStringLiteral("wipe-left");
    c.audioFadeIn = 100000;
    c.audioFadeOut = 200000;
    // The cut at 2 s falls two thirds of the way from 0 to 100, so a new key is needed there. The
    // volume has its one key before the cut, so its value has to be carried over to the tail.
    c.transform.x.keyframes = {key(0, 0), key(3 * Second, 100)};
    c.volume.keyframes = {key(Second, 0.5)};
    c.groupId = QUuid::createUuid();
    const QUuid id = f.place(f.videoTrack, c);

    QVERIFY(f.project.splitClip(id, Second + g));
    const Clip &head = f.at(id);
    const Clip &tail = f.project.track(f.videoTrack)->clips.last();
    QCOMPARE(markerTimes(head), (QList<Tick>{0, g - 1}));
    QCOMPARE(markerTimes(tail), (QList<Tick>{0, 1}));
    QCOMPARE(tail.clipMarkers.at(0).name, QStringLiteral("c"));

    // The pieces show what the clip showed: the head keeps the opening
    // transition and fade, the tail the closing ones, and each animation is
    // cut with a key on either side of the cut holding the value there.
    const double xAtCut = 100.0 * (2.0 / 3.0);
    // Starting from a full copy of c and changing just the expected differences makes the
    // comparison cover every field that Clip's equality looks at, such as the group and the
    // closing transition.
    Clip expectedTail = c;
    expectedTail.id = tail.id;
    expectedTail.timelineStart = Second + g;
    expectedTail.sourceIn = g;
    // Taken from the result itself because the marker times are checked above; here they only must
    // not upset the comparison.
    expectedTail.clipMarkers = tail.clipMarkers;
    expectedTail.transitionIn = QStringLiteral("none");
    expectedTail.audioFadeIn = 0;
    // The key at 3 s moves to 3 s - 2 s = 1 s, since key times count from the start of the piece.
    expectedTail.transform.x.keyframes = {key(0, xAtCut), key(Second, 100)};
    expectedTail.volume.keyframes = {key(0, 0.5)};
    QVERIFY(tail == expectedTail);
    QCOMPARE(head.transitionIn, c.transitionIn);
    QCOMPARE(head.transitionOut, QStringLiteral("none"));
    QCOMPARE((QList<Tick>{head.audioFadeIn, head.audioFadeOut}), (QList<Tick>{100000, 0}));
    QCOMPARE(head.transform.x.keyframes, (QList<Keyframe>{key(0, 0), key(g, xAtCut)}));
    // The head's volume gets a key on the cut too, although its last key already held 0.5 up to
    // there.
    QCOMPARE(head.volume.keyframes, (QList<Keyframe>{key(Second, 0.5), key(g, 0.5)}));
}

// Across a linear or held span each piece shows at every time what the
// whole showed there; a key on the cut is not doubled. Of an eased span, the
// parts that are an easing themselves are exact (`exactFrom` to `exactTo`),
// the rest stays within a ninth of the span's change.
void TestTimelineEdits::splitAnimationAtCut_data()
{
    QTest::addColumn<int>("interpolation");
    QTest::addColumn<Tick>("cut");
    QTest::addColumn<Tick>("exactFrom");
    QTest::addColumn<Tick>("exactTo");
    // The end of the sampled time span, so a row with this range from 0 must be exact at every
    // sample.
    const Tick always = 4 * Second;
    QTest::newRow("linear between keys") << int(Interpolation::Linear) << Tick(1500000) << Tick(0) << always;
    QTest::newRow("held between keys") << int(Interpolation::Hold) << Tick(1500000) << Tick(0) << always;
    // The cut at 2 s hits the middle key, which must serve both pieces without a second key being
    // added beside it.
    QTest::newRow("on a key") << int(Interpolation::Linear) << Tick(2 * Second) << Tick(0) << always;
    // Cuts outside the keyed span still put a key on either side, as the checks at the end of the
    // test require.
    QTest::newRow("before the first key") << int(Interpolation::Linear) << Tick(100000) << Tick(0) << always;
    QTest::newRow("after the last key") << int(Interpolation::Linear) << Tick(3500000) << Tick(0) << always;
    QTest::newRow("ease in: exact before the cut") << int(Interpolation::EaseIn) << Tick(Second) << Tick(0) << Tick(Second);
    QTest::newRow("ease in, cut late") << int(Interpolation::EaseIn) << Tick(1700000) << Tick(0) << Tick(1700000);
    QTest::newRow("ease out: exact after the cut") << int(Interpolation::EaseOut) << Tick(Second) << Tick(Second) << always;
    QTest::newRow("ease out, cut late") << int(Interpolation::EaseOut) << Tick(1700000) << Tick(1700000) << always;
    // 1.25 s is the middle of the span from 0.5 s to 2 s. This easing is symmetric, so both halves
    // can be shown exactly. In the next two rows the cut is off the middle and only one side is
    // exact.
    QTest::newRow("ease in and out, cut in its middle") << int(Interpolation::EaseInOut) << Tick(1250000) << Tick(0) << always;
    QTest::newRow("ease in and out, cut early") << int(Interpolation::EaseInOut) << Tick(800000) << Tick(0) << Tick(800000);
    QTest::newRow("ease in and out, cut late") << int(Interpolation::EaseInOut) << Tick(1700000) << Tick(1700000) << always;
}

// Splits an animation, then samples the pieces against the whole, since the keys alone would not
// show whether an eased curve has kept its shape.
void TestTimelineEdits::splitAnimationAtCut()
{
    QFETCH(int, interpolation);
    QFETCH(Tick, cut);
    QFETCH(Tick, exactFrom);
    QFETCH(Tick, exactTo);
    AnimatedValue whole;
    for (const auto &[t, v] : QList<std::pair<Tick, double>>{{Second / 2, 10}, {2 * Second, 40}, {3 * Second, -20}})
        whole.keyframes.append(Keyframe{t, v, Interpolation(interpolation)});
    // Both pieces go in as full copies of the animation, and the call trims them in place.
    AnimatedValue head = whole;
    AnimatedValue tail = whole;
    vvs::splitAnimationAtCut(cut, head, tail);

    const auto valueAt = [](const AnimatedValue &v, Tick t) { return keyframeValueAt(v, double(t) / Second, 1.0); };
    // Samples every 50,000 ticks, past the last key at 3 s, so the value held after the keys is
    // compared as well.
    for (Tick t = 0; t <= 4 * Second; t += Second / 20) {
        const double expected = valueAt(whole, t);
        // A sample exactly on the cut is read from the tail at time 0, and later ones have the cut
        // subtracted.
        const double shown = t < cut ? valueAt(head, t) : valueAt(tail, t - cut);
        // Each eased span here changes by 30 (0.5 s to 2 s) or 60 (2 s to 3 s).
        const bool exact = (t >= exactFrom && t <= exactTo) || t >= 2 * Second;
        // The eased rows all cut inside the first span, which changes by 30, so the allowance is
        // 30 / 9, about 3.33. The span after 2 s is not cut in them and has to be exact.
        const double tolerance = exact ? 1e-9 : 30.0 / 9.0;
        QVERIFY2(std::abs(shown - expected) <= tolerance, qPrintable(QStringLiteral("%1 s: %2, not %3").arg(double(t) / Second).arg(shown).arg(expected)));
    }
    // These hold for every row: the head ends with a key on the cut, and the tail starts with
    // exactly one key at time 0.
    QCOMPARE(head.keyframes.constLast().time, cut);
    QCOMPARE(tail.keyframes.constFirst().time, Tick(0));
    QCOMPARE(keyTimes(tail).count(Tick(0)), 1);
}

// The clip covers 1 s to 6 s. Both ends count as outside, because a cut there would leave one
// piece empty.
void TestTimelineEdits::splitClip_refused_data()
{
    QTest::addColumn<Tick>("at");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("unknownId");

    QTest::newRow("at the start") << Second << false << false;
    QTest::newRow("at the end") << 6 * Second << false << false;
    QTest::newRow("before the clip") << Tick(0) << false << false;
    QTest::newRow("after the clip") << 7 * Second << false << false;
    QTest::newRow("locked track") << 3 * Second << true << false;
    QTest::newRow("unknown clip") << 3 * Second << false << true;
}

void TestTimelineEdits::splitClip_refused()
{
    QFETCH(Tick, at);
    QFETCH(bool, locked);
    QFETCH(bool, unknownId);

    EditFixture f;
    const QUuid id = f.place(f.videoTrack, f.clip(Second, 0, 5 * Second));
    // The lock is set straight on the track once the clip is in place.
    f.project.track(f.videoTrack)->locked = locked;
    const QUuid target = unknownId ? QUuid::createUuid() : id;
    f.expectRefused([&] { return f.project.splitClip(target, at); });
}

// Several cuts are made through one id. As a split leaves that id on the earlier piece, going from
// the latest time to the earliest keeps it valid for the cuts still to come.
void TestTimelineEdits::splitClipAt_latestFirst()
{
    EditFixture f;
    const QUuid id = f.place(f.videoTrack, f.clip(0, 0, 5 * Second));
    QSignalSpy changed(&f.project, &Project::changed);

    // Unsorted, a duplicate and a time outside the clip.
    const int made = f.project.splitClipAt(id, {3 * Second, Second, 2 * Second, 7 * Second, Second});
    // Of the five times given, the second 1 s and the 7 s beyond the clip's end cut nothing, which
    // leaves 1 s, 2 s and 3 s.
    QCOMPARE(made, 3);
    // Changes are signalled once per split here, not once for the whole call.
    QCOMPARE(changed.count(), 3);
    const Pieces expected{{0, 0, Second},
                          {Second, Second, 2 * Second},
                          {2 * Second, 2 * Second, 3 * Second},
                          {3 * Second, 3 * Second, 5 * Second}};
    // Sorted by start, because tails are appended in the order in which they are cut.
    QCOMPARE(piecesOf(f.byStart(f.videoTrack)), expected);
    QCOMPARE(f.byStart(f.videoTrack).first().id, id);

    // An empty list and an unknown id both give 0 splits.
    QCOMPARE(f.project.splitClipAt(id, {}), 0);
    QCOMPARE(f.project.splitClipAt(QUuid::createUuid(), {Second}), 0);
}

// This function only deals out existing keys and makes none, unlike splitAnimationAtCut. A piece
// with no key on its side therefore ends up with an empty list.
void TestTimelineEdits::splitKeyframesAtCut_data()
{
    QTest::addColumn<QList<Tick>>("keys");
    QTest::addColumn<Tick>("cut");
    QTest::addColumn<QList<Tick>>("first");
    QTest::addColumn<QList<Tick>>("next");

    // The key at 100 stays at 100 in the first piece and becomes 0 in the next.
    QTest::newRow("key on the cut goes both ways") << QList<Tick>{0, 100, 200} << Tick(100)
                                                   << QList<Tick>{0, 100} << QList<Tick>{0, 100};
    // The key at 200 lands at 200 - 150 = 50 in the next piece, which gets no key at 0.
    QTest::newRow("between keys") << QList<Tick>{0, 100, 200} << Tick(150) << QList<Tick>{0, 100}
                                  << QList<Tick>{50};
    QTest::newRow("all before") << QList<Tick>{0, 10} << Tick(50) << QList<Tick>{0, 10} << QList<Tick>{};
    QTest::newRow("all after") << QList<Tick>{60, 70} << Tick(50) << QList<Tick>{} << QList<Tick>{10, 20};
    QTest::newRow("no keys") << QList<Tick>{} << Tick(50) << QList<Tick>{} << QList<Tick>{};
}

void TestTimelineEdits::splitKeyframesAtCut()
{
    QFETCH(QList<Tick>, keys);
    QFETCH(Tick, cut);
    QFETCH(QList<Tick>, first);
    QFETCH(QList<Tick>, next);

    AnimatedValue value;
    // The value of a key equals its original time, so a key can still be recognised after its time
    // has been shifted.
    for (Tick t : keys)
        value.keyframes.append(key(t, double(t)));
    AnimatedValue head = value;
    AnimatedValue tail = value;
    // The still starts with a full set of keys, to show that the call empties that list and does
    // not merely leave it empty.
    AnimatedValue still = value;
    vvs::splitKeyframesAtCut(cut, head.keyframes, tail.keyframes, still.keyframes);
    QCOMPARE(keyTimes(head), first);
    QCOMPARE(keyTimes(tail), next);
    QVERIFY(still.keyframes.isEmpty());
    // With a cut at 150 the tail key at 50 must carry the value 200.
    for (const Keyframe &k : tail.keyframes)
        QCOMPARE(k.value, double(k.time + cut)); // values travel with their keys
}

// The still spans one frame of source, and the tail starts after it by the still's duration. The
// head, still and tail of a row are compared in that order.
void TestTimelineEdits::insertFreezeFrame_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<double>("speed");
    QTest::addColumn<Tick>("out");
    QTest::addColumn<Tick>("at");
    QTest::addColumn<Tick>("duration");
    QTest::addColumn<Pieces>("pieces"); // head, still, tail: {start, in, out}

    const Tick s = Second;
    const Tick f = Frame30;
    // Every clip starts at 1 s with sourceIn 0.
    QTest::newRow("forward") << false << 1.0 << 6 * s << 3 * s << s
                             << Pieces{{s, 0, 2 * s}, {3 * s, 2 * s, 2 * s + f}, {4 * s, 2 * s, 6 * s}};
    // Played backwards, the cut 2 s in is at 6 s - 2 s = 4 s of source. The still takes the frame
    // just below that point and the tail goes on from 4 s down to 0.
    QTest::newRow("reversed") << true << 1.0 << 6 * s << 3 * s << s
                              << Pieces{{s, 4 * s, 6 * s}, {3 * s, 4 * s - f, 4 * s}, {4 * s, 0, 4 * s}};
    // The clip has played for 1 s at speed 2, so the cut is 2 s into the source.
    QTest::newRow("sped-up") << false << 2.0 << 10 * s << 2 * s << s
                             << Pieces{{s, 0, 2 * s}, {2 * s, 2 * s, 2 * s + f}, {3 * s, 2 * s, 10 * s}};
    // A duration shorter than a frame is raised to one frame, and the tail is moved by that frame
    // too.
    QTest::newRow("zero duration is one frame") << false << 1.0 << 6 * s << 3 * s << Tick(0)
                                                << Pieces{{s, 0, 2 * s}, {3 * s, 2 * s, 2 * s + f},
                                                          {3 * s + f, 2 * s, 6 * s}};
    // The tail keeps one frame of source: the cut point stops a frame short.
    QTest::newRow("forward near the end") << false << 1.0 << s << 2 * s - 10 << s
                                          << Pieces{{s, 0, s - f}, {2 * s - 10, s - f, s}, {3 * s - 10, s - f, s}};
    // A reversed clip's tail runs toward sourceIn: the same frame is kept
    // there, and the head never reaches past the still.
    QTest::newRow("reversed near the start") << true << 1.0 << s << s + 10000 << s
                                             << Pieces{{s, 990000, s}, {s + 10000, 990000 - f, 990000},
                                                       {2 * s + 10000, 0, 990000}};
    // The cut would be at source time 10, too close to 0 to leave the tail a frame. It is moved up
    // to f, so the head stops there and the still and tail both cover 0 to f.
    QTest::newRow("reversed near the end") << true << 1.0 << s << 2 * s - 10 << s
                                           << Pieces{{s, f, s}, {2 * s - 10, 0, f}, {3 * s - 10, 0, f}};
}

void TestTimelineEdits::insertFreezeFrame()
{
    QFETCH(bool, reverse);
    QFETCH(double, speed);
    QFETCH(Tick, out);
    QFETCH(Tick, at);
    QFETCH(Tick, duration);
    QFETCH(Pieces, pieces);

    EditFixture f;
    const QUuid id = f.place(f.videoTrack, f.clip(Second, 0, out, speed, reverse));
    QSignalSpy changed(&f.project, &Project::changed);
    // The call returns the id of the still; a null id means that nothing was inserted.
    const QUuid stillId = f.project.insertFreezeFrame(id, at, duration);
    QVERIFY(!stillId.isNull());
    // Cutting the clip, adding the still and moving the tail count as a single change.
    QCOMPARE(changed.count(), 1);

    const QList<Clip> &clips = f.project.track(f.videoTrack)->clips;
    QCOMPARE(clips.size(), 3);
    QCOMPARE(clips.at(0).id, id);
    QCOMPARE(clips.at(1).id, stillId);
    QCOMPARE(piecesOf(clips), pieces);

    const Clip &head = clips.at(0);
    const Clip &still = clips.at(1);
    const Clip &tail = clips.at(2);
    QVERIFY(still.freezeFrame);
    // The frame shown is the one at the still's sourceIn in either direction. In the reversed row
    // that is 4 s - f, not the cut point at 4 s.
    QCOMPARE(still.freezeFrameAt, still.sourceIn);
    QCOMPARE(still.freezeDuration, std::max(Frame30, duration));
    // The still drops the clip's speed and direction, which would mean nothing for a single frame;
    // the tail keeps both.
    QCOMPARE(still.speed, 1.0);
    QVERIFY(!still.reverse);
    QCOMPARE(tail.speed, speed);
    QCOMPARE(tail.reverse, reverse);
    // The pieces follow one another without overlapping.
    QVERIFY(clipEnd(head) <= still.timelineStart);
    // The still meets the tail exactly, while the head may stop short of the still. Near the end
    // of a clip the source is cut up to a frame early, but the still starts at the time asked for.
    QCOMPARE(clipEnd(still), tail.timelineStart);
}

// Checks which clips make room for the still, and how transitions, fades, markers and keys are
// shared out among the three pieces.
void TestTimelineEdits::insertFreezeFrame_piecesAndNeighbours()
{
    EditFixture f;
    Clip c = f.clip(Second, 0, 6 * Second); // ends at 7 s
    const Tick g = 2 * Second;
    c.name = QStringLiteral("walk");
    c.transitionIn = QStringLiteral("fade");
    c.transitionOut = QStringLiteral("fade");
    c.audioFadeIn = 100000;
    c.audioFadeOut = 200000;
    c.clipMarkers = {clipMarker(0, "a"), clipMarker(g, "b"), clipMarker(g + 500000, "c")};
    c.transform.x.value = 7;
    c.transform.x.keyframes = {key(0, 0), key(Second, 1), key(g, 2), key(3 * Second, 3)};
    c.transform.opacity.keyframes = {key(3 * Second, 0.5)};
    c.volume.keyframes = {key(0, 1), key(4 * Second, 0)};
    const QUuid id = f.place(f.videoTrack, c);
    // These three neighbours mark the limit of the shift: one starts exactly at the clip's old
    // end, one a tick before it, and one at the end but on another track.
    const QUuid atEnd = f.place(f.videoTrack, f.clip(7 * Second, 0, Second));
    const QUuid tickEarlier = f.place(f.videoTrack, f.clip(7 * Second - 1, 0, Second));
    const QUuid otherTrack = f.place(f.audioTrack, f.clip(7 * Second, 0, Second));

    const QUuid stillId = f.project.insertFreezeFrame(id, Second + g, 1500000);
    QVERIFY(!stillId.isNull());
    // Only the clip on the same track that starts at or after the old end moves, by the still's
    // 1.5 s: 7 s becomes 8.5 s. The other two stay where they are.
    QCOMPARE(f.at(atEnd).timelineStart, 8500000);
    QCOMPARE(f.at(tickEarlier).timelineStart, 7 * Second - 1);
    QCOMPARE(f.at(otherTrack).timelineStart, 7 * Second);

    const Clip &head = f.at(id);
    const Clip &still = f.at(stillId);
    const Clip &tail = f.project.track(f.videoTrack)->clips.last();
    QCOMPARE(still.name, QStringLiteral("walk（静止画）"));
    QCOMPARE(tail.name, QStringLiteral("walk"));

    // The head keeps both transitions and both fades here, whereas a plain split takes the closing
    // ones from it.
    QCOMPARE(head.transitionIn, QStringLiteral("fade"));
    QCOMPARE(head.transitionOut, QStringLiteral("fade"));
    QCOMPARE(still.transitionIn, QStringLiteral("none"));
    QCOMPARE(still.transitionOut, QStringLiteral("fade"));
    QCOMPARE(tail.transitionIn, QStringLiteral("none"));
    QCOMPARE((QList<Tick>{head.audioFadeIn, head.audioFadeOut}), (QList<Tick>{100000, 200000}));
    QCOMPARE((QList<Tick>{still.audioFadeIn, still.audioFadeOut}), (QList<Tick>{0, 0}));
    // The tail keeps the closing fade and loses the opening one.
    QCOMPARE((QList<Tick>{tail.audioFadeIn, tail.audioFadeOut}), (QList<Tick>{0, 200000}));

    // The marker on the cut goes to the tail at 0, and the one half a second later to 500,000. The
    // still gets none.
    QCOMPARE(markerTimes(head), QList<Tick>{0});
    QVERIFY(still.clipMarkers.isEmpty());
    QCOMPARE(markerTimes(tail), (QList<Tick>{0, 500000}));

    // The key on the cut at 2 s ends the head's list and starts the tail's, and the key at 3 s
    // becomes 1 s.
    QCOMPARE(keyTimes(head.transform.x), (QList<Tick>{0, Second, g}));
    QCOMPARE(keyTimes(tail.transform.x), (QList<Tick>{0, Second}));
    // Without its keys the still is left with the plain x value of 7.
    QVERIFY(still.transform.x.keyframes.isEmpty());
    QCOMPARE(still.transform.x.value, 7.0);
    // The one opacity key lies after the cut, so the head gets none; no key is made at the cut, as
    // a plain split would do.
    QVERIFY(head.transform.opacity.keyframes.isEmpty());
    QCOMPARE(keyTimes(tail.transform.opacity), QList<Tick>{Second});
    // Volume keys are copied whole into every piece.
    QCOMPARE(head.volume, c.volume);
    QCOMPARE(still.volume, c.volume);
    QCOMPARE(tail.volume, c.volume);
}

void TestTimelineEdits::insertFreezeFrame_refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("image clip") << "image";
    QTest::newRow("audio track") << "audio track";
    QTest::newRow("sound asset on a video track") << "sound";
    QTest::newRow("freeze frame") << "freeze";
    QTest::newRow("missing asset") << "missing";
    QTest::newRow("at the start") << "start";
    QTest::newRow("at the end") << "end";
    QTest::newRow("locked track") << "locked";
    QTest::newRow("unknown clip") << "unknown";
}

// The clip covers 1 s to 6 s and the default time of 3 s is a valid one, so a row is refused for
// the one condition it changes.
void TestTimelineEdits::insertFreezeFrame_refused()
{
    QFETCH(QString, kind);
    EditFixture f;
    Clip c = f.clip(Second, 0, 5 * Second);
    QUuid trackId = f.videoTrack;
    Tick at = 3 * Second;
    if (kind == "image")
        c.assetId = f.image;
    if (kind == "sound")
        c.assetId = f.sound;
    // Puts a sound on an audio track, where it belongs, so that the kind of track is what stands
    // in the way. The "sound" row tests the asset on a video track.
    if (kind == "audio track") {
        c.assetId = f.sound;
        trackId = f.audioTrack;
    }
    if (kind == "freeze")
        c.freezeFrame = true;
    if (kind == "missing")
        c.assetId = QUuid::createUuid();
    if (kind == "start")
        at = Second;
    if (kind == "end")
        at = 6 * Second;
    const QUuid id = f.place(trackId, c);
    f.project.track(trackId)->locked = kind == "locked";
    const QUuid target = kind == "unknown" ? QUuid::createUuid() : id;
    f.expectRefused([&] { return !f.project.insertFreezeFrame(target, at, Second).isNull(); });
}

// Ranges are given in timeline time and limited to the clip. What remains closes up, and the next
// clip moves earlier by the time removed.
void TestTimelineEdits::cutRanges_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<Ranges>("ranges");
    // Counts the ranges that took something from the clip, not the gaps they made, so two touching
    // or overlapping ranges count as 2.
    QTest::addColumn<int>("removed");
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<Tick>("nextStart");

    const Tick s = Second;
    // The clip covers 1 s to 7 s with source 0 to 6 s; the next clip starts at 7 s.
    QTest::newRow("whole clip") << false << Ranges{{0, 10 * s}} << 1 << Pieces{} << s;
    // The range from 0 to 2 s covers just 1 s of the clip. The rest moves back to the clip's old
    // start, and the next clip goes from 7 s to 6 s.
    QTest::newRow("at the very start") << false << Ranges{{0, 2 * s}} << 1 << Pieces{{s, s, 6 * s}} << 6 * s;
    QTest::newRow("at the very end") << false << Ranges{{6 * s, 8 * s}} << 1 << Pieces{{s, 0, 5 * s}} << 6 * s;
    // Removing 1 s and then 0.5 s leaves three pieces. The last one starts at 4.5 s - 1.5 s = 3 s,
    // and the next clip at 7 s - 1.5 s = 5.5 s.
    QTest::newRow("two inside") << false << Ranges{{2 * s, 3 * s}, {4 * s, 4500000}} << 2
                                << Pieces{{s, 0, s}, {2 * s, 2 * s, 3 * s}, {3 * s, 3500000, 6 * s}} << Tick(5500000);
    // Together the two ranges remove 3 s to 5 s. No empty piece is left where they meet at 4 s.
    QTest::newRow("unsorted and touching") << false << Ranges{{4 * s, 5 * s}, {3 * s, 4 * s}} << 2
                                           << Pieces{{s, 0, 2 * s}, {3 * s, 4 * s, 6 * s}} << 5 * s;
    // The range from 9 s to 10 s misses the clip, so it is not counted and does not move the next
    // clip.
    QTest::newRow("one range outside") << false << Ranges{{9 * s, 10 * s}, {2 * s, 3 * s}} << 1
                                       << Pieces{{s, 0, s}, {2 * s, 2 * s, 6 * s}} << 6 * s;
    // Overlapping ranges remove their union and leave no gap behind.
    QTest::newRow("overlapping") << false << Ranges{{2 * s, 4 * s}, {3 * s, 5 * s}} << 2
                                 << Pieces{{s, 0, s}, {2 * s, 4 * s, 6 * s}} << 4 * s;
    // The cut from 1 s to 2 s into a reversed clip takes source 4 s to 5 s, so the piece played
    // first is 5 s to 6 s.
    QTest::newRow("reversed") << true << Ranges{{2 * s, 3 * s}} << 1 << Pieces{{s, 5 * s, 6 * s}, {2 * s, 0, 4 * s}}
                              << 6 * s;
}

void TestTimelineEdits::cutRanges()
{
    QFETCH(bool, reverse);
    QFETCH(Ranges, ranges);
    QFETCH(int, removed);
    QFETCH(Pieces, pieces);
    QFETCH(Tick, nextStart);

    EditFixture f;
    const QUuid id = f.place(f.videoTrack, f.clip(Second, 0, 6 * Second, 1.0, reverse));
    const QUuid next = f.place(f.videoTrack, f.clip(7 * Second, 0, 2 * Second));
    const QUuid otherTrack = f.place(f.audioTrack, f.clip(7 * Second, 0, 2 * Second));

    QCOMPARE(f.project.cutRanges(id, ranges), removed);
    QList<Clip> clips = f.byStart(f.videoTrack);
    // Taking the next clip off the end leaves the pieces of the cut clip, or an empty list when
    // the whole clip was removed.
    QCOMPARE(clips.takeLast().id, next);
    QCOMPARE(piecesOf(clips), pieces);
    QCOMPARE(f.at(next).timelineStart, nextStart);
    // The close-up is confined to the clip's own track.
    QCOMPARE(f.at(otherTrack).timelineStart, 7 * Second);
}

void TestTimelineEdits::cutRanges_markers()
{
    EditFixture f;
    Clip c = f.clip(Second, 0, 6 * Second);
    // The cut covers 1 s to 2 s of clip time. The marker at 1.5 s goes with it, and the one at 3.5
    // s becomes 3.5 s - 2 s = 1.5 s in the second piece.
    c.clipMarkers = {clipMarker(500000, "kept"), clipMarker(1500000, "cut"), clipMarker(3500000, "moved")};
    const QUuid id = f.place(f.videoTrack, c);

    QCOMPARE(f.project.cutRanges(id, {{2 * Second, 3 * Second}}), 1);
    const QList<Clip> clips = f.byStart(f.videoTrack);
    QCOMPARE(clips.size(), 2);
    QCOMPARE(markerTimes(clips.at(0)), QList<Tick>{500000});
    QCOMPARE(markerTimes(clips.at(1)), QList<Tick>{1500000});
    QCOMPARE(clips.at(1).clipMarkers.first().name, QStringLiteral("moved"));
}

void TestTimelineEdits::cutRanges_leavesAnOverlappingNeighbourAlone()
{
    // After a crossfade the next clip starts inside this one's tail; a cut
    // there takes this clip's time, not the neighbour's.
    EditFixture f;
    const QUuid id = f.place(f.videoTrack, f.clip(0, 0, 4 * Second));
    // Kept as a local copy so that the neighbour can be compared as a whole after the cut.
    const Clip neighbour = f.clip(3 * Second, Second, 5 * Second);
    f.place(f.videoTrack, neighbour);

    QCOMPARE(f.project.cutRanges(id, {{3500000, 4 * Second}}), 1);
    QCOMPARE(f.at(id).sourceOut, 3500000);
    QVERIFY(f.at(neighbour.id) == neighbour);
    // A cut that reaches the clip's end just shortens it and leaves no empty piece behind.
    QCOMPARE(f.project.track(f.videoTrack)->clips.size(), 2);
}

void TestTimelineEdits::cutRanges_refused_data()
{
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("unknownId");

    QTest::newRow("no ranges") << Ranges{} << false << false;
    // These ranges touch the clip's start at 1 s and its end at 7 s without entering it, so there
    // is nothing to remove.
    QTest::newRow("outside the clip") << Ranges{{0, Second}, {7 * Second, 9 * Second}} << false << false;
    QTest::newRow("inverted") << Ranges{{4 * Second, 2 * Second}} << false << false;
    QTest::newRow("locked track") << Ranges{{2 * Second, 3 * Second}} << true << false;
    QTest::newRow("unknown clip") << Ranges{{2 * Second, 3 * Second}} << false << true;
}

void TestTimelineEdits::cutRanges_refused()
{
    QFETCH(Ranges, ranges);
    QFETCH(bool, locked);
    QFETCH(bool, unknownId);

    EditFixture f;
    const QUuid id = f.place(f.videoTrack, f.clip(Second, 0, 6 * Second));
    // A neighbour right at the clip's end, which an accepted cut would have moved.
    f.place(f.videoTrack, f.clip(7 * Second, 0, Second));
    f.project.track(f.videoTrack)->locked = locked;
    const QUuid target = unknownId ? QUuid::createUuid() : id;
    f.expectRefused([&] { return f.project.cutRanges(target, ranges) != 0; });
}

// Gives the clip a value in many fields, then checks which of them the new audio clip takes over.
void TestTimelineEdits::detachAudio_copiesTheSound()
{
    EditFixture f;
    // The speed and direction are set as well, because the sound has to stay in step with the
    // picture.
    Clip c = f.clip(Second, Second, 4 * Second, 1.5, true);
    c.name = QStringLiteral("talk");
    c.effects = {Effect()};
    c.clipMarkers = {clipMarker(0, "m")};
    c.maskType = QStringLiteral("ellipse");
    c.transform.x.keyframes = {key(0, 5)};
    c.transform.scaleX.value = 0.5;
    c.volume.keyframes = {key(0, 0.2)};
    c.audioPan = -0.5;
    c.transitionOut = QStringLiteral("fade");
    c.hidden = true;
    c.groupId = QUuid::createUuid();
    const QUuid id = f.place(f.videoTrack, c);

    QSignalSpy changed(&f.project, &Project::changed);
    const QUuid soundId = f.project.detachAudio(id);
    QVERIFY(!soundId.isNull() && soundId != id);
    QCOMPARE(changed.count(), 1);
    // The video clip stays in place and is muted, so that the sound is not heard twice.
    QVERIFY(f.at(id).muted);
    const QList<Clip> &audio = f.project.track(f.audioTrack)->clips;
    QCOMPARE(audio.size(), 1);
    QCOMPARE(audio.first().id, soundId);

    // Built from the clip as it was before the edit. The copy therefore keeps timing, volume keys,
    // pan, transition, hidden flag and group, and must not take over the mute just set on the
    // video clip.
    Clip expected = c;
    expected.id = soundId;
    expected.name = QStringLiteral("talk（音声）");
    // What belongs to the picture is reset to its defaults: effects, markers, mask and transform.
    expected.effects.clear();
    expected.clipMarkers.clear();
    expected.maskType = QStringLiteral("none");
    expected.transform = ClipTransform();
    QVERIFY(audio.first() == expected);

    // Once muted, the clip has no sound left to detach.
    f.expectRefused([&] { return !f.project.detachAudio(id).isNull(); });
}

// A locked audio track is passed over rather than making the call fail; a new track takes the
// sound.
void TestTimelineEdits::detachAudio_addsATrackWhenEveryAudioTrackIsLocked()
{
    EditFixture f;
    const QUuid id = f.place(f.videoTrack, f.clip(0, 0, Second));
    f.project.track(f.audioTrack)->locked = true;

    const QUuid soundId = f.project.detachAudio(id);
    QVERIFY(!soundId.isNull());
    // The fixture starts with one video and one audio track, so the third is the new one, added at
    // the end.
    QCOMPARE(f.project.tracks.size(), 3);
    const Track &added = f.project.tracks.at(2);
    QCOMPARE(added.kind, TrackKind::Audio);
    QCOMPARE(added.name, QStringLiteral("音声 2"));
    QCOMPARE(added.clips.size(), 1);
    QCOMPARE(added.clips.first().id, soundId);
    // The locked track must have stayed empty.
    QVERIFY(f.project.track(f.audioTrack)->clips.isEmpty());
}

void TestTimelineEdits::detachAudio_refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("video without sound") << "silent";
    QTest::newRow("clip on an audio track") << "audio track";
    QTest::newRow("missing asset") << "missing";
    QTest::newRow("locked video track") << "locked";
    QTest::newRow("unknown clip") << "unknown";
}

// The default clip is a video with sound on an unlocked track, which can be detached, so a row's
// kind is what gets it refused.
void TestTimelineEdits::detachAudio_refused()
{
    QFETCH(QString, kind);
    EditFixture f;
    Clip c = f.clip(0, 0, Second);
    QUuid trackId = f.videoTrack;
    if (kind == "silent")
        c.assetId = f.silent;
    if (kind == "missing")
        c.assetId = QUuid::createUuid();
    if (kind == "audio track") {
        c.assetId = f.sound;
        trackId = f.audioTrack;
    }
    const QUuid id = f.place(trackId, c);
    // It is the video track that is locked here. Detaching has to mute the clip on it, so it
    // cannot go ahead.
    f.project.track(f.videoTrack)->locked = kind == "locked";
    const QUuid target = kind == "unknown" ? QUuid::createUuid() : id;
    f.expectRefused([&] { return !f.project.detachAudio(target).isNull(); });
}

// Three angles overlap at 5 s: a from 0 to 10 s, b from 1 s to 8 s, and c from 5 s on.
void TestTimelineEdits::switchAngle_showsOnlyTheChosenAngle()
{
    EditFixture f;
    const QUuid v2 = f.project.addTrack(TrackKind::Video);
    const QUuid v3 = f.project.addTrack(TrackKind::Video);
    const QUuid a = f.place(f.videoTrack, f.clip(0, 0, 10 * Second));
    const QUuid b = f.place(v2, f.clip(Second, 0, 7 * Second));
    const QUuid c = f.place(v3, f.clip(5 * Second, 0, 4 * Second)); // starts on the switch

    QVERIFY(f.project.switchAngle(5 * Second, b));

    // a and b are cut at 5 s. c already starts there, so it stays whole and is hidden or shown as
    // one clip.
    QCOMPARE(f.project.track(f.videoTrack)->clips.size(), 2);
    QCOMPARE(f.project.track(v2)->clips.size(), 2);
    QCOMPARE(f.project.track(v3)->clips.size(), 1);
    // Before the switch nothing changes; from it on only b's piece shows.
    QVERIFY(!f.at(a).hidden);
    QVERIFY(!f.at(b).hidden);
    // Tails are appended, so the last clip of a track is the piece that starts at the switch.
    QVERIFY(f.project.track(f.videoTrack)->clips.last().hidden);
    QVERIFY(!f.project.track(v2)->clips.last().hidden);
    QVERIFY(f.at(c).hidden);
    QCOMPARE(f.project.track(v2)->clips.last().timelineStart, 5 * Second);

    // Switching back later at the same place only flips the flags.
    QVERIFY(f.project.switchAngle(5 * Second, c));
    // All the pieces already start at 5 s, so nothing is cut a second time and the count stays at
    // 2.
    QCOMPARE(f.project.track(f.videoTrack)->clips.size(), 2);
    QVERIFY(f.project.track(v2)->clips.last().hidden);
    QVERIFY(!f.at(c).hidden);
}

void TestTimelineEdits::switchAngle_twoAnglesOnOneTrack()
{
    // Two angles stacked on one track: each piece is the one cut from its
    // own clip, not whichever clip of the track happens to start there.
    EditFixture f;
    const QUuid v2 = f.project.addTrack(TrackKind::Video);
    const QUuid a = f.place(f.videoTrack, f.clip(0, 0, 10 * Second));
    const QUuid b = f.place(f.videoTrack, f.clip(2 * Second, 0, 6 * Second));
    f.place(v2, f.clip(0, 0, 10 * Second));

    QVERIFY(f.project.switchAngle(5 * Second, a));
    const QList<Clip> &stacked = f.project.track(f.videoTrack)->clips;
    // The two originals come first, followed by their tails in the same order: index 2 is cut from
    // a, index 3 from b.
    QCOMPARE(stacked.size(), 4);
    const Clip &fromA = stacked.at(2);
    const Clip &fromB = stacked.at(3);
    // Both tails start at 5 s on the timeline, so the source time has to tell them apart: 5 s - 0
    // for a, and 5 s - 2 s = 3 s for b.
    QCOMPARE(fromA.sourceIn, 5 * Second);
    QCOMPARE(fromB.sourceIn, 3 * Second);
    QVERIFY(!fromA.hidden);
    QVERIFY(fromB.hidden);
    QVERIFY(f.project.track(v2)->clips.last().hidden);
    // The parts before the switch stay visible for both angles, including the one not chosen.
    QVERIFY(!f.at(a).hidden && !f.at(b).hidden);
}

void TestTimelineEdits::switchAngle_refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a single angle") << "single";
    QTest::newRow("chosen clip not under the time") << "elsewhere";
    QTest::newRow("second angle on a locked track") << "locked";
}

void TestTimelineEdits::switchAngle_refused()
{
    QFETCH(QString, kind);
    EditFixture f;
    const QUuid v2 = f.project.addTrack(TrackKind::Video);
    const QUuid a = f.place(f.videoTrack, f.clip(0, 0, 10 * Second));
    // Without this clip, a is the only one under 5 s and there is no other angle to switch from.
    if (kind != "single")
        f.place(v2, f.clip(0, 0, 10 * Second));
    // Lies on the second track but far from 5 s, so it does not count as an angle at the switch
    // and the "single" row stays single.
    const QUuid elsewhere = f.place(v2, f.clip(20 * Second, 0, Second));
    // The chosen clip a is on the unlocked track. The switch is still refused, as the other angle
    // could not be cut and hidden.
    f.project.track(v2)->locked = kind == "locked";
    const QUuid chosen = kind == "elsewhere" ? elsewhere : a;
    f.expectRefused([&] { return f.project.switchAngle(5 * Second, chosen); });
}

// Runs the class with a QCoreApplication, as no GUI is needed. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTimelineEdits)
#include "tst_timelineedits.moc"
