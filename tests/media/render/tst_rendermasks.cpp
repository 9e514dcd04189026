// The text of masks, fades and transitions in the render graph.
#include "rendergraphfixture.h"

#include "media/render/rendermasks.h"

#include <algorithm>
#include <QtTest>

#include <functional>

using namespace vvs;
using namespace renderfixture;

// Makes Clip known to Qt's meta-type system, so that addColumn<Clip>() and QFETCH can carry whole
// clips as test data. The macro has to be used outside any namespace and ahead of the first such
// use, hence the qualified name here.
Q_DECLARE_METATYPE(vvs::Clip)

namespace {

// Times handed to the project are in ticks, while the filter texts hold seconds with six decimals:
// 5 * Second in a clip reads "5.000000" in the graph.
constexpr Tick Second = TicksPerSecond;

const MediaAsset &testMedia()
{
    // One asset serves the whole run. testClip() cuts its clips from it and graphOf() puts a copy
    // into the project, so the clip and the project's asset list speak of the same media.
    static const MediaAsset media = asset(MediaKind::Video, QStringLiteral("/media/in.mp4"), 1920, 1080);
    return media;
}

Clip testClip(Tick sourceLength = 5 * Second)
{
    // The clip starts at 0 on the timeline and at 0 in its source. At speed 1 a second therefore
    // means the same in the source, the clip and the timeline, and rows that change the speed show
    // which of them a filter counts in.
    return clip(testMedia(), 0, 0, sourceLength);
}

// The graph of a project of `canvas` at 30 fps whose asset is `assetSize`
// and whose track `track` holds `shape`.
RenderGraph graphOf(const Clip &shape, QSize canvas, QSize assetSize = {}, int track = 0, Tick atTick = -1)
{
    // An atTick of -1 builds the whole timeline, with expressions in t. Any tick from 0 up builds
    // a still, in which progress is already worked out to a number.
    Project project;
    setCanvas(project, canvas.width(), canvas.height());
    MediaAsset media = testMedia();
    // A default QSize is invalid and keeps the 1920x1080 of testMedia(). QSize(0, 0) is valid for
    // Qt and does reach the asset, which is how a row asks for media of unknown size.
    if (assetSize.isValid()) {
        media.width = assetSize.width();
        media.height = assetSize.height();
    }
    project.assets << media;
    // Index 0 takes picture clips; the row that passes 1 relies on that track being an audio
    // track. The clip is stored as a copy, so later changes to the caller's clip don't reach the
    // project.
    project.tracks[track].clips << shape;
    return build(project, atTick);
}

// The colour sources the mask pre-pass added; one that starts late begins
// with "from <seconds>: ".
QStringList colourSources(const RenderGraph &graph)
{
    QStringList sources;
    // Starts at 2 because a source is recognised by the two arguments before it, "lavfi" and "-i".
    // Media files have no "lavfi" there and are passed over, so the result lists the generated
    // sources in input order.
    for (qsizetype i = 2; i < graph.inputArgs.size(); ++i) {
        if (graph.inputArgs[i - 2] == QLatin1String("lavfi") && graph.inputArgs[i - 1] == QLatin1String("-i")) {
            // With a late start the arguments run "-itsoffset", seconds, "-f", "lavfi", "-i",
            // source, which puts the option five places before the source and its value four. The
            // test on i keeps the lookup inside the list for an early source.
            const bool late = i >= 5 && graph.inputArgs[i - 5] == QLatin1String("-itsoffset");
            sources << (late ? QStringLiteral("from %1: ").arg(graph.inputArgs[i - 4]) : QString()) + graph.inputArgs[i];
        }
    }
    return sources;
}

// The statement of clip input `index` that ends with its picture label.
QString pictureStatement(const RenderGraph &graph, int index)
{
    // The opening bracket is part of the label, so "[mv0]" isn't taken for "[v0]". Matching at the
    // end of the statement finds the one that produces the label; the overlay that reads it has it
    // further forward.
    const QString label = QStringLiteral("[v%1]").arg(index);
    for (const QString &statement : graph.filterGraph.split(QLatin1Char(';'))) {
        if (statement.endsWith(label))
            return statement;
    }
    return {};
}

// What the alpha stage wrote: the chain after its last ",format=rgba", up
// to the animated scale or the retiming.
QString alphaText(const QString &chain)
{
    // A picture that stays in YUV has no alpha stage at all, or only fades
    // on the alpha plane it gets for them.
    if (!chain.contains(QLatin1String(",format=rgba"))) {
        // The search includes the comma after the format, so a filter must follow it. The cut
        // below leaves that comma in: ",format=yuva420p,fade=t=in...,setpts=..." gives
        // ",fade=t=in...", the form the expected texts have.
        const QLatin1String yuva(",format=yuva420p,");
        const qsizetype fades = chain.indexOf(yuva);
        if (fades < 0)
            return QString();
        const qsizetype from = fades + QLatin1String(",format=yuva420p").size();
        return chain.mid(from, chain.indexOf(QLatin1String(",setpts="), from) - from);
    }
    // The conversion into RGB writes a ",format=rgba" of its own ahead of the colour tags. Taking
    // the last one skips that and the setparams after it, which would otherwise show up as alpha
    // text.
    const qsizetype from = chain.lastIndexOf(QLatin1String(",format=rgba")) + QLatin1String(",format=rgba").size();
    qsizetype to = chain.size();
    // Which filter follows the alpha stage depends on the clip, so the nearest of the three ends
    // the text. The first pattern contains "iw" to match just the animated scale; the scale that
    // fits the picture has its size in numbers.
    for (const QLatin1String next : {QLatin1String(",scale=w='max(2,iw"), QLatin1String(",scale=out_color_matrix"),
                                     QLatin1String(",setpts=")}) {
        const qsizetype at = chain.indexOf(next, from);
        if (at >= 0)
            to = std::min(to, at);
    }
    return chain.mid(from, to - from);
}

// The overlay's x and y expressions.
QPair<QString, QString> overlayPosition(const RenderGraph &graph)
{
    // The last statement closes the picture (trim, colour tags); the overlay is before it.
    const QString overlay = graph.filterGraph.section(QLatin1Char(';'), -2, -2);
    // The 11 is the length of "overlay=x='" and the 5 below that of "':y='". The quotes are part
    // of the patterns because the expressions contain commas and brackets themselves, so the
    // quotes are what bounds them.
    const qsizetype x = overlay.indexOf(QLatin1String("overlay=x='")) + 11;
    const qsizetype y = overlay.indexOf(QLatin1String("':y='"), x);
    const qsizetype end = overlay.indexOf(QLatin1String("':eof_action"), y);
    return {overlay.mid(x, y - x), overlay.mid(y + 5, end - y - 5)};
}

// Black hides and white shows, since the mask streams are multiplied together and end up as alpha.
// The default length is that of testClip(), and the rate is the project's 30 fps, so there is one
// mask frame for each picture frame.
QString black(QSize size, const QString &length = QStringLiteral("5.000000"))
{
    return QStringLiteral("color=c=black:s=%1x%2:r=30.000000:d=%3,format=yuv444p").arg(size.width()).arg(size.height()).arg(length);
}

QString white(QSize size, const QString &length = QStringLiteral("5.000000"))
{
    return QStringLiteral("color=c=white:s=%1x%2:r=30.000000:d=%3,format=yuv444p").arg(size.width()).arg(size.height()).arg(length);
}

// One frame per second for one second makes a single frame. It is the base for shapes computed per
// pixel by geq: the shape is worked out once and then repeated by the loop filter instead of being
// computed again for every frame.
QString oneFrame(const QString &colour, QSize size)
{
    return QStringLiteral("color=c=%1:s=%2x%3:r=1.000000:d=1.000000,format=yuv444p").arg(colour).arg(size.width()).arg(size.height());
}

// Centre 0.5 and size 0.5 give half a side of 0.25, so the picture shows from 0.25 to 0.75 of its
// width and height. The numbers stay unfolded in the text, which makes the centre and the half
// side readable in a failure.
const QString Rectangle = QStringLiteral("between(X/W,(0.50000000-0.25000000),(0.50000000+0.25000000))"
                                         "*between(Y/H,(0.50000000-0.25000000),(0.50000000+0.25000000))");
const QString Triangle = QStringLiteral(
    "mod((not(eq(gt(0.20000000,Y/H),gt(0.80000000,Y/H)))*lt(X/W,(0.50000000-0.80000000)*(Y/H-0.20000000)"
    "/(0.80000000-0.20000000)+0.80000000))+(not(eq(gt(0.80000000,Y/H),gt(0.20000000,Y/H)))*lt(X/W,"
    "(0.20000000-0.50000000)*(Y/H-0.80000000)/(0.20000000-0.80000000)+0.50000000)),2)");
// The distance from the centre is measured in half sides, so the disc touches the edges of its
// square. The loop has no end and repeats one frame, so setpts has to number the copies anew at 30
// fps; without it they would not advance with the picture.
const QString Disc = QStringLiteral("format=gray,geq=lum='255*lte(hypot((X-W/2)/(W/2),(Y-H/2)/(H/2)),1)',"
                                    "loop=loop=-1:size=1,settb=AVTB,setpts=N/30.000000/TB,");
// Lays a growing or shrinking shape in the middle of its black canvas. A looped disc never ends by
// itself, so shortest=1 lets the canvas, which has a length, decide when the result ends.
const QString Centred = QStringLiteral("overlay=x='(main_w-overlay_w)/2':y='(main_h-overlay_h)/2':shortest=1,"
                                       "format=gray");
// Into RGB by BT.601 (a small picture's), tagged as the small canvas.
const QString IntoRgb = QStringLiteral(
    ":in_color_matrix=bt601:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int,format=rgba,"
    "setparams=colorspace=smpte170m:color_primaries=smpte170m:color_trc=smpte170m:range=tv");
// The chain of a still: the same scaling and conversion as the moving picture below, without the
// tpad and trim that hold and cut a stream in time. The format is written twice, once by the
// conversion and once by the alpha stage.
const QString SmallPicture =
    QStringLiteral("[0:v]scale=w='max(2,160.000000*(1.00000000))':h='max(2,90.000000*(1.00000000))':eval=frame")
    + IntoRgb + QStringLiteral(",format=rgba");
// A moving picture of a whole-timeline build, holding its last frame to the
// end of the two seconds read.
const QString SmallMovingPicture =
    QStringLiteral("[0:v]tpad=stop_mode=clone:stop_duration=1,trim=end=2.000000,"
                   "scale=w='max(2,160.000000*(1.00000000))':h='max(2,90.000000*(1.00000000))':eval=frame")
    + IntoRgb + QStringLiteral(",format=rgba");

// Works on a copy and returns it, so a row can add a mask to a clip and keep the original. The
// feather is set to 0 because any other value replaces the sharp between() text of Rectangle with
// a ramp.
Clip rectangleMasked(Clip c)
{
    c.maskType = QStringLiteral("rectangle");
    c.maskWidth = 0.5;
    c.maskHeight = 0.5;
    c.maskFeather = 0;
    return c;
}

// Smoothing is switched off so that the outline has exactly these three corners, which Triangle
// spells out as straight edges. The first two share the height 0.2, so the path also covers the
// case of a horizontal edge.
Clip triangleMasked(Clip c)
{
    c.maskType = QStringLiteral("path");
    c.maskSmooth = false;
    c.maskPath = {QPointF(0.2, 0.2), QPointF(0.8, 0.2), QPointF(0.5, 0.8)};
    return c;
}

} // namespace

