// Timeline geometry, hit testing, snapping, view state and zoom.

#include "timelinefixture.h"

#include <QWheelEvent>

#include <cmath>

using namespace vvs;
using namespace vvs::testing;

using Access = TimelineWidgetTestAccess;

// Lets Qt Test keep this enum in a data column and fetch it again. The macro has to stand outside
// any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(vvs::TimelineDragMode)

class TimelineGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void hitZones_data();
    void hitZones();
    void shortClipsKeepFourPixels();
    void trackRows();
    void snapToFrameRounds_data();
    void snapToFrameRounds();
    void snapCandidates_data();
    void snapCandidates();
    void xToTimeRoundsAndSnaps();
    void inOutRange();
    void zoomClamps_data();
    void zoomClamps();
    void wheelZoom_data();
    void wheelZoom();
    void minimumSize();
    void trackSelectionFollowsTheProject();
    void playheadNeverNegative();
};

// A time t is drawn at x = 140 + 100 * t in seconds, which puts the clip's start at 240. Each trim
// zone is seven columns wide, 240 to 246 and 433 to 439, and everything between them moves the
// clip.
void TimelineGeometryTest::hitZones_data()
{
    // One clip from 1 s to 3 s on the video row: pixels 240..439.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("onClip");
    QTest::addColumn<TimelineDragMode>("zone");
    // The ruler is 28 px high, so y = 27 is its last line. It scrubs across the full width, also
    // above the track headers.
    QTest::newRow("ruler") << QPoint(300, 27) << false << TimelineDragMode::Scrub;
    QTest::newRow("ruler over header") << QPoint(10, 5) << false << TimelineDragMode::Scrub;
    QTest::newRow("left edge") << QPoint(240, VideoRowY) << true << TimelineDragMode::TrimStart;
    QTest::newRow("6 px right of left edge") << QPoint(246, VideoRowY) << true << TimelineDragMode::TrimStart;
    QTest::newRow("7 px right of left edge") << QPoint(247, VideoRowY) << true << TimelineDragMode::Move;
    QTest::newRow("6 px left of last column") << QPoint(433, VideoRowY) << true << TimelineDragMode::TrimEnd;
    QTest::newRow("7 px left of last column") << QPoint(432, VideoRowY) << true << TimelineDragMode::Move;
    QTest::newRow("last column") << QPoint(439, VideoRowY) << true << TimelineDragMode::TrimEnd;
    QTest::newRow("past the clip") << QPoint(440, VideoRowY) << false << TimelineDragMode::None;
    // The row starts at y = 28 and the clip is inset by 4 px at the top and bottom. It therefore
    // covers y = 32 to 81, 50 px of the 58 px row.
    QTest::newRow("gap above the clip") << QPoint(300, 31) << false << TimelineDragMode::None;
    QTest::newRow("clip top") << QPoint(300, 32) << true << TimelineDragMode::Move;
    QTest::newRow("clip bottom") << QPoint(300, 81) << true << TimelineDragMode::Move;
    QTest::newRow("gap below the clip") << QPoint(300, 82) << false << TimelineDragMode::None;
    QTest::newRow("other row") << QPoint(300, AudioRowY) << false << TimelineDragMode::None;
    QTest::newRow("below every row") << QPoint(300, 300) << false << TimelineDragMode::None;
}

void TimelineGeometryTest::hitZones()
{
    QFETCH(QPoint, point);
    QFETCH(bool, onClip);
    QFETCH(TimelineDragMode, zone);
    TimelineFixture f;
    const QUuid id = f.place(f.videoTrack, 1 * Second, 0, 2 * Second);
    const TimelineHit hit = Access::hitTest(f.widget, point);
    QCOMPARE(hit.zone, zone);
    QCOMPARE(hit.clipId, onClip ? id : QUuid());
    // Off a clip the track index is -1, even when the point lies on an existing row.
    QCOMPARE(hit.trackIndex, onClip ? 0 : -1);
}

// The clip lasts a single tick, far less than a pixel at 80 px/s, but is still drawn 4 px wide so
// that it can be grabbed. It starts at 140 + 80 = 220 and ends with column 223.
void TimelineGeometryTest::shortClipsKeepFourPixels()
{
    TimelineFixture f;
    f.widget.setPixelsPerSecond(80);
    const QUuid id = f.place(f.videoTrack, 1 * Second, 0, 1);
    const QRect r = Access::clipRect(f.widget, 0, f.clip(id));
    QCOMPARE(r, QRect(220, 32, 4, 50));
    // Narrower than both edge zones together: the left one wins everywhere.
    QCOMPARE(Access::hitTest(f.widget, QPoint(223, VideoRowY)).zone, TimelineDragMode::TrimStart);
    QCOMPARE(Access::hitTest(f.widget, QPoint(224, VideoRowY)).zone, TimelineDragMode::None);
}

