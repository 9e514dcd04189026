/*
 * Checks the project's roll, slide, slip and crossfade edits, with accepted cases and refused
 * ones. Each test builds its own fixture, places clips, calls the project with a clip's id and
 * reads the clips back by id. Positions are ticks, 1,000,000 to the second. The range tests pin
 * down the lowest and highest distance, and the edit tests then step onto those limits and one
 * tick past them. Signal spies are created after the clips are placed, so they count just the
 * signals of the edit under test.
 */
#include "document/cutrules.h"
#include "document/project.h"

#include "editfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace vvs;
using namespace vvs::testing;

namespace {

// Source range, speed and direction of one clip of a table row.
struct Side
{
    // The range in source ticks, with in below out for both directions; a reversed clip plays it
    // from out down to in.
    Tick in = 0;
    Tick out = 0;
    double speed = 1.0;
    bool reverse = false;
};

} // namespace

// Lets QVariant carry a Side, which the table columns and QFETCH need. The macro has to stand at
// global scope, so the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Side)

namespace {

Side fwd(Tick in, Tick out, double speed = 1.0)
{
    return {in, out, speed, false};
}

// rev(2 s, 6 s) starts playing at source 6 s and ends at 2 s, so its end on the timeline grows by
// lowering in, not by raising out.
Side rev(Tick in, Tick out, double speed = 1.0)
{
    return {in, out, speed, true};
}

QList<Tick> sourceOf(const Clip &c)
{
    return {c.sourceIn, c.sourceOut};
}

// Two 10-second clips: the left one at 0, the right one at its end plus gap.
struct RollPair
{
    EditFixture f;
    QUuid left;
    QUuid right;

    // The left clip goes in first because the right one's start is read from its actual end, which
    // depends on speed: 4 s of source at speed 2 end at 2 s, and the right clip starts there. A
    // gap of 0 makes the clips touch, which a roll requires.
    RollPair(Side l, Side r, Tick gap = 0)
    {
        left = f.place(f.videoTrack, f.clip(0, l.in, l.out, l.speed, l.reverse));
        right = f.place(f.videoTrack, f.clip(clipEnd(f.at(left)) + gap, r.in, r.out, r.speed, r.reverse));
    }
};

// Before, middle and after, touching: 0-4 s, 4-6 s, 6-8 s.
struct SlideRun
{
    EditFixture f;
    QUuid before;
    QUuid middle;
    QUuid after;

    // Clips are placed in timeline order, and the tests rely on it by using list indexes 0, 1 and
    // 2. The last clip has 1 s of source ahead of its range, which limits a slide to the left,
    // while its 2 s length limits a slide to the right.
    SlideRun()
    {
        before = f.place(f.videoTrack, f.clip(0, 0, 4 * Second));
        middle = f.place(f.videoTrack, f.clip(4 * Second, 5 * Second, 7 * Second));
        after = f.place(f.videoTrack, f.clip(6 * Second, Second, 3 * Second));
    }
};

} // namespace

class TestTrimEdits : public QObject
{
    Q_OBJECT

private slots:
    void rollEditRange_data();
    void rollEditRange();
    void rollEditRange_refused_data();
    void rollEditRange_refused();
    void rollEdit_data();
    void rollEdit();
    void rollEdit_refused_data();
    void rollEdit_refused();
    void rollEdit_markers();

    void slideEditRange_data();
    void slideEditRange();
    void slideEdit_data();
    void slideEdit();
    void slideEdit_refused_data();
    void slideEdit_refused();

    void slipClip_data();
    void slipClip();

    void applyCrossfade_data();
    void applyCrossfade();
    void applyCrossfade_refused_data();
    void applyCrossfade_refused();
    void removeCrossfade_restoresTheTrack();
    void removeCrossfade_withoutCrossfade();
    void removeCrossfade_refused();
};