// Checks the filter text for masks, fades, wipes, irises, boxes and slides without running ffmpeg.
// Most tests build a one-clip project through graphOf(), cut the part they are about out of the
// graph with the helpers above, and compare it as exact text, so a change of number format or
// filter order fails here too. QTest pairs each slot with the _data slot of the same name and runs
// it once per row.
class TestRenderMasks : public QObject
{
    Q_OBJECT

private slots:
    void maskExpression_data();
    void maskExpression();
    void transitionKinds();
    void maskSources_data();
    void maskSources();
    void maskStreamStatements_data();
    void maskStreamStatements();
    void wipePanels_data();
    void wipePanels();
    void alphaStage_data();
    void alphaStage();
    void crossfadedClipStaysOpaque_data();
    void crossfadedClipStaysOpaque();
    void slides_data();
    void slides();
};

void TestRenderMasks::maskExpression_data()
{
    QTest::addColumn<Clip>("shape");
    QTest::addColumn<QString>("expected");

    const Clip plain = testClip();
    const Clip rectangle = rectangleMasked(plain);
    Clip feathered = rectangle;
    // The feather is a ramp that begins at the edge and runs inwards. At X/W = 0.26 the nearest
    // edge is 0.01 away, and 0.01 / 0.05 gives an alpha of 0.2; from 0.30 inwards the clip() holds
    // it at 1.
    feathered.maskFeather = 0.05;
    const QString featheredText = QStringLiteral(
        "clip(min(min((X/W-(0.50000000-0.25000000))/0.05000000,((0.50000000+0.25000000)-X/W)/0.05000000),"
        "min((Y/H-(0.50000000-0.25000000))/0.05000000,((0.50000000+0.25000000)-Y/H)/0.05000000)),0,1)");
    Clip invertedFeathered = feathered;
    invertedFeathered.maskInvert = true;
    // A circle stays round on any picture because both radii come from the shorter side: a width
    // of 0.4 makes a radius of 0.2, or 216 pixels on 1920x1080. The height of 0.8 is set to show
    // that it has no influence.
    Clip circle = plain;
    circle.maskType = QStringLiteral("circle");
    circle.maskCenterX = 0.3;
    circle.maskCenterY = 0.6;
    circle.maskWidth = 0.4;
    circle.maskHeight = 0.8;
    circle.maskFeather = 0;
    // Width and height come from the rectangle, so both radii are 0.25 of their own side. With a
    // feather of 0.02 the alpha rises from 0 at distance 1 to 1 at distance 0.98; at 0.99 it is
    // 0.5.
    Clip ellipse = rectangle;
    ellipse.maskType = QStringLiteral("ellipse");
    ellipse.maskFeather = 0.02;
    const QString ellipseDistance =
        QStringLiteral("sqrt(pow((X/W-0.50000000)/0.25000000,2)+pow((Y/H-0.50000000)/0.25000000,2))");
    Clip star = ellipse;
    star.maskType = QStringLiteral("star");
    star.maskFeather = 0;
    // With no mask type there is nothing to invert. The result has to stay 1, since 1-(1) would
    // make an unmasked clip vanish.
    Clip invertedNone = plain;
    invertedNone.maskInvert = true;

    // Two points enclose no area. Inversion is switched on as well, to show that such a path
    // counts as no mask at all and not as an empty one whose inverse would be drawn.
    Clip twoPoints = triangleMasked(plain);
    twoPoints.maskPath.removeLast();
    twoPoints.maskInvert = true;
    // Three entries but two distinct corners: counting the list alone would accept this path, so
    // the row pins that points lying on each other are not counted twice.
    Clip coinciding = triangleMasked(plain);
    coinciding.maskPath[1] = coinciding.maskPath[0];
    // Three distinct points on one line pass a check of the count, yet no edge is left to add a
    // term to the even-odd sum. The expected text is again the 1 of an unmasked clip.
    Clip flat = plain;
    flat.maskType = QStringLiteral("path");
    flat.maskPath = {QPointF(0.1, 0.5), QPointF(0.5, 0.5), QPointF(0.9, 0.5)};
    Clip invertedTriangle = triangleMasked(plain);
    invertedTriangle.maskInvert = true;

    QTest::newRow("none") << plain << "1";
    QTest::newRow("none, inverted") << invertedNone << "1";
    QTest::newRow("rectangle, sharp") << rectangle << Rectangle;
    QTest::newRow("rectangle, feathered") << feathered << featheredText;
    QTest::newRow("rectangle, feathered and inverted") << invertedFeathered << "1-(" + featheredText + ")";
    QTest::newRow("circle: radius times the shorter side")
        << circle
        << "lte(sqrt(pow((X-W*0.30000000)/(min(W,H)*0.20000000),2)+pow((Y-H*0.60000000)/(min(W,H)*0.20000000),2)),1)";
    QTest::newRow("ellipse, feathered") << ellipse << "clip((1-(" + ellipseDistance + "))/0.02000000,0,1)";
    QTest::newRow("unknown type drawn as an ellipse") << star << "lte(" + ellipseDistance + ",1)";
    QTest::newRow("path: triangle, even-odd") << triangleMasked(plain) << Triangle;
    QTest::newRow("path: inverted") << invertedTriangle << "1-(" + Triangle + ")";
    QTest::newRow("path: two points, even inverted") << twoPoints << "1";
    QTest::newRow("path: two of three points coincide") << coinciding << "1";
    QTest::newRow("path: every edge horizontal") << flat << "1";
}

