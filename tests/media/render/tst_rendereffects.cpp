// The filter text of the effect stack.
#include "rendergraphfixture.h"

#include "document/effectfactories.h"
#include "media/render/renderbuildstate.h"
#include "media/render/rendereffects.h"

#include <QtTest>

using namespace vvs;
using namespace renderfixture;

// Checks the text that effects add to a filter chain, as exact strings, without running any
// filter. Three levels are covered: one effect through effectFilter, a whole clip stack through
// appendEffectFilters, and the point list of one colour curve through rgbCurvePoints. A last test
// builds a complete graph and looks for effect text where none may appear. Declaring the metatype
// lets an Effect value travel through the QtTest data tables.
Q_DECLARE_METATYPE(vvs::Effect)

namespace {

// Starts from an empty chain, so the result is exactly what the stack appended, leading comma
// included.
QString stackText(const QList<Effect> &effects)
{
    Clip c;
    c.effects = effects;
    QString chain;
    appendEffectFilters(c, chain);
    return chain;
}

// An RGB curve effect with the red points stored as the curve editor stores them.
Effect curveEffect(const QList<QPointF> &red)
{
    Effect effect = effectOf(QStringLiteral("color.rgbcurve"));
    // This fills keys such as curveRCount and curveR1Y, which some curve cases then overwrite or
    // remove to reach states the helper does not produce itself.
    setCurvePoints(effect, QLatin1Char('R'), red);
    return effect;
}

const QString DefaultCurve = QStringLiteral("0.0000/0.0000 0.5000/0.5000 1.0000/1.0000");

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestRenderEffects : public QObject
{
    Q_OBJECT

private slots:
    void filterText_data();
    void filterText();
    void stackOrder();
    void curvePoints_data();
    void curvePoints();
    void nonPictureClipsDrawNoEffect();
};

// Expected texts begin with a comma because each filter is joined onto a chain that already
// exists.
void TestRenderEffects::filterText_data()
{
    QTest::addColumn<Effect>("effect");
    QTest::addColumn<QString>("expected");

    QTest::newRow("basic, defaults") << effectOf("color.basic") << ",eq=brightness=0:contrast=1:saturation=1";
    // Numbers here carry six significant digits, so 1/3 becomes 0.333333 and the exact values stay
    // short.
    QTest::newRow("basic") << effectOf("color.basic", {{"brightness", -0.25}, {"contrast", 1.5}, {"saturation", 1.0 / 3}})
                           << ",eq=brightness=-0.25:contrast=1.5:saturation=0.333333";
    QTest::newRow("blur, default") << effectOf("blur.gaussian") << ",gblur=sigma=8";
    QTest::newRow("blur, out of range is written as it is")
        << effectOf("blur.gaussian", {{"radius", -3}}) << ",gblur=sigma=-3";
    // The spill value leaves no trace in the text; colour, tolerance and feather do.
    QTest::newRow("chroma key, room defaults")
        << effectOf("key.chroma", {{"spill", 0.4}}) << ",chromakey=0x00FF00:0.25:0.05";
    // Channels are limited to 0..255 and rounded before the hex form: 300 gives FF, -4 gives 00,
    // and 127.5 rounds to 128, which is 80.
    QTest::newRow("chroma key, colour clamped and rounded")
        << effectOf("key.chroma", {{"keyRed", 300}, {"keyGreen", -4}, {"keyBlue", 127.5}, {"tolerance", 0.1},
                                   {"feather", 0}})
        << ",chromakey=0xFF0080:0.1:0";
    // Very small values switch to exponent form, which the filter's number parser also accepts.
    QTest::newRow("hue") << effectOf("color.hue", {{"degrees", 0.00001}}) << ",hue=h=1e-05";
    QTest::newRow("temperature, defaults") << effectOf("color.temperature")
                                           << ",colortemperature=temperature=6500:pl=0.500";
    QTest::newRow("temperature, clamped low")
        << effectOf("color.temperature", {{"kelvin", 500}, {"preserve", 2}})
        << ",colortemperature=temperature=1000:pl=1.000";
    QTest::newRow("temperature, clamped high")
        << effectOf("color.temperature", {{"kelvin", 41000.4}, {"preserve", -1}})
        << ",colortemperature=temperature=40000:pl=0.000";
    QTest::newRow("gamma") << effectOf("color.gamma", {{"gamma", 1234567}}) << ",eq=gamma=1.23457e+06";
    Effect animated = effectOf("color.gamma", {{"gamma", 0.8}});
    // The keyframe values 2 and 3 differ from the base 0.8, so picking up either one would show in
    // the text.
    animated.parameters[QStringLiteral("gamma")].keyframes = {keyframe(0, 2), keyframe(1, 3)};
    QTest::newRow("keyframes do not animate: the base value") << animated << ",eq=gamma=0.8";
    QTest::newRow("rgb curves, defaults")
        << effectOf("color.rgbcurve") << ",curves=r='" + DefaultCurve + "':g='" + DefaultCurve + "':b='" + DefaultCurve + "'";
    QTest::newRow("three-way, zeros")
        << effectOf("color.threeway")
        << ",colorbalance=rs=0.0000:gs=0.0000:bs=0.0000:rm=0.0000:gm=0.0000:bm=0.0000:rh=0.0000:gh=0.0000:bh=0.0000";
    // Nine different values expose any swapped channel or range. The last is above 1 and is only
    // rounded to four decimals, 1.23456 to 1.2346.
    QTest::newRow("three-way, in parameter order, not clamped")
        << effectOf("color.threeway", {{"shadowRed", 0.1}, {"shadowGreen", 0.2}, {"shadowBlue", 0.3},
                                       {"midtoneRed", -0.4}, {"midtoneGreen", 0.5}, {"midtoneBlue", 0.6},
                                       {"highlightRed", 0.7}, {"highlightGreen", 0.8}, {"highlightBlue", 1.23456}})
        << ",colorbalance=rs=0.1000:gs=0.2000:bs=0.3000:rm=-0.4000:gm=0.5000:bm=0.6000:rh=0.7000:gh=0.8000:bh=1.2346";
    Effect lut = effectOf("color.lut");
    lut.resourcePath = QStringLiteral("/home/me/My LUTs/it's a,b:c[1];x.cube");
    // The path is escaped twice, once for the option value and once for the graph. A colon is
    // special only in the option, so its backslash gets doubled; comma, brackets and semicolon are
    // special only in the graph and get one; the quote is special in both and ends up with three.
    QTest::newRow("lut path escaped")
        << lut << ",lut3d=file=/home/me/My LUTs/it\\\\\\'s a\\,b\\\\:c\\[1\\]\\;x.cube:interp=tetrahedral";
    QTest::newRow("sharpen") << effectOf("detail.sharpen") << ",unsharp=5:5:1:5:5:0";
    QTest::newRow("vignette, default") << effectOf("style.vignette") << ",vignette=PI/5.5";
    // The divisor shrinks as strength grows, so the angle widens from PI/8 at 0 to PI/2 at 3.
    QTest::newRow("vignette, strength 0") << effectOf("style.vignette", {{"strength", 0}}) << ",vignette=PI/8";
    QTest::newRow("vignette, strength 3") << effectOf("style.vignette", {{"strength", 3}}) << ",vignette=PI/2";
    QTest::newRow("noise") << effectOf("style.noise") << ",noise=alls=12:allf=t+u";
    QTest::newRow("black and white") << effectOf("style.grayscale") << ",hue=s=0";
    QTest::newRow("sepia") << effectOf("style.sepia")
                           << ",colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131";
    // An unrecognised type gives an empty string without even a comma, so it can be appended
    // harmlessly.
    QTest::newRow("unknown type") << effectOf("style.glow") << "";
    QTest::newRow("type ids are case-sensitive") << effectOf("Color.Basic") << "";
}

void TestRenderEffects::filterText()
{
    QFETCH(Effect, effect);
    QFETCH(QString, expected);
    QCOMPARE(effectFilter(effect), expected);
}

void TestRenderEffects::stackOrder()
{
    Effect basic = effectOf("color.basic", {{"brightness", 0.1}, {"contrast", 1.2}});
    Effect blur = effectOf("blur.gaussian");
    blur.enabled = false;
    const Effect grey = effectOf("style.grayscale");
    // The disabled blur vanishes together with its comma, and the remaining filters keep list
    // order.
    QCOMPARE(stackText({basic, blur, grey}), QStringLiteral(",eq=brightness=0.1:contrast=1.2:saturation=1,hue=s=0"));
    QCOMPARE(stackText({grey, blur, basic}), QStringLiteral(",hue=s=0,eq=brightness=0.1:contrast=1.2:saturation=1"));
    // Repeated effects are not merged; each entry applies again.
    QCOMPARE(stackText({grey, grey}), QStringLiteral(",hue=s=0,hue=s=0"));
    blur.enabled = true;
    QCOMPARE(stackText({blur, effectOf("unknown"), blur}), QStringLiteral(",gblur=sigma=8,gblur=sigma=8"));
}

void TestRenderEffects::curvePoints_data()
{
    QTest::addColumn<Effect>("effect");
    QTest::addColumn<QString>("expected");

    QList<QPointF> many;
    for (int i = 0; i < 14; ++i)
        many << QPointF(i / 13.0, 1 - i / 13.0);
    QStringList firstTwelve;
    // The expected list stops at index 11, whose point is 0.8462/0.1538, so the curve ends before
    // x reaches 1.
    for (int i = 0; i < 12; ++i)
        firstTwelve << QStringLiteral("%1/%2").arg(i / 13.0, 0, 'f', 4).arg(1 - i / 13.0, 0, 'f', 4);
    Effect oneWithMid = curveEffect({QPointF(0.3, 0.3)});
    oneWithMid.parameters.insert(QStringLiteral("redMid"), AnimatedValue(0.7));
    Effect midClamped = effectOf("color.rgbcurve", {{"redMid", 1.5}});
    Effect countTwenty = curveEffect(many);
    countTwenty.parameters[QStringLiteral("curveRCount")].value = 20;
    Effect missingY = curveEffect({QPointF(0, 0), QPointF(0.5, 0.2), QPointF(1, 1)});
    // Index 1 keeps its x but loses its y, which makes the pair unusable while its neighbours
    // still count.
    missingY.parameters.remove(QStringLiteral("curveR1Y"));
    Effect roundedCount = curveEffect({QPointF(0, 0), QPointF(0.5, 0.2), QPointF(1, 1)});
    // 2.5 must round to 3: with a count of 2 the final point 1/1 would be lost.
    roundedCount.parameters[QStringLiteral("curveRCount")].value = 2.5;

    QTest::newRow("no points: default curve") << effectOf("color.rgbcurve") << DefaultCurve;
    QTest::newRow("one point: three-point curve through the mid")
        << oneWithMid << "0.0000/0.0000 0.5000/0.7000 1.0000/1.0000";
    QTest::newRow("mid clamped") << midClamped << "0.0000/0.0000 0.5000/1.0000 1.0000/1.0000";
    QTest::newRow("count 20 reads twelve points") << countTwenty << firstTwelve.join(QLatin1Char(' '));
    QTest::newRow("point clamped") << curveEffect({QPointF(1.4, -0.2), QPointF(0, 0.1)})
                                   << "0.0000/0.1000 1.0000/0.0000";
    QTest::newRow("sorted by x") << curveEffect({QPointF(0.9, 0.1), QPointF(0.1, 0.9), QPointF(0.5, 0.5)})
                                 << "0.1000/0.9000 0.5000/0.5000 0.9000/0.1000";
    QTest::newRow("index with a key missing is skipped") << missingY << "0.0000/0.0000 1.0000/1.0000";
    QTest::newRow("count rounded half away from zero") << roundedCount
                                                       << "0.0000/0.0000 0.5000/0.2000 1.0000/1.0000";
    // The curves filter rejects points whose x does not strictly increase, so duplicates have to
    // be dropped.
    QTest::newRow("equal x: the first point stays")
        << curveEffect({QPointF(0, 0), QPointF(0.5, 0.3), QPointF(0.5, 0.7), QPointF(1, 1)})
        << "0.0000/0.0000 0.5000/0.3000 1.0000/1.0000";
    // Equality is judged on the four written decimals: 0.20001 prints as 0.2000 and would repeat
    // the earlier x.
    QTest::newRow("equal once written: the first point stays")
        << curveEffect({QPointF(0.2, 0.1), QPointF(0.20001, 0.9), QPointF(1, 1)})
        << "0.2000/0.1000 1.0000/1.0000";
    // Both 1.2 and 1 end at x 1, and the one stored first wins with y 0.4. Ordering by the
    // unclamped x would keep 1.0000/1.0000 instead.
    QTest::newRow("clamped onto one x") << curveEffect({QPointF(1.2, 0.4), QPointF(1, 1), QPointF(0, 0)})
                                        << "0.0000/0.0000 1.0000/0.4000";
}

void TestRenderEffects::curvePoints()
{
    QFETCH(Effect, effect);
    QFETCH(QString, expected);
    QCOMPARE(rgbCurvePoints(effect, QLatin1Char('R'), QStringLiteral("redMid")), expected);
}

// Only pictures of video tracks carry effects into the graph.
void TestRenderEffects::nonPictureClipsDrawNoEffect()
{
    Project project;
    setCanvas(project, 160, 90);
    const MediaAsset video = asset(MediaKind::Video, QStringLiteral("/media/v.mp4"), 160, 90, true);
    const MediaAsset sound = asset(MediaKind::Audio, QStringLiteral("/media/a.wav"), 0, 0, true);
    project.assets << video << sound;
    Clip onAudioTrack = clip(video, 0);
    Clip soundOnVideoTrack = clip(sound, 0);
    // Both clips get an enabled effect that would write eq= if it were drawn.
    onAudioTrack.effects = soundOnVideoTrack.effects = {effectOf("color.basic")};
    project.tracks[0].clips << soundOnVideoTrack;
    project.tracks[1].clips << onAudioTrack;

    const RenderGraph graph = build(project);
    // Proves that sound reached the graph; otherwise an empty graph would pass the next check too.
    QVERIFY(!graph.audioLabel.isEmpty());
    QVERIFY(!graph.filterGraph.contains(QStringLiteral("eq=")));
}

// No GUI application is created, so the test runs without a display. The moc include below is
// needed because the Q_OBJECT class lives in a source file.
QTEST_GUILESS_MAIN(TestRenderEffects)
#include "tst_rendereffects.moc"