void TestTrimEdits::rollEditRange_data()
{
    QTest::addColumn<Side>("left");
    QTest::addColumn<Side>("right");
    QTest::addColumn<bool>("possible");
    QTest::addColumn<Tick>("lowest");
    QTest::addColumn<Tick>("highest");

    const Tick s = Second;
    // Moving the cut left uncovers source ahead of the right clip, and 1 s is there. Moving it
    // right shortens that clip, which must keep one frame: 2,000,000 - 33,333 = 1,966,667, less
    // than the 6 s the left clip could still grow.
    QTest::newRow("plain") << fwd(0, 4 * s) << fwd(s, 3 * s) << true << -s << Tick(1966667);
    QTest::newRow("reversed left") << rev(2 * s, 6 * s) << fwd(s, 3 * s) << true << -s << Tick(1966667);
    // A reversed left clip grows from its sourceIn: none left.
    QTest::newRow("reversed left at sourceIn 0") << rev(0, 4 * s) << fwd(s, 3 * s) << true << -s << Tick(0);
    // A reversed right clip grows at its sourceOut, where 7 s are left in the asset, so the left
    // clip's length decides: 4 s less one frame.
    QTest::newRow("reversed right") << fwd(0, 4 * s) << rev(s, 3 * s) << true << Tick(-3966667) << Tick(1966667);
    // Distances are timeline ticks, so source is divided by speed. The left clip lasts 2 s and may
    // give up all but a frame; its 6 s of remaining source yield 3 s, less than the right clip's 4
    // s minus a frame.
    QTest::newRow("sped-up and slowed") << fwd(0, 4 * s, 2.0) << fwd(s, 3 * s, 0.5) << true << Tick(-1966667)
                                        << 3 * s;
    // trunc(1,000,000 / 3) = 333,333 ticks of timeline from a second of source.
    QTest::newRow("reserve truncated") << fwd(0, 9 * s, 3.0) << fwd(s, 3 * s, 3.0) << true << Tick(-333333)
                                       << Tick(333333);
    // The left clip already ends at the asset's end and the right one starts at 0, so both bounds
    // are 0 and the answer is false. The reversed left at sourceIn 0 still has one free direction,
    // so that row is true.
    QTest::newRow("no reserve either way") << fwd(0, 10 * s) << fwd(0, 3 * s) << false << Tick(0) << Tick(0);
}

void TestTrimEdits::rollEditRange()
{
    QFETCH(Side, left);
    QFETCH(Side, right);
    QFETCH(bool, possible);
    QFETCH(Tick, lowest);
    QFETCH(Tick, highest);

    RollPair p(left, right);
    // 99 is no row's bound, so an output that was left unwritten fails the comparison.
    Tick low = 99;
    Tick high = 99;
    const QList<Track> before = p.f.project.tracks;
    QCOMPARE(p.f.project.rollEditRange(p.left, &low, &high), possible);
    QCOMPARE(low, lowest);
    QCOMPARE(high, highest);
    QVERIFY(p.f.project.tracks == before);
    QCOMPARE(p.f.project.rollEditRange(p.left, nullptr, nullptr), possible);
}

void TestTrimEdits::rollEditRange_refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("one tick apart") << "gap";
    QTest::newRow("no clip after") << "last";
    QTest::newRow("locked track") << "locked";
    QTest::newRow("left is a still") << "left still";
    QTest::newRow("right is a still") << "right still";
    QTest::newRow("right is a title") << "title";
    QTest::newRow("right is an image without duration") << "image";
    QTest::newRow("right's asset is missing") << "missing";
    QTest::newRow("left at speed 0") << "speed";
    QTest::newRow("unknown clip") << "unknown";
}

void TestTrimEdits::rollEditRange_refused()
{
    QFETCH(QString, kind);
    RollPair p(fwd(0, 4 * Second), fwd(Second, 3 * Second), kind == "gap" ? 1 : 0);
    EditFixture &f = p.f;
    Clip &l = f.project.track(f.videoTrack)->clips[0];
    Clip &r = f.project.track(f.videoTrack)->clips[1];
    if (kind == "left still")
        l.freezeFrame = true; // lasts 3 s: the right clip no longer touches it
    if (kind == "left still")
        r.timelineStart = 3 * Second;
    if (kind == "right still")
        r.freezeFrame = true;
    if (kind == "title")
        r.assetId = QUuid();
    if (kind == "image")
        r.assetId = f.image;
    if (kind == "missing")
        r.assetId = QUuid::createUuid();
    if (kind == "speed") {
        l.speed = 0.0; // lasts 0: the right clip now starts where it ends
        r.timelineStart = 0;
    }
    f.project.track(f.videoTrack)->locked = kind == "locked";
    const QUuid target = kind == "unknown" ? QUuid::createUuid() : kind == "last" ? p.right : p.left;

    Tick low = 99;
    Tick high = 99;
    // A refusal must still write both outputs, as 0 and 0, replacing the 99s.
    f.expectRefused([&] { return f.project.rollEditRange(target, &low, &high); });
    QCOMPARE(low, Tick(0));
    QCOMPARE(high, Tick(0));
    // Half a second to the left lies inside the plain pair's range of -1 s to 1,966,667 ticks, so
    // what is refused is the condition of the clips and not the distance.
    f.expectRefused([&] { return f.project.rollEdit(target, -Second / 2); });
}