void TestRenderMasks::maskExpression()
{
    QFETCH(Clip, shape);
    QFETCH(QString, expected);
    // The qualification is needed: inside the class the plain name finds this test slot, which
    // hides the function under test.
    QCOMPARE(vvs::maskExpression(shape), expected);
}

void TestRenderMasks::transitionKinds()
{
    // The kind is decided by the start of the id, case included, so an unknown ending such as
    // "wipe-anything" still counts as a wipe. Irises and boxes together are the shape transitions;
    // slides move the picture and belong to neither.
    QVERIFY(isWipeTransition(QStringLiteral("wipe-left")));
    QVERIFY(isWipeTransition(QStringLiteral("wipe-anything")));
    QVERIFY(!isWipeTransition(QStringLiteral("Wipe-left")));
    QVERIFY(isShapeTransition(QStringLiteral("iris-in")));
    QVERIFY(isShapeTransition(QStringLiteral("box-out")));
    QVERIFY(!isShapeTransition(QStringLiteral("Iris-in")));
    QVERIFY(!isShapeTransition(QStringLiteral("slide-left")));
}

void TestRenderMasks::maskSources_data()
{
    QTest::addColumn<Clip>("shape");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("assetSize");
    QTest::addColumn<int>("track");
    QTest::addColumn<QStringList>("expected");

    const QSize hd(1920, 1080);
    const Clip plain = testClip();
    // Returns a changed copy of the plain clip, so rows can't influence one another. The change
    // runs at once, while the row is being added.
    auto with = [&plain](const std::function<void(Clip &)> &change) {
        Clip c = plain;
        change(c);
        return c;
    };
    // The transitions here leave their duration at the default of half a second, 15 frames. With
    // two more that is 17 / 30 = 0.566667 seconds, the length named below.
    const Clip iris = with([](Clip &c) { c.transitionIn = QStringLiteral("iris-in"); });
    const Clip wipe = with([](Clip &c) { c.transitionIn = QStringLiteral("wipe-left"); });
    // An opening that runs on its own frames has streams as long as it is, and
    // two frames more; with a mask they last the clip.
    const QString opening = QStringLiteral("0.566667");

    // The square's side is the diagonal of the picture, hypot(1920, 1080) = 2202.9, rounded to
    // 2203. A disc that fills it reaches the corners, so the fully open iris leaves nothing
    // covered.
    QTest::newRow("iris opening: canvas and one square frame on its diagonal")
        << iris << hd << hd << 0 << QStringList{black(hd, opening), oneFrame("white", QSize(2203, 2203))};
    // The order is that of the inputs the graph later refers to by number: the mask's frame,
    // canvas and panel of the opening, canvas and disc of the closing. Because the mask applies to
    // every frame, the canvases and the panel last the full 5 seconds here.
    QTest::newRow("mask, wipe and iris closing, in that order")
        << with([](Clip &c) {
               c = rectangleMasked(c);
               c.transitionIn = QStringLiteral("wipe-left");
               c.transitionOut = QStringLiteral("iris-out");
           })
        << hd << hd << 0
        << QStringList{oneFrame("black", hd), black(hd), white(hd), black(hd), oneFrame("white", QSize(2203, 2203))};
    // A closing drawn over its own frames has streams from the frame its
    // start falls in to the clip's end, and two frames more.
    const auto from = [](const QString &start, const QString &source) { return "from " + start + ": " + source; };
    // The closing starts at 5 - 0.5 = 4.5 seconds, which is exactly frame 135. The 15 frames from
    // there to the end and two more give the same 0.566667 as an opening.
    QTest::newRow("box closing: the white canvas, from the closing's start")
        << with([](Clip &c) { c.transitionOut = QStringLiteral("box-in"); }) << hd << hd << 0
        << QStringList{from("4.500000", black(hd, opening)), from("4.500000", white(hd, opening))};
    // A quarter second before the end is 4.75 seconds, or frame 142.5. The stream begins with
    // frame 142, at 4.733333, and lasts the 8 frames to frame 150 and two more: 10 / 30 =
    // 0.333333. The disc is looped and timed in the graph, so it has no offset.
    QTest::newRow("iris closing: the one square frame takes no start")
        << with([](Clip &c) {
               c.transitionOut = QStringLiteral("iris-out");
               c.transitionOutDuration = Second / 4;
           })
        << hd << hd << 0 << QStringList{from("4.733333", black(hd, "0.333333")), oneFrame("white", QSize(2203, 2203))};
    QTest::newRow("wipe opening and box closing: each as long as itself")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("wipe-left");
               c.transitionOut = QStringLiteral("box-in");
           })
        << hd << hd << 0
        << QStringList{black(hd, opening), white(hd, opening), from("4.500000", black(hd, opening)),
                       from("4.500000", white(hd, opening))};
    // Three seconds of opening and three of closing don't fit into five without overlapping. No
    // stretch of the clip is then free of both, so the streams have no offset and run its whole
    // length.
    QTest::newRow("opening and closing that meet: both last the clip")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("box-out");
               c.transitionInDuration = 3 * Second;
               c.transitionOut = QStringLiteral("box-in");
               c.transitionOutDuration = 3 * Second;
           })
        << hd << hd << 0 << QStringList{black(hd), white(hd), black(hd), white(hd)};
    // The streams have the size of the scaled picture, 1920 * 0.5 by 1080 * 0.25, and not that of
    // the canvas. They are multiplied with the picture's own alpha, and blend needs both inputs to
    // be the same size.
    QTest::newRow("scaled picture")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("wipe-up");
               c.transform.scaleX.value = 0.5;
               c.transform.scaleY.value = 0.25;
           })
        << hd << hd << 0 << QStringList{black(QSize(960, 270), opening), white(QSize(960, 270), opening)};
    QTest::newRow("4:3 fitted on 16:9") << wipe << hd << QSize(1440, 1080) << 0
                                        << QStringList{black(QSize(1440, 1080), opening), white(QSize(1440, 1080), opening)};
    // The size is 0 by 0 here, not left out, so graphOf() does write it into the asset. With
    // nothing to fit, the canvas size stands in for the picture's.
    QTest::newRow("unknown size: the canvas") << wipe << hd << QSize(0, 0) << 0 << QStringList{black(hd, opening), white(hd, opening)};
    // A quarter is cut from each side, which leaves 1920 * 0.5 = 960 columns. The wipe therefore
    // crosses the visible part and spends no time on columns that are gone.
    QTest::newRow("cropped: sized like the cropped picture")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("wipe-left");
               c.cropLeft = 0.25;
               c.cropRight = 0.25;
           })
        << hd << hd << 0 << QStringList{black(QSize(960, 1080), opening), white(QSize(960, 1080), opening)};
    // A turned picture sits in a square with the diagonal as its side, large enough for any angle,
    // so 10 degrees give the same 2203 as any other fixed turn would.
    QTest::newRow("turned: the square the rotation makes")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("box-out");
               c.transform.rotation.value = 10;
           })
        << hd << hd << 0 << QStringList{black(QSize(2203, 2203), opening), white(QSize(2203, 2203), opening)};
    // hypot(100, 30) = 104.4: the rotate filter makes 104, not 105.
    QTest::newRow("turned: rounded to the nearest pixel")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("wipe-left");
               c.transform.rotation.value = -5;
           })
        << QSize(100, 30) << QSize(100, 30) << 0 << QStringList{black(QSize(104, 104), opening), white(QSize(104, 104), opening)};
    // Masks are applied before the retiming, so their clocks run in source time. Half a second at
    // speed 2 plays 1 second of source, 30 frames, and two more make 32 / 30 = 1.066667. The
    // source is 10 seconds long to keep the clip at 5.
    QTest::newRow("speed 2: streams last the source the opening plays")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("iris-in");
               c.sourceOut = 10 * Second;
               c.speed = 2;
           })
        << hd << hd << 0 << QStringList{black(hd, "1.066667"), oneFrame("white", QSize(2203, 2203))};
    // 10 s of source ramped from speed 1 to 2: the opening's half second plays
    // (e^0.05 - 1) / 0.1 s of it; two frames more.
    QTest::newRow("speed ramp: streams last the source the opening plays")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("wipe-left");
               c.sourceOut = 10 * Second;
               c.speedEnd = 2;
           })
        << hd << hd << 0 << QStringList{black(hd, "0.579378"), white(hd, "0.579378")};
    // A picture that changes size from frame to frame can't be matched by streams of a fixed size.
    // That holds for the mask as well as the wipe; alphaStage_data() shows the mask then being
    // computed per pixel.
    QTest::newRow("keyframed scale: no streams")
        << with([](Clip &c) {
               c = rectangleMasked(c);
               c.transitionIn = QStringLiteral("wipe-left");
               c.transform.scaleY.keyframes = {keyframe(0, 1), keyframe(1, 2)};
           })
        << hd << hd << 0 << QStringList();
    // One key with the value 0 never turns the picture, yet it counts as keyframed: the presence
    // of keys decides, not what they do.
    QTest::newRow("keyframed rotation: no streams")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("iris-in");
               c.transform.rotation.keyframes = {keyframe(0, 0)};
           })
        << hd << hd << 0 << QStringList();
    // Opacity keys don't change the size, but they rule out the streams all the same, and again a
    // single key is enough.
    QTest::newRow("keyframed opacity: no streams")
        << with([](Clip &c) {
               c.transitionOut = QStringLiteral("box-in");
               c.transform.opacity.keyframes = {keyframe(0, 1)};
           })
        << hd << hd << 0 << QStringList();
    Effect key;
    key.type = QStringLiteral("key.chroma");
    QTest::newRow("chroma key: no streams") << with([&key](Clip &c) {
        c.transitionIn = QStringLiteral("iris-in");
        c.effects = {key};
    }) << hd << hd << 0 << QStringList();
    // The row above already holds its own copy of the effect, so switching it off here changes
    // just the clips made from now on. A disabled key leaves the shape transition its streams.
    key.enabled = false;
    QTest::newRow("disabled chroma key: streams") << with([&key](Clip &c) {
        c.transitionIn = QStringLiteral("iris-in");
        c.effects = {key};
    }) << hd << hd << 0 << QStringList{black(hd, opening), oneFrame("white", QSize(2203, 2203))};
    // A slide moves the overlay and needs no mask. A wipe gets streams as an opening but not as a
    // closing, so neither end of this clip adds an input.
    QTest::newRow("fades, slides and wipes as closing need none")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("slide-left");
               c.transitionOut = QStringLiteral("wipe-left");
           })
        << hd << hd << 0 << QStringList();
    QTest::newRow("ids are case-sensitive") << with([](Clip &c) {
        c.transitionIn = QStringLiteral("Wipe-left");
        c.transitionOut = QStringLiteral("Iris-out");
    }) << hd << hd << 0 << QStringList();
    // Track 1 has no picture to mask, so the same wipe that makes two sources on track 0 makes
    // none here.
    QTest::newRow("clip on an audio track") << wipe << hd << hd << 1 << QStringList();
}

