/*
 * Checks, as text, the filter statements a render graph holds for a project with one video clip.
 * Table rows give a clip, the sizes of its asset and canvas, a time and the statements expected.
 * chainText() puts the clip into a fresh project, builds the graph, takes the chain and overlay
 * out of it through clipStatements() and compares them character by character. Rows may leave out
 * the hold step and are written with BT.709 output, so chainText() completes the expected text
 * first. The other two tests check path escaping in a built graph and the retiming expression by
 * itself.
 */
#include "rendergraphfixture.h"

#include "media/render/clipvideochain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace renderfixture;

namespace {

// The rows rely on 1000000 ticks to the second: the default clip end of 5000000 shows up in the
// expected texts as 5.000000.
constexpr Tick Second = TicksPerSecond;

// Seconds count from the start of the clip on the timeline, before its speed is applied. Rounding
// keeps a product that falls just under a whole tick from losing that tick.
Keyframe key(double seconds, double value)
{
    return Keyframe{static_cast<Tick>(std::llround(seconds * Second)), value, Interpolation::Linear};
}

struct Statements
{
    QString chain;
    QString overlay;
};

// The picture chain and overlay of a project's only clip.
Statements clipStatements(const Project &project, Tick atTick)
{
    const RenderGraph graph = build(project, atTick);
    const QStringList statements = graph.filterGraph.split(QLatin1Char(';'));
    // One clip gives four statements: the base, its chain, its overlay and the closing one. With
    // any other count the whole graph goes back as the chain, so the failed comparison prints all
    // of it. A semicolon inside a statement would upset the count too.
    if (statements.size() != 4)
        return {graph.filterGraph, QString()};
    return {statements[1], statements[2]};
}

// Pads a second of copies of the last picture, then cuts at the length read from the source. That
// length is not divided by the speed, because the step runs before setpts: source 1 s to 3 s gives
// end=2.000000.
QString holdStep(const Clip &clip)
{
    const double readSeconds = static_cast<double>(clip.sourceOut - clip.sourceIn) / TicksPerSecond;
    return QStringLiteral("tpad=stop_mode=clone:stop_duration=1,trim=end=%1,").arg(readSeconds, 0, 'f', 6);
}

// Ends a rotated chain: rotation leaves rgba, so the picture goes back to YUV with its alpha kept
// before it is retimed. chainText() swaps the output matrix here for small canvases.
const QString SetptsAtZero = QStringLiteral(",scale=out_color_matrix=bt709:out_range=tv,format=yuva420p,setpts=(PTS*sgn(N))/1.000000+0.000000/TB[v0]");
// An untagged HD picture read by BT.709 and written by the small canvas's
// BT.601, then tagged so for the conversions after it.
const QString ToSmallCanvas = QStringLiteral(":in_color_matrix=bt709:in_range=tv:out_color_matrix=bt601:out_range=tv"
                                             ":flags=bicubic+accurate_rnd+full_chroma_int,%1").arg(QStringLiteral("setparams=colorspace=smpte170m:color_primaries=smpte170m:color_trc=smpte170m:range=tv"));
// Into RGB by the HD source's matrix, tagged as the small canvas.
const QString IntoRgb = QStringLiteral(":in_color_matrix=bt709:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int"
                                       ",format=rgba,%1").arg(QStringLiteral("setparams=colorspace=smpte170m:color_primaries=smpte170m:color_trc=smpte170m:range=tv"));
// A picture that is only sized and placed stays in its own YUV.
const QString YuvAtZero = QStringLiteral(",setpts=(PTS*sgn(N))/1.000000+0.000000/TB[v0]");
// Centred with no shift, and shown for the 5 s that the default clip lasts at speed 1.
const QString PlainOverlay = QStringLiteral(
    "[base][v0]overlay=x='(main_w-overlay_w)/2+(0.00000000)':y='(main_h-overlay_h)/2+(0.00000000)':eof_action=pass"
    ":enable='between(t,0.000000,5.000000)'[vo0]");

} // namespace