void TestTrimEdits::rollEdit_data()
{
    QTest::addColumn<Side>("left");
    QTest::addColumn<Side>("right");
    QTest::addColumn<Tick>("delta");
    QTest::addColumn<QList<Tick>>("leftSource");
    QTest::addColumn<QList<Tick>>("rightSource");

    const Tick s = Second;
    // Each side converts the distance with its own speed: 1 s of timeline moves the left sourceOut
    // by 2 s, from 4 s to 6 s, and the right sourceIn by 1 s.
    QTest::newRow("left at speed 2") << fwd(0, 4 * s, 2.0) << fwd(s, 3 * s) << s << QList<Tick>{0, 6 * s}
                                     << QList<Tick>{2 * s, 3 * s};
    QTest::newRow("right at speed 1.5") << fwd(0, 4 * s) << fwd(2 * s, 8 * s, 1.5) << Tick(-s)
                                        << QList<Tick>{0, 3 * s} << QList<Tick>{500000, 8 * s};
    // When reversed, the cut touches the left clip's sourceIn and the right clip's sourceOut. Half
    // a second to the left shortens the first, from 2 s to 2.5 s, and lengthens the second, from 3
    // s to 3.5 s.
    QTest::newRow("both reversed") << rev(2 * s, 6 * s) << rev(s, 3 * s) << Tick(-500000)
                                   << QList<Tick>{2500000, 6 * s} << QList<Tick>{s, 3500000};
    QTest::newRow("both reversed, later") << rev(2 * s, 6 * s) << rev(s, 3 * s) << Tick(500000)
                                          << QList<Tick>{1500000, 6 * s} << QList<Tick>{s, 2500000};
    QTest::newRow("to the lowest") << fwd(0, 4 * s) << fwd(s, 3 * s) << Tick(-s) << QList<Tick>{0, 3 * s}
                                   << QList<Tick>{0, 3 * s};
    QTest::newRow("to the highest") << fwd(0, 4 * s) << fwd(s, 3 * s) << Tick(1966667)
                                    << QList<Tick>{0, 5966667} << QList<Tick>{2966667, 3 * s};
}

void TestTrimEdits::rollEdit()
{
    QFETCH(Side, left);
    QFETCH(Side, right);
    QFETCH(Tick, delta);
    QFETCH(QList<Tick>, leftSource);
    QFETCH(QList<Tick>, rightSource);

    RollPair p(left, right);
    const Tick cut = p.f.at(p.right).timelineStart;
    QSignalSpy changed(&p.f.project, &Project::changed);
    QSignalSpy structure(&p.f.project, &Project::structureChanged);
    QVERIFY(p.f.project.rollEdit(p.left, delta));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(structure.count(), 1);
    QCOMPARE(sourceOf(p.f.at(p.left)), leftSource);
    QCOMPARE(sourceOf(p.f.at(p.right)), rightSource);
    // The left clip stays at 0 and the shared cut moves: its end and the right clip's start must
    // both land on cut + delta, with no gap or overlap.
    QCOMPARE(p.f.at(p.left).timelineStart, Tick(0));
    QCOMPARE(p.f.at(p.right).timelineStart, cut + delta);
    QCOMPARE(clipEnd(p.f.at(p.left)), cut + delta);
}

void TestTrimEdits::rollEdit_refused_data()
{
    QTest::addColumn<Tick>("delta");
    QTest::newRow("zero") << Tick(0);
    // A distance past a limit is refused outright and not shortened to fit, even for a single
    // tick.
    QTest::newRow("a tick past the lowest") << Tick(-Second - 1);
    QTest::newRow("a tick past the highest") << Tick(1966668);
}

void TestTrimEdits::rollEdit_refused()
{
    QFETCH(Tick, delta);
    RollPair p(fwd(0, 4 * Second), fwd(Second, 3 * Second));
    p.f.expectRefused([&] { return p.f.project.rollEdit(p.left, delta); });
}