// Row positions add up the heights of the tracks above. With the first row at 40 px it covers y =
// 28 to 67, the second, still 58 px high, covers 68 to 125, and y = 126 is below both.
void TimelineGeometryTest::trackRows()
{
    TimelineFixture f;
    f.project.tracks[0].height = 40;
    QCOMPARE(Access::trackAt(f.widget, 27), -1);
    QCOMPARE(Access::trackAt(f.widget, 28), 0);
    QCOMPARE(Access::trackAt(f.widget, 67), 0);
    QCOMPARE(Access::trackAt(f.widget, 68), 1);
    QCOMPARE(Access::trackAt(f.widget, 125), 1);
    QCOMPARE(Access::trackAt(f.widget, 126), -1);
    const QUuid id = f.place(f.audioTrack, 0, 0, Second);
    // The second row begins at 68, and the 4 px inset puts the clip at 72. One second at 100 px/s
    // is 100 px wide.
    QCOMPARE(Access::clipRect(f.widget, 1, f.clip(id)), QRect(140, 72, 100, 50));
}

// The time is rounded to the nearest whole frame and turned back into ticks. 50,000 ticks at 30
// fps are 1.5 frames, so frame 2 or 66,667 ticks; 49,000 are 1.47 frames, so frame 1 or 33,333
// ticks.
void TimelineGeometryTest::snapToFrameRounds_data()
{
    QTest::addColumn<Tick>("t");
    QTest::addColumn<double>("fps");
    QTest::addColumn<Tick>("expected");
    QTest::newRow("frame start") << Tick(33333) << 30.0 << Tick(33333);
    QTest::newRow("half a frame rounds up") << Tick(50000) << 30.0 << Tick(66667);
    QTest::newRow("below half rounds down") << Tick(49000) << 30.0 << Tick(33333);
    // 1,020,001 ticks are just over 25.5 frames, so the result is frame 26 at 1,040,000.
    QTest::newRow("25 fps") << Tick(1020001) << 25.0 << Tick(1040000);
    // Halves round away from zero: -1.5 frames become -2, not -1.
    QTest::newRow("negative") << Tick(-50000) << 30.0 << Tick(-66667);
    // Without a positive frame rate there is no grid to round to, so the time comes back
    // unchanged.
    QTest::newRow("no frame rate") << Tick(12345) << 0.0 << Tick(12345);
    QTest::newRow("negative frame rate") << Tick(12345) << -1.0 << Tick(12345);
}

void TimelineGeometryTest::snapToFrameRounds()
{
    QFETCH(Tick, t);
    QFETCH(double, fps);
    QFETCH(Tick, expected);
    QCOMPARE(Access::snapToFrame(t, fps), expected);
}

// The nearest candidate within the threshold wins. On equal distance zero comes before the
// playhead and the playhead before a clip edge.
void TimelineGeometryTest::snapCandidates_data()
{
    // At 100 px/s the threshold is 8 px = 80,000 ticks. A clip sits at
    // 3 s .. 5 s; a marker at 7 s.
    QTest::addColumn<Tick>("playhead");
    QTest::addColumn<Tick>("t");
    QTest::addColumn<bool>("excludeClip");
    QTest::addColumn<Tick>("expected");
    QTest::newRow("8 px from a clip start") << Tick(0) << 3 * Second - 8 * Pixel << false << 3 * Second;
    // One pixel outside the threshold, so the time stays as it was. The row before it shows that
    // exactly 8 px still snaps.
    QTest::newRow("9 px from a clip start") << Tick(0) << 3 * Second - 9 * Pixel << false << 3 * Second - 9 * Pixel;
    QTest::newRow("clip end") << Tick(0) << 5 * Second + 3 * Pixel << false << 5 * Second;
    // Neither edge of the excluded clip attracts, so the time near its end stays as it was.
    QTest::newRow("excluded clip") << Tick(0) << 5 * Second + 3 * Pixel << true << 5 * Second + 3 * Pixel;
    QTest::newRow("marker") << Tick(0) << 7 * Second - 2 * Pixel << false << 7 * Second;
    // The playhead is 8 px after the clip end and t lies 4 px from both, so only the order of the
    // candidates decides.
    QTest::newRow("playhead before a clip end at the same distance")
        << 5 * Second + 8 * Pixel << 5 * Second + 4 * Pixel << false << 5 * Second + 8 * Pixel;
    QTest::newRow("zero before the playhead at the same distance") << 8 * Pixel << 4 * Pixel << false << Tick(0);
    // The playhead is 1 px away and the clip end 4 px, so distance decides before the order of the
    // candidates does.
    QTest::newRow("nearer wins over earlier") << 5 * Second + 5 * Pixel << 5 * Second + 4 * Pixel << false
                                              << 5 * Second + 5 * Pixel;
}