// Qt Test pairs each slot with the one of the same name plus _data, and runs it once per row of
// that table.
class TestClipVideoChain : public QObject
{
    Q_OBJECT

private slots:
    void chainText_data();
    void chainText();
    void stabilisationPathIsEscaped();
    void setpts_data();
    void setpts();
};

void TestClipVideoChain::chainText_data()
{
    // Column names and types have to match the QFETCH lines in chainText(), which look them up by
    // name at run time.
    QTest::addColumn<Clip>("shape");
    QTest::addColumn<QSize>("assetSize");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<Tick>("atTick");
    QTest::addColumn<QString>("chain");
    QTest::addColumn<QString>("overlay"); // empty: not compared

    // Lends its id and name to the clips below. Its size plays no part, since chainText() makes an
    // asset of each row's own size.
    const MediaAsset any = asset(MediaKind::Video, QStringLiteral("/media/in.mp4"));
    const Clip plain = clip(any, 0);
    const QSize hd(1280, 720);
    const QSize small(640, 360);
    const QSize full(1920, 1080);

    // A time of -1 asks for the whole timeline. 1280x720 fits 640x360 at a factor of 0.5; the
    // bracketed 1.00000000 is the clip's own scale.
    QTest::newRow("plain clip fitted to the canvas")
        << plain << hd << small << Tick(-1)
        << "[0:v]scale=w='max(2,640.000000*(1.00000000))':h='max(2,360.000000*(1.00000000))'"
           + ToSmallCanvas + YuvAtZero
        << PlainOverlay;
    // The smaller of the two ratios wins: 1920/1440 is 1.33 and 1080/1080 is 1, so the picture
    // stays 1440 wide and leaves the sides free.
    QTest::newRow("4:3 keeps its height")
        << plain << QSize(1440, 1080) << full << Tick(-1)
        << "[0:v]scale=w='max(2,1440.000000*(1.00000000))':h='max(2,1080.000000*(1.00000000))'" + YuvAtZero
        << QString();
    QTest::newRow("4K halves")
        << plain << QSize(3840, 2160) << full << Tick(-1)
        << "[0:v]scale=w='max(2,1920.000000*(1.00000000))':h='max(2,1080.000000*(1.00000000))'" + YuvAtZero
        << QString();
    QTest::newRow("unknown size scales from the canvas")
        << plain << QSize(0, 0) << full << Tick(-1)
        << "[0:v]scale=w='max(2,1920.000000*(1.00000000))':h='max(2,1080.000000*(1.00000000))'" + YuvAtZero
        << QString();

    // The kept part is 1280*0.51 = 652.8 by 720*0.9 = 648. Height limits the fit at 360/648, which
    // makes the width 362.666667. The fit uses these unrounded sizes, while the crop filter itself
    // rounds down to even pixels.
    Clip cropped = plain;
    cropped.cropLeft = 0.7;
    cropped.cropTop = 0.1;
    QTest::newRow("crop clamped to 0.49, cropped size fitted")
        << cropped << hd << small << Tick(-1)
        << "[0:v]crop=w='max(2,floor(iw*0.510000/2)*2)':h='max(2,floor(ih*0.900000/2)*2)':x='floor(iw*0.490000)'"
           ":y='floor(ih*0.100000)',scale=w='max(2,362.666667*(1.00000000))':h='max(2,360.000000*(1.00000000))'"
           + ToSmallCanvas + YuvAtZero
        << QString();
    // The crop filter is dropped but the fit still counts the crop: 1280*0.9995 = 1279.36, halved
    // to 639.68.
    Clip barelyCropped = plain;
    barelyCropped.cropRight = 0.0005;
    QTest::newRow("crop keeping 0.999 adds no filter")
        << barelyCropped << hd << small << Tick(-1)
        << "[0:v]scale=w='max(2,639.680000*(1.00000000))':h='max(2,360.000000*(1.00000000))'"
           + ToSmallCanvas + YuvAtZero
        << QString();

    // One picture of 1/30 s is kept and cloned for another 2.96666667 s, 3 s in all, which is also
    // the overlay's window. The 5 s source range has no say in it.
    Clip frozen = plain;
    frozen.freezeFrame = true;
    frozen.freezeFrameAt = 2 * Second;
    frozen.stabilize = true;
    frozen.stabilizeDataPath = QStringLiteral("/cache/s.trf");
    frozen.stabilizeSourceIn = frozen.sourceIn;
    frozen.stabilizeSourceOut = frozen.sourceOut;
    frozen.reverse = true;
    frozen.flipHorizontal = true;
    frozen.flipVertical = true;
    QTest::newRow("freeze, then reverse and flips; no stabilisation")
        << frozen << hd << small << Tick(-1)
        << "[0:v]trim=duration=0.03333333,setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop_duration=2.96666667,"
           "reverse,hflip,vflip,scale=w='max(2,640.000000*(1.00000000))':h='max(2,360.000000*(1.00000000))'"
           + ToSmallCanvas + YuvAtZero
        << "[base][v0]overlay=x='(main_w-overlay_w)/2+(0.00000000)':y='(main_h-overlay_h)/2+(0.00000000)'"
           ":eof_action=pass:enable='between(t,0.000000,3.000000)'[vo0]";
    // Speed 2 would halve a moving clip's window and its setpts divisor; here both stay at 3 s and
    // 1.000000.
    Clip fastFreeze = frozen;
    fastFreeze.speed = 2;
    QTest::newRow("a freeze frame is not retimed by its speed")
        << fastFreeze << hd << small << Tick(-1)
        << "[0:v]trim=duration=0.03333333,setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop_duration=2.96666667,"
           "reverse,hflip,vflip,scale=w='max(2,640.000000*(1.00000000))':h='max(2,360.000000*(1.00000000))'"
           + ToSmallCanvas + YuvAtZero
        << "[base][v0]overlay=x='(main_w-overlay_w)/2+(0.00000000)':y='(main_h-overlay_h)/2+(0.00000000)'"
           ":eof_action=pass:enable='between(t,0.000000,3.000000)'[vo0]";

    // The output is a square with the picture's diagonal as its side, about 734 for 640x360, so no
    // angle cuts off a corner. The fill needs alpha, hence rgba before the turn.
    Clip turned = plain;
    turned.transform.rotation.value = 10;
    QTest::newRow("rotation: rgba first, transparent corners")
        << turned << hd << small << Tick(-1)
        << "[0:v]scale=w='max(2,640.000000*(1.00000000))':h='max(2,360.000000*(1.00000000))':eval=frame" + IntoRgb
           + ",format=rgba,rotate=angle='(10.00000000)*PI/180':ow='hypot(iw,ih)':oh='hypot(iw,ih)':c=black@0,"
           "format=rgba" + SetptsAtZero
        << PlainOverlay;
    Clip barelyTurned = plain;
    barelyTurned.transform.rotation.value = 0.0005;
    QTest::newRow("rotation 0.0005 adds nothing")
        << barelyTurned << hd << small << Tick(-1)
        << "[0:v]scale=w='max(2,640.000000*(1.00000000))':h='max(2,360.000000*(1.00000000))'"
           + ToSmallCanvas + YuvAtZero
        << PlainOverlay;

    // The chain runs in source time, before setpts divides by the speed, so the key at 1 s is met
    // at 2 s. Halfway, at t=1, the angle is 45. The trim end of 4.966666 lies just under 149/30 s,
    // where the last source picture starts.
    Clip fast = plain;
    fast.speed = 2;
    fast.transform.rotation.keyframes = {key(0, 0), key(1, 90)};
    const QString turning = QStringLiteral("if(lt((t),0.00000000),0.00000000,if(lt((t),2.00000000),0.00000000+"
                                           "(90.00000000-0.00000000)*(((t)-0.00000000)/2.00000000),90.00000000))");
    // Its last picture, half a frame before its end, would be met in the
    // frame after it: the hold cuts it.
    QTest::newRow("speed 2 meets keys at twice their time")
        << fast << hd << small << Tick(-1)
        << "[0:v]tpad=stop_mode=clone:stop_duration=1,trim=end=4.966666,scale=w='max(2,640.000000*(1.00000000))':h='max(2,360.000000*(1.00000000))':eval=frame" + IntoRgb
           + ",format=rgba,rotate=angle='(" + turning + ")*PI/180':ow='hypot(iw,ih)':oh='hypot(iw,ih)':c=black@0,"
           "format=rgba,scale=out_color_matrix=bt709:out_range=tv,format=yuva420p,setpts=(PTS*sgn(N))/2.000000+0.000000/TB[v0]"
        << "[base][v0]overlay=x='(main_w-overlay_w)/2+(0.00000000)':y='(main_h-overlay_h)/2+(0.00000000)'"
           ":eof_action=pass:enable='between(t,0.000000,2.500000)'[vo0]";

    // 5.5 s on the timeline is 1.5 s into the clip, so x is 30*1.5/3 = 15. Overlay time is not
    // multiplied by the speed, and a single frame gets no hold step.
    Clip still = fast;
    still.transform.rotation.keyframes.clear();
    still.transform.x.keyframes = {key(0, 0), key(3, 30)};
    still.timelineStart = 4 * Second;
    QTest::newRow("single frame: fixed times, no enable")
        << still << hd << small << Tick(5500000)
        << "[0:v]scale=w='max(2,640.000000*(1.00000000))':h='max(2,360.000000*(1.00000000))'"
           + ToSmallCanvas + ",setpts=(PTS*sgn(N))/2.000000+0.000000/TB[v0]"
        << "[base][v0]overlay=x='round(((main_w-overlay_w)/2+(if(lt((1.50000000),0.00000000),0.00000000,"
           "if(lt((1.50000000),3.00000000),0.00000000+(30.00000000-0.00000000)*(((1.50000000)-0.00000000)"
           "/3.00000000),30.00000000))))*1000000)/1000000':y='(main_h-overlay_h)/2+(0.00000000)':eof_action=pass[vo0]";
    // The same moment seen from inside the chain is 1.5*2 = 3 s, past the last key at 2 s, so the
    // angle rests at 90.
    Clip stillTurned = fast;
    stillTurned.timelineStart = 4 * Second;
    QTest::newRow("single frame chain time is local time times speed")
        << stillTurned << hd << small << Tick(5500000)
        << "[0:v]scale=w='max(2,640.000000*(1.00000000))':h='max(2,360.000000*(1.00000000))':eval=frame" + IntoRgb
           + ",format=rgba,rotate=angle='(if(lt((3.00000000),0.00000000),0.00000000,if(lt((3.00000000),2.00000000),"
           "0.00000000+(90.00000000-0.00000000)*(((3.00000000)-0.00000000)/2.00000000),90.00000000)))*PI/180'"
           ":ow='hypot(iw,ih)':oh='hypot(iw,ih)':c=black@0,format=rgba,scale=out_color_matrix=bt709:out_range=tv,format=yuva420p,setpts=(PTS*sgn(N))/2.000000+0.000000/TB[v0]"
        << QString();

    // Keys count from the clip's start while the overlay's t is timeline time, so 4 is taken off:
    // at t=4.5 y is -5.
    Clip later = plain;
    later.timelineStart = 4 * Second;
    later.transform.y.keyframes = {key(0, 0), key(1, -10)};
    QTest::newRow("later clip: offset retiming, overlay in its own time")
        << later << hd << small << Tick(-1)
        << "[0:v]scale=w='max(2,640.000000*(1.00000000))':h='max(2,360.000000*(1.00000000))'"
           + ToSmallCanvas + ",setpts=(PTS*sgn(N))/1.000000+4.000000/TB[v0]"
        << "[base][v0]overlay=x='(main_w-overlay_w)/2+(0.00000000)':y='round(((main_h-overlay_h)/2+(if(lt(((t-4.000000)),"
           "0.00000000),0.00000000,if(lt(((t-4.000000)),1.00000000),0.00000000+(-10.00000000-0.00000000)*"
           "((((t-4.000000))-0.00000000)/1.00000000),-10.00000000))))*1000000)/1000000':eof_action=pass"
           ":enable='between(t,4.000000,9.000000)'[vo0]";

    // The rotate filter works out its output size once, so a picture of constant size goes in and
    // the animated factor follows. That second scale also does the conversion back to YUV, in
    // place of a separate step.
    Clip zoom = plain;
    zoom.transform.scaleX.keyframes = {key(0, 1), key(1, 2)};
    zoom.transform.scaleY.value = 0.5;
    zoom.transform.rotation.value = 45;
    QTest::newRow("keyframed scale: constant size first, animated just before retiming")
        << zoom << hd << small << Tick(-1)
        << "[0:v]scale=w='max(2,640.000000)':h='max(2,360.000000)'" + IntoRgb + ",format=rgba,rotate=angle='(45.00000000)*PI/180'"
           ":ow='hypot(iw,ih)':oh='hypot(iw,ih)':c=black@0,format=rgba,scale=w='max(2,iw*(if(lt((t),0.00000000),"
           "1.00000000,if(lt((t),1.00000000),1.00000000+(2.00000000-1.00000000)*(((t)-0.00000000)/1.00000000),"
           "2.00000000))))':h='max(2,ih*(0.50000000))':eval=frame:out_color_matrix=bt709:out_range=tv,"
           "format=yuva420p,setpts=(PTS*sgn(N))/1.000000+0.000000/TB[v0]"
        << PlainOverlay;
    // Without keys the factor sits inside the fitting scale, giving a width of 320, and nothing
    // has to be worked out again per frame.
    Clip constantScale = plain;
    constantScale.transform.scaleX.value = 0.5;
    QTest::newRow("constant scale keeps the single scale step")
        << constantScale << hd << small << Tick(-1)
        << "[0:v]scale=w='max(2,640.000000*(0.50000000))':h='max(2,360.000000*(1.00000000))'"
           + ToSmallCanvas + YuvAtZero
        << PlainOverlay;
}