void TestTrimEdits::rollEdit_markers()
{
    RollPair later(fwd(0, 4 * Second), fwd(Second, 3 * Second));
    Clip &r = later.f.project.track(later.f.videoTrack)->clips[1];
    // Marker times count from the clip's start. Rolling one tick to the right takes one tick off
    // the head: 0 becomes -1 and is dropped, 1,000,000 becomes 999,999, and the marker at the end
    // moves along with the end.
    r.clipMarkers = {clipMarker(0, "on the cut"), clipMarker(Second, "inside"), clipMarker(2 * Second, "at the end")};
    QVERIFY(later.f.project.rollEdit(later.left, 1));
    QCOMPARE(markerTimes(later.f.at(later.right)), (QList<Tick>{Second - 1, 2 * Second - 1}));

    RollPair earlier(fwd(0, 4 * Second), fwd(Second, 3 * Second));
    Clip &l = earlier.f.project.track(earlier.f.videoTrack)->clips[0];
    // The left clip shrinks from 4 s to 3 s. A marker exactly on the new end is kept and one a
    // tick later is dropped; the times do not shift because the clip's start stays.
    l.clipMarkers = {clipMarker(3 * Second, "on the new end"), clipMarker(3 * Second + 1, "past it")};
    QVERIFY(earlier.f.project.rollEdit(earlier.left, -Second));
    QCOMPARE(markerTimes(earlier.f.at(earlier.left)), QList<Tick>{3 * Second});
}

void TestTrimEdits::slideEditRange_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("possible");
    QTest::addColumn<Tick>("lowest");
    QTest::addColumn<Tick>("highest");

    // The limits come from the neighbours: the right one has 1 s of source ahead of its sourceIn
    // and must keep one frame of its 2 s.
    QTest::newRow("between two") << "" << true << -Second << Tick(1966667);
    // The middle clip's own source does not matter: a title slides too.
    QTest::newRow("a title between two") << "title" << true << -Second << Tick(1966667);
    QTest::newRow("only a left neighbour") << "no after" << false << Tick(0) << Tick(0);
    QTest::newRow("only a right neighbour") << "no before" << false << Tick(0) << Tick(0);
    QTest::newRow("middle is a still") << "still" << false << Tick(0) << Tick(0);
    QTest::newRow("right neighbour is a title") << "after title" << false << Tick(0) << Tick(0);
    QTest::newRow("left neighbour reversed") << "before reversed" << true << -Second << Tick(0);
    QTest::newRow("locked track") << "locked" << false << Tick(0) << Tick(0);
}

void TestTrimEdits::slideEditRange()
{
    QFETCH(QString, kind);
    QFETCH(bool, possible);
    QFETCH(Tick, lowest);
    QFETCH(Tick, highest);

    SlideRun run;
    Track &t = *run.f.project.track(run.f.videoTrack);
    if (kind == "title")
        t.clips[1].assetId = QUuid();
    if (kind == "no after")
        t.clips[2].timelineStart += 1;
    if (kind == "no before")
        t.clips[0].timelineStart -= 1;
    if (kind == "still")
        t.clips[1].freezeFrame = true;
    if (kind == "after title")
        t.clips[2].assetId = QUuid();
    if (kind == "before reversed")
        t.clips[0].reverse = true; // sourceIn 0: nothing left after its end
    t.locked = kind == "locked";

    Tick low = 99;
    Tick high = 99;
    QCOMPARE(run.f.project.slideEditRange(run.middle, &low, &high), possible);
    QCOMPARE(low, lowest);
    QCOMPARE(high, highest);
}

void TestTrimEdits::slideEdit_data()
{
    QTest::addColumn<Tick>("delta");
    QTest::addColumn<QList<Tick>>("beforeMarkers");
    QTest::addColumn<QList<Tick>>("afterMarkers");

    // Markers: before at 3.5 s, after at 0 and 1.5 s.
    QTest::newRow("later") << Second << QList<Tick>{3500000} << QList<Tick>{500000};
    // The left neighbour now ends at 3 s, so its marker at 3.5 s goes. The right one gains 1 s at
    // its head, so its markers move from 0 and 1.5 s to 1 s and 2.5 s.
    QTest::newRow("earlier") << Tick(-Second) << QList<Tick>{} << QList<Tick>{Second, 2500000};
    // The right neighbour loses 1,966,667 ticks at its head, so even its marker at 1,500,000 falls
    // before the new start.
    QTest::newRow("to the highest") << Tick(1966667) << QList<Tick>{3500000} << QList<Tick>{};
}