void TestRenderMasks::maskSources()
{
    QFETCH(Clip, shape);
    QFETCH(QSize, canvas);
    QFETCH(QSize, assetSize);
    QFETCH(int, track);
    QFETCH(QStringList, expected);

    const RenderGraph graph = graphOf(shape, canvas, assetSize, track);
    QCOMPARE(colourSources(graph), expected);
}

void TestRenderMasks::maskStreamStatements_data()
{
    QTest::addColumn<Clip>("shape");
    // Rows have to write Tick(-1) and not a bare -1: QTest compares the type of each value with
    // that of its column and rejects an int.
    QTest::addColumn<Tick>("atTick");
    QTest::addColumn<QStringList>("expected"); // without the canvas and the final overlay

    // The SD canvas converts by BT.601 into YUV before the retiming.
    const QString setpts =
        QStringLiteral(",scale=out_color_matrix=bt601:out_range=tv,format=yuva420p,setpts=(PTS*sgn(N))/1.000000+0.000000/TB[v0]");
    // Mask, opening and closing are multiplied step by step, then by the picture's own alpha,
    // because alphamerge replaces the alpha and would lose it. At t = 0.25 the panel is at x =
    // -160 + 40 = -120 and shows 40 columns. At t = 1.75 the disc is at half size. The floor of 2
    // pixels matters at progress 0, since scale reads a size of 0 as the input's size.
    Clip everything = rectangleMasked(testClip(2 * Second));
    everything.transitionIn = QStringLiteral("wipe-left");
    everything.transitionInDuration = Second;
    everything.transitionOut = QStringLiteral("iris-out");
    QTest::newRow("mask, wipe and iris closing")
        << everything << Tick(-1)
        << QStringList{
               "[1:v]format=gray,geq=lum='255*(" + Rectangle + ")',loop=loop=-1:size=1,settb=AVTB,"
               "setpts=N/30.000000/TB[mk0]",
               "[2:v][3:v]overlay=x='-160+160*(min(1,t/1.000000))':y='0':eof_action=pass,format=gray[wp0]",
               "[mk0][wp0]blend=all_mode=multiply[mc0]",
               "[5:v]" + Disc
                   + "scale=w='max(2,iw*(1-min(1,max(0,(t-1.500000)/0.500000))))':h='max(2,ih*(1-min(1,max(0,"
                     "(t-1.500000)/0.500000))))':eval=frame[wo0s]",
               "[4:v][wo0s]" + Centred + "[wo0]",
               "[mc0][wo0]blend=all_mode=multiply[mo0]",
               SmallMovingPicture + ",split[mv0][mp0]",
               "[mp0]alphaextract,setsar=1[ma0]",
               "[mo0][ma0]blend=all_mode=multiply[mm0]",
               "[mv0][mm0]alphamerge=shortest=1" + setpts};

    // A still: the progress is a number; an "iris-out" opening grows.
    Clip still = testClip(2 * Second);
    // At a quarter second the one-second opening has the fixed progress 0.25. The closing starts
    // at 1.5 seconds and hasn't begun, so its box has the full size 1, but it still takes part in
    // the product. The constant opacity of 0.8 comes after the merge and so scales the finished
    // alpha.
    still.transitionIn = QStringLiteral("iris-out");
    still.transitionInDuration = Second;
    still.transitionOut = QStringLiteral("box-out");
    still.transform.opacity.value = 0.8;
    QTest::newRow("still: iris opening, box closing")
        << still << Tick(Second / 4)
        << QStringList{"[2:v]" + Disc + "scale=w='max(2,iw*(0.25000000))':h='max(2,ih*(0.25000000))':eval=frame[wp0s]",
                       "[1:v][wp0s]" + Centred + "[wp0]",
                       "[4:v]scale=w='max(2,iw*(1.00000000))':h='max(2,ih*(1.00000000))':eval=frame[wo0s]",
                       "[3:v][wo0s]" + Centred + "[wo0]",
                       "[wp0][wo0]blend=all_mode=multiply[mo0]",
                       SmallPicture + ",split[mv0][mp0]",
                       "[mp0]alphaextract,setsar=1[ma0]",
                       "[mo0][ma0]blend=all_mode=multiply[mm0]",
                       "[mv0][mm0]alphamerge=shortest=1,colorchannelmixer=aa=0.8" + setpts};

    // A feathered path is blurred by a part of the canvas's shorter side.
    Clip path = triangleMasked(testClip(2 * Second));
    // The shorter side is 90, and half of 90 * 0.1 gives the sigma of 4.5. The blur comes before
    // the loop, so it runs on the one drawn frame. With no transitions the mask goes straight into
    // the product with the picture's alpha.
    path.maskFeather = 0.1;
    QTest::newRow("feathered path mask alone")
        << path << Tick(-1)
        << QStringList{"[1:v]format=gray,geq=lum='255*(" + Triangle + ")',gblur=sigma=4.500,loop=loop=-1:size=1,"
                       "settb=AVTB,setpts=N/30.000000/TB[mk0]",
                       SmallMovingPicture + ",split[mv0][mp0]",
                       "[mp0]alphaextract,setsar=1[ma0]",
                       "[mk0][ma0]blend=all_mode=multiply[mm0]",
                       "[mv0][mm0]alphamerge=shortest=1" + setpts};
}