void TestClipVideoChain::chainText()
{
    QFETCH(Clip, shape);
    QFETCH(QSize, assetSize);
    QFETCH(QSize, canvas);
    QFETCH(Tick, atTick);
    QFETCH(QString, chain);
    QFETCH(QString, overlay);

    Project project;
    setCanvas(project, canvas.width(), canvas.height());
    MediaAsset media = asset(MediaKind::Video, QStringLiteral("/media/in.mp4"), assetSize.width(), assetSize.height());
    // The row's clip points to its asset by id, so the asset made here takes over that id to be
    // found.
    media.id = shape.assetId;
    project.assets << media;
    project.tracks[0].clips << shape;

    // Every whole-timeline chain of a moving picture first holds its last
    // picture to the end of what is read; the rows leave that step out
    // unless it ends elsewhere.
    if (atTick < 0 && !shape.freezeFrame && !chain.contains(QLatin1String("tpad")))
        chain.insert(QStringLiteral("[0:v]").size(), holdStep(shape));
    // Rows are written for HD; smaller canvases convert by BT.601.
    if (canvas.height() < 720)
        chain.replace(QStringLiteral("out_color_matrix=bt709"), QStringLiteral("out_color_matrix=bt601"));
    // Both changes to the expected text must come before this. The replacement matches the output
    // matrix alone; in_color_matrix keeps the source's BT.709.
    const Statements statements = clipStatements(project, atTick);
    QCOMPARE(statements.chain, chain);
    if (!overlay.isEmpty())
        QCOMPARE(statements.overlay, overlay);
}