void TestTrimEdits::slideEdit()
{
    QFETCH(Tick, delta);
    QFETCH(QList<Tick>, beforeMarkers);
    QFETCH(QList<Tick>, afterMarkers);

    SlideRun run;
    Track &t = *run.f.project.track(run.f.videoTrack);
    t.clips[0].clipMarkers = {clipMarker(3500000, "p")};
    t.clips[1].clipMarkers = {clipMarker(Second, "s")};
    t.clips[2].clipMarkers = {clipMarker(0, "n0"), clipMarker(1500000, "n1")};
    const Clip middle = t.clips[1];

    QSignalSpy changed(&run.f.project, &Project::changed);
    QVERIFY(run.f.project.slideEdit(run.middle, delta));
    QCOMPARE(changed.count(), 1);

    const Clip &before = run.f.at(run.before);
    const Clip &moved = run.f.at(run.middle);
    const Clip &after = run.f.at(run.after);
    QCOMPARE(sourceOf(before), (QList<Tick>{0, 4 * Second + delta}));
    QCOMPARE(before.timelineStart, Tick(0));
    QCOMPARE(moved.timelineStart, 4 * Second + delta);
    // The middle clip changes place but keeps its source and markers; the neighbours take up the
    // difference, the left at its sourceOut and the right at its sourceIn.
    QCOMPARE(sourceOf(moved), sourceOf(middle));
    QCOMPARE(moved.clipMarkers, middle.clipMarkers);
    QCOMPARE(after.timelineStart, 6 * Second + delta);
    QCOMPARE(sourceOf(after), (QList<Tick>{Second + delta, 3 * Second}));
    QCOMPARE(clipEnd(before), moved.timelineStart);
    QCOMPARE(clipEnd(moved), after.timelineStart);
    QCOMPARE(markerTimes(before), beforeMarkers);
    QCOMPARE(markerTimes(after), afterMarkers);
}

void TestTrimEdits::slideEdit_refused_data()
{
    QTest::addColumn<Tick>("delta");
    QTest::addColumn<bool>("onlyLeftNeighbour");
    QTest::newRow("zero") << Tick(0) << false;
    QTest::newRow("a tick past the lowest") << Tick(-Second - 1) << false;
    QTest::newRow("a tick past the highest") << Tick(1966668) << false;
    // Half a second is within the run's usual range, so the missing contact on the right is what
    // causes the refusal.
    QTest::newRow("only a left neighbour") << Tick(Second / 2) << true;
}

void TestTrimEdits::slideEdit_refused()
{
    QFETCH(Tick, delta);
    QFETCH(bool, onlyLeftNeighbour);
    SlideRun run;
    if (onlyLeftNeighbour)
        run.f.project.track(run.f.videoTrack)->clips[2].timelineStart = 20 * Second;
    run.f.expectRefused([&] { return run.f.project.slideEdit(run.middle, delta); });
}

void TestTrimEdits::slipClip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Tick>("in");
    QTest::addColumn<Tick>("out");
    QTest::addColumn<Tick>("delta");
    QTest::addColumn<bool>("accepted");

    const Tick s = Second;
    // Both source ends shift by the same distance and must stay within 0 and the asset's 10 s.
    QTest::newRow("later") << "" << s << 3 * s << s << true;
    QTest::newRow("back to the start") << "" << s << 3 * s << -s << true;
    QTest::newRow("a tick before the start") << "" << s << 3 * s << -s - 1 << false;
    QTest::newRow("at the asset's end, later") << "" << 8 * s << 10 * s << Tick(1) << false;
    QTest::newRow("at the asset's end, earlier") << "" << 8 * s << 10 * s << -s << true;
    // Direction does not alter the sign: a reversed clip's range moves to later source as well.
    QTest::newRow("reversed") << "reversed" << s << 3 * s << s << true;
    QTest::newRow("audio clip") << "audio" << s << 3 * s << s << true;
    // The shifted range would lie well inside the asset; it is refused because it has no length.
    QTest::newRow("empty range") << "" << 3 * s << 3 * s << s << false;
    QTest::newRow("zero") << "" << s << 3 * s << Tick(0) << false;
    QTest::newRow("still image") << "image" << s << 3 * s << s << false;
    QTest::newRow("title") << "title" << s << 3 * s << s << false;
    QTest::newRow("freeze frame") << "freeze" << s << 3 * s << s << false;
    QTest::newRow("missing asset") << "missing" << s << 3 * s << s << false;
    QTest::newRow("locked track") << "locked" << s << 3 * s << s << false;
}