void TestRenderMasks::maskStreamStatements()
{
    QFETCH(Clip, shape);
    QFETCH(Tick, atTick);
    QFETCH(QStringList, expected);

    const RenderGraph graph = graphOf(shape, QSize(160, 90), QSize(160, 90), 0, atTick);
    const QStringList statements = graph.filterGraph.split(QLatin1Char(';'));
    // Between the canvas and the overlay, before the picture's closing statement.
    QCOMPARE(statements.mid(1, statements.size() - 3), expected);
}

void TestRenderMasks::wipePanels_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("position");

    // The white panel has the size of the picture and slides over a black canvas until it covers
    // it. At t = 0.25 of the half second it stands at x = -160 + 80 = -80, so the left half shows;
    // min() keeps it at 0 once it has arrived.
    QTest::newRow("left") << "wipe-left" << "x='-160+160*(min(1,t/0.500000))':y='0'";
    QTest::newRow("right") << "wipe-right" << "x='160-160*(min(1,t/0.500000))':y='0'";
    QTest::newRow("up") << "wipe-up" << "x='0':y='-90+90*(min(1,t/0.500000))'";
    QTest::newRow("down") << "wipe-down" << "x='0':y='90-90*(min(1,t/0.500000))'";
    // An id with the wipe prefix but an unknown direction still gets a panel, the same one as
    // "wipe-down".
    QTest::newRow("any other wipe enters from below") << "wipe-diagonal" << "x='0':y='90-90*(min(1,t/0.500000))'";
}

void TestRenderMasks::wipePanels()
{
    QFETCH(QString, id);
    QFETCH(QString, position);

    Clip c = testClip(2 * Second);
    c.transitionIn = id;
    const RenderGraph graph = graphOf(c, QSize(160, 90), QSize(160, 90));
    // Compares a whole statement, so the order of the inputs is checked too: canvas first, panel
    // on top of it.
    QCOMPARE(graph.filterGraph.section(QLatin1Char(';'), 2, 2),
             "[1:v][2:v]overlay=" + position + ":eof_action=pass,format=gray[wp0]");
}