void TestClipVideoChain::stabilisationPathIsEscaped()
{
    QTemporaryDir dir;
    // The quote and the comma both mean something in filter syntax. The file stays empty, as the
    // test looks at the graph's text and not at a rendered picture.
    const QString dataPath = dir.filePath(QStringLiteral("it's a,b.trf"));
    QFile file(dataPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Project project;
    setCanvas(project, 640, 360);
    const MediaAsset media = asset(MediaKind::Video, QStringLiteral("/media/in.mp4"));
    project.assets << media;
    // Reads 2 s of source, so the hold step ends at 2.000000. The stabilisation range below is set
    // to the same 1 s to 3 s.
    Clip c = clip(media, 0, Second, 3 * Second);
    c.stabilize = true;
    c.stabilizeSmoothing = 12.5;
    c.stabilizeDataPath = dataPath;
    c.stabilizeSourceIn = Second;
    c.stabilizeSourceOut = 3 * Second;
    project.tracks[0].clips << c;

    const RenderGraph graph = build(project);
    // In the graph the quote carries three backslashes and the comma one. The graph parser strips
    // one level, leaving a single backslash before the quote for the option parser; the comma is
    // special to the graph parser alone. Smoothing 12.5 is written as 13.
    const QString expected = QStringLiteral("[0:v]vidstabtransform=input=%1/it\\\\\\'s a\\,b.trf:smoothing=13:crop=black,"
                                            "unsharp=5:5:0.8:3:3:0.4,%2scale=")
                                 .arg(dir.path(), holdStep(c));
    QVERIFY2(graph.filterGraph.contains(expected), qPrintable(graph.filterGraph));
}

void TestClipVideoChain::setpts_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("speedEnd");
    QTest::addColumn<double>("offset");
    QTest::addColumn<QString>("expected");

    // sgn(N) is 0 for the first frame, so that frame lands exactly on the offset whatever its own
    // timestamp. An end speed of 0 means no ramp.
    QTest::newRow("plain") << 1.0 << 0.0 << 0.0 << "(PTS*sgn(N))/1.000000+0.000000/TB";
    QTest::newRow("speed 2 at 4 s") << 2.0 << 0.0 << 4.0 << "(PTS*sgn(N))/2.000000+4.000000/TB";
    // Speed grows by (2-1)/10 = 0.1 per source second. The logarithm sums the time spent: 10 s of
    // source take ln(2)/0.1, about 6.93 s, and end at 8.43 s with the offset.
    QTest::newRow("ramp 1 to 2 over 10 s") << 1.0 << 2.0 << 1.5
                                           << "(log(1+0.100000000*(PTS*sgn(N))*TB/1.000000)/0.100000000+1.500000)/TB";
    // A difference of 0.0000005 counts as constant speed, which avoids dividing by a rate of
    // almost zero.
    QTest::newRow("ramp end equal to start") << 1.5 << 1.5000005 << 0.0 << "(PTS*sgn(N))/1.500000+0.000000/TB";
}

void TestClipVideoChain::setpts()
{
    QFETCH(double, speed);
    QFETCH(double, speedEnd);
    QFETCH(double, offset);
    QFETCH(QString, expected);
    Clip c;
    // Sets the 10 s over which the ramp row spreads its change of speed.
    c.sourceOut = 10 * Second;
    c.speed = speed;
    c.speedEnd = speedEnd;
    QCOMPARE(setptsExpression(c, offset), expected);
}

// Runs on a core application without a GUI, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestClipVideoChain)
#include "tst_clipvideochain.moc"