void TestTrimEdits::slipClip()
{
    QFETCH(QString, kind);
    QFETCH(Tick, in);
    QFETCH(Tick, out);
    QFETCH(Tick, delta);
    QFETCH(bool, accepted);

    EditFixture f;
    Clip c = f.clip(2 * Second, in, out, 1.0, kind == "reversed");
    c.clipMarkers = {clipMarker(500000, "m")};
    c.transform.x.keyframes = {Keyframe{Second, 1.0, Interpolation::Linear}};
    if (kind == "audio")
        c.assetId = f.sound;
    if (kind == "image")
        c.assetId = f.image;
    if (kind == "title")
        c.assetId = QUuid();
    if (kind == "missing")
        c.assetId = QUuid::createUuid();
    c.freezeFrame = kind == "freeze";
    const QUuid trackId = kind == "audio" ? f.audioTrack : f.videoTrack;
    const QUuid id = f.place(trackId, c);
    f.project.track(trackId)->locked = kind == "locked";

    if (!accepted) {
        f.expectRefused([&] { return f.project.slipClip(id, delta); });
        return;
    }
    QSignalSpy structure(&f.project, &Project::structureChanged);
    QVERIFY(f.project.slipClip(id, delta));
    QCOMPARE(structure.count(), 1);
    // Comparing the whole clip with an edited copy shows that the position, the marker and the
    // keyframe stayed put while the source moved beneath them.
    Clip expected = c;
    expected.sourceIn = in + delta;
    expected.sourceOut = out + delta;
    QVERIFY(f.at(id) == expected);
}

void TestTrimEdits::applyCrossfade_data()
{
    QTest::addColumn<Tick>("wanted");
    QTest::addColumn<Tick>("overlap");

    // The overlap is capped at the 2 s clip length less one frame, and raised to one frame when
    // less is asked.
    QTest::newRow("more than fits") << 10 * Second << Tick(2000000 - Frame30);
    QTest::newRow("zero is one frame") << Tick(0) << Frame30;
    QTest::newRow("negative is one frame") << Tick(-Second) << Frame30;
    QTest::newRow("as asked") << Tick(750000) << Tick(750000);
}

void TestTrimEdits::applyCrossfade()
{
    QFETCH(Tick, wanted);
    QFETCH(Tick, overlap);

    EditFixture f;
    const QUuid before = f.place(f.videoTrack, f.clip(0, 0, 2 * Second));
    const QUuid clip = f.place(f.videoTrack, f.clip(2 * Second, 0, 2 * Second));
    const QUuid later = f.place(f.videoTrack, f.clip(4 * Second, 0, Second));
    const QUuid otherTrack = f.place(f.audioTrack, f.clip(4 * Second, 0, Second));

    QSignalSpy changed(&f.project, &Project::changed);
    QVERIFY(f.project.applyCrossfade(clip, wanted));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.at(before).timelineStart, Tick(0));
    // The overlap is made by pulling the clip and the one behind it on its track to the left. For
    // 750,000 the clip starts at 1.25 s and the later one at 3.25 s; the other track does not
    // follow.
    QCOMPARE(f.at(clip).timelineStart, 2 * Second - overlap);
    QCOMPARE(f.at(later).timelineStart, 4 * Second - overlap);
    QCOMPARE(f.at(otherTrack).timelineStart, 4 * Second);
    QCOMPARE(f.at(clip).transitionIn, QStringLiteral("crossfade"));
    QCOMPARE(f.at(clip).transitionInDuration, overlap);
    QCOMPARE(f.at(before).transitionOut, QStringLiteral("fade"));
    QCOMPARE(f.at(before).transitionOutDuration, overlap);

    // A second crossfade on the same clip is refused.
    f.expectRefused([&] { return f.project.applyCrossfade(clip, wanted); });
}

void TestTrimEdits::applyCrossfade_refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a tick apart") << "gap";
    QTest::newRow("previous clip is a still") << "previous still";
    QTest::newRow("the clip is a still") << "still";
    QTest::newRow("shorter than two frames") << "short";
    QTest::newRow("locked track") << "locked";
    QTest::newRow("first clip of the track") << "first";
}