void TestRenderMasks::alphaStage_data()
{
    QTest::addColumn<Clip>("shape");
    QTest::addColumn<Tick>("atTick");
    QTest::addColumn<QString>("expected");

    const Clip plain = testClip(2 * Second);
    auto with = [&plain](const std::function<void(Clip &)> &change) {
        Clip c = plain;
        change(c);
        return c;
    };
    // Sets both ends to plain fades with the given lengths in timeline ticks, whatever the speed
    // of the clip is.
    auto fades = [](Clip &c, Tick in, Tick out) {
        c.transitionIn = QStringLiteral("fade");
        c.transitionInDuration = in;
        c.transitionOut = QStringLiteral("fade");
        c.transitionOutDuration = out;
    };
    const QString opaque; // opacity 1 is no filter

    QTest::newRow("opacity only") << plain << Tick(-1) << opaque;
    // The fade-out has to end with the clip, so it starts at 2 - 0.5 = 1.5 seconds. alpha=1 makes
    // the filter fade the alpha and not the colours, which would turn the picture black.
    QTest::newRow("fades in and out")
        << with([&](Clip &c) { fades(c, Second, Second / 2); }) << Tick(-1)
        << ",fade=t=in:st=0:d=1.000000:alpha=1,fade=t=out:st=1.500000:d=0.500000:alpha=1" + opaque;
    QTest::newRow("crossfade opens like a fade and closes with nothing")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("crossfade");
               c.transitionOut = QStringLiteral("crossfade");
           })
        << Tick(-1) << ",fade=t=in:st=0:d=0.500000:alpha=1" + opaque;
    // Both lengths are cut from 5 seconds to the clip's 2. The fade-out then starts at 0 and runs
    // together with the fade-in, and their alphas multiply.
    QTest::newRow("transitions longer than the clip last the clip")
        << with([&](Clip &c) { fades(c, 5 * Second, 5 * Second); }) << Tick(-1)
        << ",fade=t=in:st=0:d=2.000000:alpha=1,fade=t=out:st=0.000000:d=2.000000:alpha=1" + opaque;
    QTest::newRow("transitions of 0 last a millisecond")
        << with([&](Clip &c) { fades(c, 0, 0); }) << Tick(-1)
        << ",fade=t=in:st=0:d=0.001000:alpha=1,fade=t=out:st=1.999000:d=0.001000:alpha=1" + opaque;
    // The fades come before the retiming and so count source time: half a second at speed 2 is 1
    // second of source, and the fade-out starts at 4 - 1 = 3.
    QTest::newRow("speed 2: fades in source seconds")
        << with([&](Clip &c) {
               fades(c, Second / 2, Second / 2);
               c.sourceOut = 4 * Second;
               c.speed = 2;
           })
        << Tick(-1) << ",fade=t=in:st=0:d=1.000000:alpha=1,fade=t=out:st=3.000000:d=1.000000:alpha=1" + opaque;
    // The opposite direction: half a second at speed 0.5 plays 0.25 seconds of source, and of the
    // 1 second there is, the fade-out takes the part from 0.75 on.
    QTest::newRow("speed 0.5: fades in source seconds")
        << with([&](Clip &c) {
               fades(c, Second / 2, Second / 2);
               c.sourceOut = Second;
               c.speed = 0.5;
           })
        << Tick(-1) << ",fade=t=in:st=0:d=0.250000:alpha=1,fade=t=out:st=0.750000:d=0.250000:alpha=1" + opaque;
    // From speed 1 to 3 over 4 s of source: (e^(0.5 * 0.5) - 1) / 0.5 source seconds.
    QTest::newRow("speed ramp: fade-in through the ramp")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("fade");
               c.sourceOut = 4 * Second;
               c.speedEnd = 3;
           })
        << Tick(-1) << ",fade=t=in:st=0:d=0.568051:alpha=1" + opaque;
    // A held frame plays no source, so the fade keeps its timeline length of 0.5 seconds;
    // multiplying by the speed of 2 would make it 1.
    QTest::newRow("freeze frame: its speed plays no part")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("fade");
               c.freezeFrame = true;
               c.freezeDuration = 2 * Second;
               c.speed = 2;
           })
        << Tick(-1) << ",fade=t=in:st=0:d=0.500000:alpha=1" + opaque;
    // A still has one moment, so fade and opacity become a single factor: a quarter of the
    // one-second fade-in times 0.8 is 0.2.
    QTest::newRow("still in the fade-in, opacity 0.8")
        << with([&](Clip &c) {
               fades(c, Second, Second / 2);
               c.transform.opacity.value = 0.8;
           })
        << Tick(Second / 4) << ",colorchannelmixer=aa=0.2";
    // The fade-out runs from 1 to 2 seconds. At 1.75 a quarter of it is left, and the half-second
    // fade-in is long over, so the factor is 0.25.
    QTest::newRow("still in the fade-out")
        << with([&](Clip &c) { fades(c, Second / 2, Second); }) << Tick(Second * 7 / 4) << ",colorchannelmixer=aa=0.25";
    // The command is timed at 0.5 - 1/60, half a frame ahead of the key, so that the frame at 0.5
    // already has the new value despite rounding. The backslashes keep the graph parser from
    // reading [enter] as a stream label. The picture stays in YUV, hence lutyuv.
    QTest::newRow("keyframed opacity: a table set by commands where it moves")
        << with([](Clip &c) {
               c.transform.opacity.keyframes = {keyframe(0, 0.25, Interpolation::Hold), keyframe(0.5, 1)};
           })
        << Tick(-1)
        << ",sendcmd=c=0.483333 \\[enter\\] lutyuv@op0 a val*1.000000,lutyuv@op0=y=val:u=val:v=val:a=val*0.250000";
    // The per-pixel mask needs RGB, so the table becomes lutrgb. Only the mask is in the geq
    // expression; the opacity follows it in the table.
    QTest::newRow("keyframed opacity with a mask: the mask per pixel, the opacity a table")
        << with([](Clip &c) {
               c = rectangleMasked(c);
               c.transform.opacity.keyframes = {keyframe(0, 0.25, Interpolation::Hold), keyframe(0.5, 1)};
           })
        << Tick(-1)
        << ",geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='alpha(X,Y)*(" + Rectangle
               + ")',sendcmd=c=0.483333 \\[enter\\] lutrgb@op0 a val*1.000000,lutrgb@op0=r=val:g=val:b=val:a=val*0.250000";
    // Here the opacity is written into the pixel expression, clipped to 0 to 1, in contrast to the
    // row above. The text ends before the animated scale, which follows the alpha stage.
    QTest::newRow("keyframed scale: the mask per pixel, no wipe")
        << with([](Clip &c) {
               c = rectangleMasked(c);
               c.transitionIn = QStringLiteral("wipe-left");
               c.transform.scaleX.keyframes = {keyframe(0, 1), keyframe(1, 2)};
           })
        << Tick(-1)
        << ",geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='alpha(X,Y)*clip((1.00000000),0,1)*(" + Rectangle + ")'";
    // Without a mask nothing is left to draw per pixel, and the wipe needs streams that a
    // keyframed scale rules out. The clip simply appears.
    QTest::newRow("keyframed scale and a wipe: no wipe")
        << with([](Clip &c) {
               c.transitionIn = QStringLiteral("wipe-left");
               c.transform.scaleX.keyframes = {keyframe(0, 1), keyframe(1, 2)};
           })
        << Tick(-1) << opaque;
    Effect key;
    key.type = QStringLiteral("key.chroma");
    // The key rules out the streams an iris is made of. The closing is a filter on the alpha and
    // needs no stream, so it is still written.
    QTest::newRow("chroma key with an iris: no iris, the fade stays")
        << with([&key](Clip &c) {
               c.effects = {key};
               c.transitionIn = QStringLiteral("iris-in");
               c.transitionOut = QStringLiteral("fade");
           })
        << Tick(-1) << ",fade=t=out:st=1.500000:d=0.500000:alpha=1" + opaque;
    // The key on the opacity forces the mask into the pixel expression. The fade, 0.25 of the way
    // through at this moment, is a separate factor after it and must not get lost on that path.
    QTest::newRow("still in a fade, mask per pixel: the fade too")
        << with([&](Clip &c) {
               c = rectangleMasked(c);
               fades(c, Second, Second / 2);
               c.transform.opacity.keyframes = {keyframe(0, 1)};
           })
        << Tick(Second / 4)
        << ",geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='alpha(X,Y)*(" + Rectangle + ")',colorchannelmixer=aa=0.25";
}