void TimelineGeometryTest::snapCandidates()
{
    QFETCH(Tick, playhead);
    QFETCH(Tick, t);
    QFETCH(bool, excludeClip);
    QFETCH(Tick, expected);
    TimelineFixture f;
    const QUuid id = f.place(f.videoTrack, 3 * Second, 0, 2 * Second);
    f.project.addMarker(7 * Second, QStringLiteral("m"));
    f.widget.setPlayhead(playhead);
    // A null id excludes nothing.
    QCOMPARE(Access::snapTime(f.widget, t, excludeClip ? id : QUuid()), expected);
}

void TimelineGeometryTest::xToTimeRoundsAndSnaps()
{
    TimelineFixture f;
    f.place(f.videoTrack, 3 * Second, 0, 2 * Second);
    // Positions left of x = 140, where time zero is drawn, give 0 and not a negative time.
    QCOMPARE(Access::xToTime(f.widget, 20), Tick(0));        // over the header
    // 104 px are 1,040,000 ticks or 31.2 frames at 30 fps, which rounds to frame 31 at 1,033,333.
    QCOMPARE(Access::xToTime(f.widget, 140 + 104), Tick(1033333)); // frame-rounded
    // 294 px are 2.94 s, only 6 px short of the clip start at 3 s, so the result snaps to it.
    QCOMPARE(Access::xToTime(f.widget, 140 + 294), 3 * Second);    // snapped to the clip
    f.widget.setSnappingEnabled(false);
    // With snapping off, frame rounding still applies: 2.94 s are 88.2 frames, so frame 88 at
    // 2,933,333.
    QCOMPARE(Access::xToTime(f.widget, 140 + 294), Tick(2933333));
    f.project.frameRate = 0;
    // With no frame rate either, the plain position is left.
    QCOMPARE(Access::xToTime(f.widget, 140 + 294), Tick(2940000));
}

// Walks through the rule that an out point exists only together with an in point and lies after
// it. -1 stands for unset.
void TimelineGeometryTest::inOutRange()
{
    TimelineFixture f;
    // There is no in point yet, so the out point is refused and both stay unset.
    QVERIFY(!f.widget.setOutPoint(5 * Second));
    QCOMPARE(f.widget.inPoint(), Tick(-1));
    QCOMPARE(f.widget.outPoint(), Tick(-1));

    f.widget.setInPoint(-5);
    QCOMPARE(f.widget.inPoint(), Tick(0));
    // 1,020,000 ticks are 30.6 frames, which gives frame 31 at 1,033,333.
    f.widget.setInPoint(1 * Second + 20000); // rounds to the nearest frame
    QCOMPARE(f.widget.inPoint(), Tick(1033333));
    // 1,040,000 ticks are 31.2 frames and also round to frame 31. The comparison is made after
    // rounding, so an out point that is later in ticks can still be refused.
    QVERIFY(!f.widget.setOutPoint(1 * Second + 40000)); // the same frame: not after the in point
    QVERIFY(f.widget.setOutPoint(4 * Second));
    QCOMPARE(f.widget.outPoint(), 4 * Second);

    f.widget.setInPoint(2 * Second); // before the out point: kept
    QCOMPARE(f.widget.outPoint(), 4 * Second);
    // Moving the in point never fails. When the out point would no longer lie after it, the out
    // point is dropped.
    f.widget.setInPoint(4 * Second); // at the out point: unset
    QCOMPARE(f.widget.inPoint(), 4 * Second);
    QCOMPARE(f.widget.outPoint(), Tick(-1));

    f.widget.clearInOut();
    QCOMPARE(f.widget.inPoint(), Tick(-1));
    QCOMPARE(f.widget.outPoint(), Tick(-1));
}

// The scale is kept between 8 and 1200 px per second. Requests outside are moved to the nearer
// limit.
void TimelineGeometryTest::zoomClamps_data()
{
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("expected");
    QTest::newRow("inside") << 250.0 << 250.0;
    QTest::newRow("above") << 5000.0 << 1200.0;
    QTest::newRow("below") << 1.0 << 8.0;
    QTest::newRow("negative") << -3.0 << 8.0;
    // Every comparison with NaN is false, so an ordinary clamp could let it through. The lower
    // limit is expected here.
    QTest::newRow("not a number") << std::nan("") << 8.0;
}

void TimelineGeometryTest::zoomClamps()
{
    QFETCH(double, requested);
    QFETCH(double, expected);
    TimelineFixture f;
    f.widget.setPixelsPerSecond(requested);
    QCOMPARE(f.widget.pixelsPerSecond(), expected);
}