void TestTrimEdits::applyCrossfade_refused()
{
    QFETCH(QString, kind);
    EditFixture f;
    Clip p = f.clip(0, 0, 2 * Second);
    p.freezeFrame = kind == "previous still";
    // A frozen clip then also ends at 2 s and touches the next one, so it is refused for being a
    // still and not for its position.
    p.freezeDuration = 2 * Second;
    const QUuid first = f.place(f.videoTrack, p);
    // The short case has 2 * 33,333 - 1 = 66,665 ticks. Keeping one frame would leave 33,332 for
    // the overlap, a tick less than the one frame it needs.
    Clip c = f.clip(kind == "gap" ? 2 * Second + 1 : 2 * Second, 0, kind == "short" ? 2 * Frame30 - 1 : Second);
    c.freezeFrame = kind == "still";
    const QUuid clip = f.place(f.videoTrack, c);
    f.project.track(f.videoTrack)->locked = kind == "locked";
    const QUuid target = kind == "first" ? first : clip;
    f.expectRefused([&] { return f.project.applyCrossfade(target, Second); });
}

void TestTrimEdits::removeCrossfade_restoresTheTrack()
{
    EditFixture f;
    f.place(f.videoTrack, f.clip(0, 0, 2 * Second));
    const QUuid clip = f.place(f.videoTrack, f.clip(2 * Second, 0, 2 * Second));
    f.place(f.videoTrack, f.clip(4 * Second, 0, Second));
    const QList<Track> original = f.project.tracks;

    // Asks for more than fits, so the overlap is the capped 1,966,667: the clips then start at
    // 33,333 and 2,033,333, and removal must add the same amount back to both.
    QVERIFY(f.project.applyCrossfade(clip, 10 * Second));
    QSignalSpy changed(&f.project, &Project::changed);
    QVERIFY(f.project.removeCrossfade(clip));
    QCOMPARE(changed.count(), 1);
    // Positions back, both transitions "none" with 0.5 s: the track as it was.
    QVERIFY(f.project.tracks == original);
}

void TestTrimEdits::removeCrossfade_withoutCrossfade()
{
    EditFixture f;
    const QUuid before = f.place(f.videoTrack, f.clip(0, 0, 2 * Second));
    Clip c = f.clip(Second, 0, 2 * Second);
    // An overlap of 300,000 from 1 s would end at 1.3 s, but the previous clip ends at 2 s, so
    // removal clears the transition and moves nothing.
    c.transitionIn = QStringLiteral("crossfade"); // its partner no longer ends where the overlap did
    c.transitionInDuration = 300000;
    const QUuid crossfaded = f.place(f.videoTrack, c);
    Clip d = f.clip(3 * Second, 0, Second);
    d.transitionIn = QStringLiteral("wipe-left");
    d.transitionInDuration = 100000;
    const QUuid plain = f.place(f.videoTrack, d);

    QSignalSpy changed(&f.project, &Project::changed);
    // Removing also succeeds on a transition that is not a crossfade, and resets it in the same
    // way.
    QVERIFY(f.project.removeCrossfade(plain));
    QVERIFY(f.project.removeCrossfade(crossfaded));
    QCOMPARE(changed.count(), 2);
    for (const QUuid &id : {plain, crossfaded}) {
        QCOMPARE(f.at(id).transitionIn, QStringLiteral("none"));
        QCOMPARE(f.at(id).transitionInDuration, Tick(500000));
    }
    QCOMPARE(f.at(crossfaded).timelineStart, Second);
    QCOMPARE(f.at(plain).timelineStart, 3 * Second);
    QCOMPARE(f.at(before).timelineStart, Tick(0));
}

void TestTrimEdits::removeCrossfade_refused()
{
    EditFixture f;
    f.place(f.videoTrack, f.clip(0, 0, 2 * Second));
    const QUuid clip = f.place(f.videoTrack, f.clip(2 * Second, 0, 2 * Second));
    // A real crossfade comes first, so the lock alone stands in the way of removing it.
    QVERIFY(f.project.applyCrossfade(clip, Second));
    f.project.track(f.videoTrack)->locked = true;
    f.expectRefused([&] { return f.project.removeCrossfade(clip); });
    f.expectRefused([&] { return f.project.removeCrossfade(QUuid::createUuid()); });
}

QTEST_GUILESS_MAIN(TestTrimEdits)
#include "tst_trimedits.moc"