void TestRenderMasks::alphaStage()
{
    QFETCH(Clip, shape);
    QFETCH(Tick, atTick);
    QFETCH(QString, expected);

    const RenderGraph graph = graphOf(shape, QSize(160, 90), QSize(160, 90), 0, atTick);
    QCOMPARE(alphaText(pictureStatement(graph, 0)), expected);
}

void TestRenderMasks::crossfadedClipStaysOpaque_data()
{
    // The name picks the changes made to the incoming clip in the test below, which compares the
    // same strings. A name that matches none of them builds the plain crossfading successor.
    QTest::addColumn<QString>("incoming"); // how the incoming clip is placed
    QTest::addColumn<Tick>("atTick");
    QTest::addColumn<QString>("expected"); // the outgoing clip's alpha stage

    // The outgoing clip lasts 3 seconds and fades in its last one, over which the incoming clip
    // lies. If both faded, half way each would be at 0.5 and together cover 1 - 0.5 * 0.5 = 0.75,
    // letting the background through. Left opaque below, the outgoing clip fills the rest and the
    // sum stays 1.
    const QString fadesOut = QStringLiteral(",fade=t=out:st=2.000000:d=1.000000:alpha=1");
    QTest::newRow("crossfading successor") << "crossfade" << Tick(-1) << "";
    QTest::newRow("crossfading successor, still") << "crossfade" << Tick(Second * 5 / 2) << "";
    QTest::newRow("successor hidden") << "hidden" << Tick(-1) << fadesOut;
    QTest::newRow("successor hidden, still") << "hidden" << Tick(Second * 5 / 2) << ",colorchannelmixer=aa=0.5";
    QTest::newRow("successor opens with a plain fade") << "fade" << Tick(-1) << fadesOut;
    // Later clips of a track are drawn over earlier ones. With the incoming clip underneath, its
    // fade can't cover the outgoing one, which has to fade by itself.
    QTest::newRow("successor drawn below") << "listed first" << Tick(-1) << fadesOut;
    QTest::newRow("successor on another track") << "other track" << Tick(-1) << fadesOut;
    // An incoming clip that leaves part of the canvas uncovered, or whose
    // opening outlasts the overlap, would leave this clip at full strength
    // until it vanishes in one frame: both fade.
    QTest::newRow("successor in portrait") << "portrait" << Tick(-1) << fadesOut;
    QTest::newRow("successor in portrait, still") << "portrait" << Tick(Second * 5 / 2) << ",colorchannelmixer=aa=0.5";
    QTest::newRow("successor scaled down") << "scaled" << Tick(-1) << fadesOut;
    QTest::newRow("successor moved aside") << "moved" << Tick(-1) << fadesOut;
    // At scale 1.2 the picture is 192x108 and stands out by 16 pixels on the left and right. Moved
    // by 8 it still reaches past both edges.
    QTest::newRow("successor scaled up and moved, still covering") << "enlarged" << Tick(-1) << "";
    QTest::newRow("successor masked") << "masked" << Tick(-1) << fadesOut;
    QTest::newRow("successor half transparent") << "translucent" << Tick(-1) << fadesOut;
    QTest::newRow("successor keyed") << "keyed" << Tick(-1) << fadesOut;
    // The image's kind is enough for the fade, whether or not it has transparent pixels.
    QTest::newRow("successor a still that may be transparent") << "still" << Tick(-1) << fadesOut;
    // The opening lasts 1.5 seconds and the overlap 1, so the incoming clip would be at two thirds
    // when the outgoing one ends.
    QTest::newRow("successor's opening outlasts the overlap") << "long opening" << Tick(-1) << fadesOut;
    // Keys count as the picture they make during the overlap: at its ends,
    // at every key inside it and at every frame between.
    QTest::newRow("successor zooming in") << "zooming in" << Tick(-1) << "";
    QTest::newRow("successor panned by keys after the overlap") << "panned later" << Tick(-1) << "";
    QTest::newRow("successor keyed fully opaque") << "opaque keys" << Tick(-1) << "";
    QTest::newRow("successor shrinking in the overlap") << "shrinking" << Tick(-1) << fadesOut;
    QTest::newRow("successor moving aside in the overlap") << "moving aside" << Tick(-1) << fadesOut;
    // Linear keys would keep the edge covered: half way the zoom of 1.25 stands out by 20 pixels
    // and the pan is at 20. Easing puts the zoom below that and the pan above it, so a check of
    // the two ends alone would miss the gap.
    QTest::newRow("successor zoom and pan easing apart") << "easing apart" << Tick(-1) << fadesOut;
    QTest::newRow("successor fading in by its opacity") << "opacity keys" << Tick(-1) << fadesOut;
    QTest::newRow("successor turned by keys") << "turning" << Tick(-1) << fadesOut;
}