// Control with a wheel step up multiplies the scale by 1.15. A step down from 100 must give
// exactly 87, not the 86.96 that 100 / 1.15 would give.
void TimelineGeometryTest::wheelZoom_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("phase");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("accepted");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("in") << 100.0 << 120 << ctrl << int(Qt::NoScrollPhase) << 115.0 << true;
    QTest::newRow("out") << 100.0 << -120 << ctrl << int(Qt::NoScrollPhase) << 87.0 << true;
    // 1100 * 1.15 = 1265, which is cut to the limit of 1200.
    QTest::newRow("in near the top") << 1100.0 << 120 << ctrl << int(Qt::NoScrollPhase) << 1200.0 << true;
    // The scale cannot change any more, but the event is still taken.
    QTest::newRow("out at the bottom") << 8.0 << -120 << ctrl << int(Qt::NoScrollPhase) << 8.0 << true;
    // Only a positive delta zooms in, so zero counts as zooming out. The begin and end rows below
    // are the exception: with no delta they leave the scale alone.
    QTest::newRow("no vertical delta zooms out") << 100.0 << 0 << ctrl << int(Qt::ScrollUpdate) << 87.0 << true;
    QTest::newRow("gesture begin") << 100.0 << 0 << ctrl << int(Qt::ScrollBegin) << 100.0 << true;
    QTest::newRow("gesture end") << 100.0 << 0 << ctrl << int(Qt::ScrollEnd) << 100.0 << true;
    // The phase matters only when the delta is zero; a begin event with a real delta zooms as
    // usual.
    QTest::newRow("gesture begin with a delta") << 100.0 << 120 << ctrl << int(Qt::ScrollBegin) << 115.0 << true;
    // The event is left unaccepted, so whatever surrounds the timeline can use it for scrolling.
    QTest::newRow("without control it scrolls") << 100.0 << 120 << 0 << int(Qt::NoScrollPhase) << 100.0 << false;
}

void TimelineGeometryTest::wheelZoom()
{
    QFETCH(double, start);
    QFETCH(int, delta);
    QFETCH(int, modifiers);
    QFETCH(int, phase);
    QFETCH(double, expected);
    QFETCH(bool, accepted);
    TimelineFixture f;
    f.widget.setPixelsPerSecond(start);
    QWheelEvent event(QPointF(300, 100), QPointF(300, 100), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::KeyboardModifiers(modifiers), Qt::ScrollPhase(phase), false);
    // Cleared first, so that an accepted event can be told from one that nobody took.
    event.setAccepted(false);
    QApplication::sendEvent(&f.widget, &event);
    QCOMPARE(f.widget.pixelsPerSecond(), expected);
    QCOMPARE(event.isAccepted(), accepted);
}

void TimelineGeometryTest::minimumSize()
{
    TimelineFixture f;
    // The two tracks of the fixture need only 28 + 2 * 58 = 144 px, so the smallest height of 220
    // applies.
    QCOMPARE(f.widget.minimumSizeHint(), QSize(700, 220));
    for (int i = 0; i < 8; ++i)
        f.project.addTrack(TrackKind::Video);
    // Two tracks plus the eight new ones, 58 px each, below the 28 px ruler: 608 px.
    QCOMPARE(f.widget.minimumSizeHint().height(), 28 + 10 * 58);
    f.place(f.videoTrack, 20 * Second, 0, 5 * Second);
    // The last clip ends at 25 s, or 2500 px at this scale. The 140 px header comes before it and
    // 200 px of free space after it.
    QCOMPARE(f.widget.minimumSizeHint().width(), 140 + 2500 + 200);
}

// The selected track is tied to the project: removing it clears the selection and sends a null id,
// while removing any other track changes nothing. Selecting the same track twice is announced
// once.
void TimelineGeometryTest::trackSelectionFollowsTheProject()
{
    TimelineFixture f;
    QSignalSpy spy(&f.widget, &TimelineWidget::trackSelectionChanged);
    const QUuid extra = f.project.addTrack(TrackKind::Video);
    f.project.addTrack(TrackKind::Video);
    f.widget.selectTrack(extra);
    f.widget.selectTrack(extra);
    QCOMPARE(spy.count(), 1);
    f.project.removeTrack(f.videoTrack); // another track: no signal
    QCOMPARE(spy.count(), 1);
    f.project.removeTrack(extra);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toUuid(), QUuid());
    QCOMPARE(f.widget.selectedTrackId(), QUuid());
}

void TimelineGeometryTest::playheadNeverNegative()
{
    TimelineFixture f;
    QSignalSpy spy(&f.widget, &TimelineWidget::playheadChanged);
    // Moved up to 0 and announced like any other call, so the two calls give two signals.
    f.widget.setPlayhead(-4);
    f.widget.setPlayhead(0); // unchanged, still announced
    QCOMPARE(spy.count(), 2);
    QCOMPARE(f.widget.playhead(), Tick(0));
}

QTEST_MAIN(TimelineGeometryTest)
#include "tst_timelinegeometry.moc"