void TestRenderMasks::crossfadedClipStaysOpaque()
{
    QFETCH(QString, incoming);
    QFETCH(Tick, atTick);
    QFETCH(QString, expected);

    Project project;
    setCanvas(project, 160, 90);
    const MediaAsset outgoingMedia = asset(MediaKind::Video, QStringLiteral("/media/out.mp4"), 160, 90);
    // A 90x160 picture fitted into 160x90 is about 51 pixels wide and leaves the canvas bare at
    // both sides.
    const bool portrait = incoming == QLatin1String("portrait");
    const MediaAsset incomingMedia =
        asset(incoming == QLatin1String("still") ? MediaKind::Image : MediaKind::Video,
              QStringLiteral("/media/in.mp4"), portrait ? 90 : 160, portrait ? 160 : 90);
    project.assets << outgoingMedia << incomingMedia;
    // The outgoing clip runs from 0 to 3 seconds and the incoming one from 2 to 4, so they overlap
    // from 2 to 3: exactly the outgoing fade and, except for the long opening, exactly the
    // incoming one.
    Clip outgoing = clip(outgoingMedia, 0, 0, 3 * Second);
    outgoing.transitionOut = QStringLiteral("fade");
    outgoing.transitionOutDuration = Second;
    Clip next = clip(incomingMedia, 2 * Second, 0, 2 * Second);
    next.transitionIn = incoming == QLatin1String("fade") ? QStringLiteral("fade") : QStringLiteral("crossfade");
    next.transitionInDuration = incoming == QLatin1String("long opening") ? Second * 3 / 2 : Second;
    next.hidden = incoming == QLatin1String("hidden");
    if (incoming == QLatin1String("scaled"))
        next.transform.scaleX.value = next.transform.scaleY.value = 0.9;
    if (incoming == QLatin1String("moved"))
        next.transform.x.value = 8;
    if (incoming == QLatin1String("enlarged")) {
        next.transform.scaleX.value = next.transform.scaleY.value = 1.2;
        next.transform.x.value = -8;
    }
    if (incoming == QLatin1String("masked"))
        next.maskType = QStringLiteral("circle");
    if (incoming == QLatin1String("translucent"))
        next.transform.opacity.value = 0.8;
    if (incoming == QLatin1String("keyed"))
        next.effects << effectOf(QStringLiteral("key.chroma"));
    // Refers into the incoming clip. Everything set through it has to be set before the clip is
    // added to a track further down, because the track receives a copy.
    ClipTransform &moves = next.transform;
    // Builds keys from pairs of seconds and value. The seconds count from the start of the clip,
    // so the overlap is 0 to 1 here although it is 2 to 3 on the timeline. Rounding keeps a
    // fraction from being cut down to the tick before.
    const auto keys = [](std::initializer_list<std::pair<double, double>> points,
                         Interpolation interpolation = Interpolation::Linear) {
        QList<Keyframe> list;
        for (const auto &[seconds, value] : points)
            list << Keyframe{Tick(std::llround(seconds * Second)), value, interpolation};
        return list;
    };
    if (incoming == QLatin1String("zooming in"))
        moves.scaleX.keyframes = moves.scaleY.keyframes = keys({{0, 1.0}, {2, 1.2}});
    // The first key is at 1.5 seconds, after the overlap. Until then the pan is 0 and the scale of
    // 1.2 covers the canvas; the move to 40 pixels, past the spare 16, comes when the outgoing
    // clip is gone.
    if (incoming == QLatin1String("panned later")) {
        moves.scaleX.value = moves.scaleY.value = 1.2;
        moves.x.keyframes = keys({{1.5, 0}, {2, 40}});
    }
    // The opacity is 1 throughout the overlap and falls afterwards, so keys alone don't make the
    // outgoing clip fade.
    if (incoming == QLatin1String("opaque keys"))
        moves.opacity.keyframes = keys({{0, 1.0}, {1, 1.0}, {1.5, 0.5}});
    if (incoming == QLatin1String("shrinking"))
        moves.scaleX.keyframes = moves.scaleY.keyframes = keys({{0, 1.0}, {1, 0.8}});
    if (incoming == QLatin1String("moving aside"))
        moves.x.keyframes = keys({{0, 0}, {1, 20}});
    // Covering at both ends, not half way: the zoom lags the pan.
    if (incoming == QLatin1String("easing apart")) {
        moves.scaleX.keyframes = moves.scaleY.keyframes = keys({{0, 1.0}, {1, 1.5}}, Interpolation::EaseIn);
        moves.x.keyframes = keys({{0, 0}, {1, 40}}, Interpolation::EaseOut);
    }
    if (incoming == QLatin1String("opacity keys"))
        moves.opacity.keyframes = keys({{0, 0.5}, {1, 1.0}});
    // Both keys are 0 and the picture never turns. The expected fade shows that keys on the
    // rotation count as not covering, whatever their values are.
    if (incoming == QLatin1String("turning"))
        moves.rotation.keyframes = keys({{0, 0}, {1, 0}});
    if (incoming == QLatin1String("listed first"))
        project.tracks[0].clips << next << outgoing;
    else if (incoming == QLatin1String("other track")) {
        project.tracks[0].clips << outgoing;
        // The track is looked up by what addTrack() returns, so the test doesn't depend on where
        // the new track lands in the list.
        project.track(project.addTrack(TrackKind::Video))->clips << next;
    } else
        project.tracks[0].clips << outgoing << next;

    const RenderGraph graph = build(project, atTick);
    // Inputs are numbered in the order of the clips in the track, so the outgoing clip is the
    // second input when the incoming one is listed before it.
    const int outgoingInput = incoming == QLatin1String("listed first") ? 1 : 0;
    QCOMPARE(alphaText(pictureStatement(graph, outgoingInput)), expected);
}

void TestRenderMasks::slides_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<Tick>("opening");
    QTest::addColumn<Tick>("atTick");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");

    const QString centreX = QStringLiteral("(main_w-overlay_w)/2+(0.00000000)");
    const QString centreY = QStringLiteral("(main_h-overlay_h)/2+(0.00000000)");
    // The overlay's clock is the timeline, so the expressions count from the clip's start at 4
    // seconds. At t = 4.5 a picture 160 wide is half way from -160 to its place at 0, at x = -80.
    // From 5 on the if() leaves the resting position.
    QTest::newRow("slide-left at 4 s over 1 s")
        << "slide-left" << Second << Tick(-1)
        << "if(lt(t,5.000000),(-overlay_w)+(t-4.000000)*(((main_w-overlay_w)/2+(0.00000000))-(-overlay_w))/1.000000,"
           "(main_w-overlay_w)/2+(0.00000000))"
        << centreY;
    QTest::newRow("slide-right")
        << "slide-right" << Second << Tick(-1)
        << "if(lt(t,5.000000),(main_w)+(t-4.000000)*(((main_w-overlay_w)/2+(0.00000000))-(main_w))/1.000000,"
           "(main_w-overlay_w)/2+(0.00000000))"
        << centreY;
    // The 5 seconds asked for are cut to the clip's 2, so the movement ends at 6 and is divided by
    // 2.000000. The picture starts at main_h, just below the canvas, and rises.
    QTest::newRow("slide-up, longer than the clip")
        << "slide-up" << 5 * Second << Tick(-1) << centreX
        << "if(lt(t,6.000000),(main_h)+(t-4.000000)*(((main_h-overlay_h)/2+(0.00000000))-(main_h))/2.000000,"
           "(main_h-overlay_h)/2+(0.00000000))";
    // The tick is 4.25 seconds, a quarter into the opening, so no t is left in the text. A picture
    // 90 high stands at -90 + 0.25 * 90 = -67.5.
    QTest::newRow("slide-down, still a quarter in")
        << "slide-down" << Second << Tick(Second * 17 / 4) << centreX
        << "(-overlay_h)+(0.25000000)*(((main_h-overlay_h)/2+(0.00000000))-(-overlay_h))";
    // With one letter in another case the id is no slide. Both axes keep the plain centred
    // position, without an error.
    QTest::newRow("ids are exact") << "slide-Left" << Second << Tick(-1) << centreX << centreY;
}

void TestRenderMasks::slides()
{
    QFETCH(QString, id);
    QFETCH(Tick, opening);
    QFETCH(Tick, atTick);
    QFETCH(QString, x);
    QFETCH(QString, y);

    // The clip starts at 4 seconds and not at 0, so a position that counted from the clip's start
    // would differ from the expected one.
    Clip c = clip(testMedia(), 4 * Second, 0, 2 * Second);
    c.transitionIn = id;
    c.transitionInDuration = opening;
    const RenderGraph graph = graphOf(c, QSize(160, 90), {}, 0, atTick);
    const auto [actualX, actualY] = overlayPosition(graph);
    QCOMPARE(actualX, x);
    QCOMPARE(actualY, y);
}

// The tests compare text and need no window system, so the guiless main runs them without a
// display. The include after it is needed because the Q_OBJECT class is declared in a source file
// and its moc output has to be compiled here.
QTEST_GUILESS_MAIN(TestRenderMasks)
#include "tst_rendermasks.moc"
