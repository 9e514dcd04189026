/*
 * Checks the colour looks and the automatic colour correction that Project applies to a clip, and
 * the sentence ColorMeasurement writes about a measurement. Effects are turned into one-line
 * strings, so a data row can state the expected result as text and a mismatch shows which number
 * differs. Fixture supplies a project with one video clip and records the project's signals from
 * the moment it is ready. A slot ending in _data fills the rows, and QtTest then runs the slot of
 * the same name once per row. Edits that succeed must signal "changed" and then "structure", and
 * refusals must leave effects and signals untouched.
 */
#include "document/colormeasurement.h"
#include "document/looks.h"
#include "document/project.h"

#include <QTest>

using namespace vvs;

namespace {

// "type key=value ..." with the parameters in key order and numbers in
// their shortest form, so a table row can state a whole effect.
QString describe(const Effect &effect)
{
    // The list starts with the type, so an effect without parameters becomes the bare type with no
    // trailing space, as "style.grayscale" in the mono row.
    QStringList parts{effect.type};
    for (auto it = effect.parameters.cbegin(); it != effect.parameters.cend(); ++it) {
        // QString::number writes a double with six significant digits. That is why a shift of 1.95
        // / 256 = 0.0076171875 appears in the tables as 0.00761719; expected strings must be
        // rounded the same way.
        QString part = it.key() + QLatin1Char('=') + QString::number(it.value().value);
        if (it.value().isAnimated())
            part += QStringLiteral("(keyframed)");
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

// Keeps the order of the list, so comparing two results also checks the order in which the effects
// run.
QStringList describeAll(const QList<Effect> &effects)
{
    QStringList result;
    for (const Effect &effect : effects)
        result << describe(effect);
    return result;
}

QString basic(const char *brightness, const char *contrast, const char *saturation)
{
    // The numbers come in as text because the result is compared as text: "1.2" matches what
    // describe() prints, while "1.20" would not.
    return QStringLiteral("color.basic brightness=%1 contrast=%2 saturation=%3")
        .arg(QLatin1String(brightness), QLatin1String(contrast), QLatin1String(saturation));
}

// Shadow, midtone and highlight triples (red, green, blue), written in the
// parameters' key order.
QString threeWay(QStringList s, QStringList m, QStringList h)
{
    // The arguments run backwards because the keys sort alphabetically: highlight, midtone,
    // shadow, and within each blue, green, red. For the warm look s = {0.05, 0, -0.04}, which ends
    // the string with shadowBlue=-0.04 shadowGreen=0 shadowRed=0.05.
    return QStringLiteral("color.threeway highlightBlue=%1 highlightGreen=%2 highlightRed=%3 "
                          "midtoneBlue=%4 midtoneGreen=%5 midtoneRed=%6 "
                          "shadowBlue=%7 shadowGreen=%8 shadowRed=%9")
        .arg(h[2], h[1], h[0], m[2], m[1], m[0], s[2], s[1], s[0]);
}

// One channel's keys of a three-point curve, in key order.
QString curveChannel(QChar c, QStringList p)
{
    // p must hold six strings, an x and a y for each of three points. For channel B and i = 1 the
    // loop reads p[2] and p[3] and writes curveB1X and curveB1Y.
    const QString key = QStringLiteral("curve") + c;
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        parts << key + QString::number(i) + "X=" + p[2 * i];
        parts << key + QString::number(i) + "Y=" + p[2 * i + 1];
    }
    // The count comes last because digits sort before letters, so curveB2Y precedes curveBCount in
    // key order.
    parts << key + "Count=3";
    return parts.join(QLatin1Char(' '));
}

// One video clip at tick 0 on the first track of a new project. The signal handlers keep a pointer
// to this object, so it has to stay where it was built.
struct Fixture
{
    Project project;
    QUuid clipId;
    QStringList signalEvents;

    Fixture()
    {
        MediaAsset asset;
        asset.path = QStringLiteral("/nonexistent/shot.mp4");
        asset.kind = MediaKind::Video;
        project.addAsset(asset);
        clipId = project.addClip(project.tracks[0].id, asset.id, 0);
        // Connected after the asset and the clip are in, so signalEvents starts empty and a test
        // may check its first operation without clearing the list.
        QObject::connect(&project, &Project::changed, [this] { signalEvents << "changed"; });
        QObject::connect(&project, &Project::structureChanged,
                         [this] { signalEvents << "structure"; });
    }

    // Looks the clip up at each call and dereferences the result unchecked, so the clip must still
    // be in the project. Writing through the reference goes past Project's own operations and
    // therefore logs no signal.
    QList<Effect> &effects() { return project.findClip(clipId)->effects; }

    // Stands for an effect the user added by hand. Its preset stays empty, and that is what sets
    // it apart from effects made by a look or by the automatic correction.
    void addUserEffect(const QString &name)
    {
        Effect effect;
        effect.type = QStringLiteral("blur.gaussian");
        effect.name = name;
        effects().append(effect);
    }

    QStringList names()
    {
        QStringList result;
        for (const Effect &effect : effects())
            result << effect.name;
        return result;
    }

    // Shows who made each effect, in list order: "" for the user's own, a look id such as "cool",
    // or "auto" for the automatic correction.
    QStringList presets()
    {
        QStringList result;
        for (const Effect &effect : effects())
            result << effect.preset;
        return result;
    }
};

// The order matters: listeners of changed() are served before those of structureChanged().
const QStringList SuccessSignals{"changed", "structure"};

ColorMeasurement measurement(double low, double high, double u, double v, int frames)
{
    ColorMeasurement m;
    m.low = low;
    m.high = high;
    // The average is just the midpoint of the two ends. The black and white fields are left at
    // their defaults here; extremes() fills them for the tests of the automatic correction.
    m.average = (low + high) / 2;
    m.u = u;
    m.v = v;
    m.frames = frames;
    return m;
}

// The darkest and brightest channel values (0 black, 255 white), with the
// dark and bright percentiles a tenth inside them.
ColorMeasurement extremes(double black, double white, double u, double v, int frames)
{
    // With black 51 and white 204 the span is 153, so low becomes 66.3 and high 188.7. Keeping the
    // percentiles apart from the extremes shows which pair the correction uses: 51 / 255 gives the
    // expected 0.2, whereas 66.3 / 255 would give 0.26.
    ColorMeasurement m = measurement(black + (white - black) / 10, white - (white - black) / 10, u, v, frames);
    m.black = black;
    m.white = white;
    return m;
}

} // namespace

// QtTest finds the slots by name, so a table and its test must keep matching names; a renamed
// _data slot would leave its test without rows.
class TestLooks : public QObject
{
    Q_OBJECT

private slots:
    void lookTable_data();
    void lookTable();
    void lookTableIsBuiltOnce();

    void applyLookReplacesThePreviousLook();
    void applyNoneOnlyRemoves();
    void applyLookRemovesAutomaticColour();
    void applyLookRefusals_data();
    void applyLookRefusals();

    void autoColor_data();
    void autoColor();
    void autoColorReplacesLook();
    void autoColorRefusalKeepsEverything();

    void summary_data();
    void summary();
};

void TestLooks::lookTable_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("effectNames");
    QTest::addColumn<QStringList>("effects");

    // These are the bare names stored in the table. Once a look is applied, the clip's copies
    // carry the look's label in front, as applyLookReplacesThePreviousLook() expects.
    const QString basicName = QStringLiteral("明るさ／コントラスト");
    const QString threeWayName = QStringLiteral("3-Wayカラー補正");

    QTest::newRow("none") << "none" << "なし（素のまま）" << QStringList{} << QStringList{};
    QTest::newRow("vivid") << "vivid" << "鮮やか" << QStringList{basicName}
                           << QStringList{basic("0.02", "1.12", "1.35")};
    QTest::newRow("warm") << "warm" << "暖色" << QStringList{threeWayName, basicName}
                          << QStringList{threeWay({"0.05", "0", "-0.04"}, {"0.06", "0.01", "-0.06"},
                                                  {"0.04", "0.01", "-0.05"}),
                                         basic("0", "1.04", "1.08")};
    QTest::newRow("cool") << "cool" << "寒色" << QStringList{threeWayName, basicName}
                          << QStringList{threeWay({"-0.04", "0", "0.06"}, {"-0.05", "0", "0.07"},
                                                  {"-0.03", "0.01", "0.05"}),
                                         basic("0", "1.04", "1.02")};
    QTest::newRow("cinematic") << "cinematic" << "シネマ調" << QStringList{threeWayName, basicName}
                               << QStringList{threeWay({"-0.06", "0.02", "0.09"}, {"0", "0", "0"},
                                                       {"0.08", "0.02", "-0.07"}),
                                              basic("-0.02", "1.15", "0.92")};
    QTest::newRow("film-fade")
        << "film-fade" << "フィルム褪色" << QStringList{"RGBカーブ", basicName}
        << QStringList{"color.rgbcurve "
                           + curveChannel('B', {"0", "0.13", "0.5", "0.53", "1", "0.92"}) + " "
                           + curveChannel('G', {"0", "0.08", "0.5", "0.52", "1", "0.94"}) + " "
                           + curveChannel('R', {"0", "0.09", "0.5", "0.53", "1", "0.93"}),
                       basic("0.01", "0.92", "0.72")};
    QTest::newRow("mono") << "mono" << "モノクロ（硬め）" << QStringList{"白黒", basicName}
                          << QStringList{"style.grayscale", basic("0", "1.25", "1")};
    QTest::newRow("sepia-soft") << "sepia-soft" << "セピア" << QStringList{"セピア", basicName}
                                << QStringList{"style.sepia", basic("0.02", "1.05", "1")};
    // This look runs the basic adjustment before the three-way one, the reverse of warm, cool and
    // cinematic. Both lists in the row follow that order, so swapping the effects fails the test.
    QTest::newRow("night") << "night" << "夜を締める" << QStringList{basicName, threeWayName}
                           << QStringList{basic("-0.06", "1.2", "0.95"),
                                          threeWay({"-0.05", "0", "0.07"}, {"-0.02", "0", "0.03"},
                                                   {"0", "0", "0.02"})};
    QTest::newRow("backlight") << "backlight" << "逆光を起こす" << QStringList{"ガンマ", basicName}
                               << QStringList{"color.gamma gamma=1.35", basic("0.04", "0.94", "1.06")};
}

void TestLooks::lookTable()
{
    QFETCH(QString, id);
    QFETCH(QString, label);
    QFETCH(QStringList, effectNames);
    QFETCH(QStringList, effects);

    // An unknown id gives a null pointer. QVERIFY leaves the slot on failure, so the lines below
    // may dereference it.
    const LookPreset *look = findLook(id);
    QVERIFY(look);
    QCOMPARE(look->label, label);
    QVERIFY(!look->description.isEmpty());
    // The description covers type and parameters alone. The loop below adds what it leaves out:
    // name, enabled state and an empty resource path.
    QCOMPARE(describeAll(look->effects), effects);
    QStringList names;
    for (const Effect &effect : look->effects) {
        names << effect.name;
        QVERIFY(effect.enabled);
        QVERIFY(effect.resourcePath.isEmpty());
    }
    QCOMPARE(names, effectNames);
}

void TestLooks::lookTableIsBuiltOnce()
{
    QStringList ids;
    for (const LookPreset &look : lookPresets())
        ids << look.id;
    // Pins the order of the looks as well as their ids; a new look has to be added here and as a
    // row in lookTable_data().
    QCOMPARE(ids, QStringList({"none", "vivid", "warm", "cool", "cinematic", "film-fade", "mono",
                               "sepia-soft", "night", "backlight"}));
    // Compares addresses, not contents: both calls must hand out the same list, so pointers into
    // it can be kept between calls.
    QCOMPARE(&lookPresets(), &lookPresets());
    QCOMPARE(findLook(QStringLiteral("Vivid")), nullptr);
}

void TestLooks::applyLookReplacesThePreviousLook()
{
    Fixture f;
    f.addUserEffect(QStringLiteral("mine 1"));
    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("warm")));
    f.addUserEffect(QStringLiteral("mine 2")); // lands after the look's effects
    // The list is now mine 1, two warm effects, mine 2, so indexes 1 and 2 are the look's. Their
    // ids are copied because the next call removes those effects.
    const QList<QUuid> warmIds{f.effects()[1].id, f.effects()[2].id};

    // Drops the signals of the first application, so the check below sees the second one alone.
    f.signalEvents.clear();
    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("cool")));
    QCOMPARE(f.signalEvents, SuccessSignals);

    // The two warm effects are gone from the middle, the user's effects have closed up in their
    // old order, and the new look stands at the end, even though "mine 2" was added after the
    // previous look.
    QCOMPARE(f.names(), QStringList({"mine 1", "mine 2", "寒色・3-Wayカラー補正",
                                     "寒色・明るさ／コントラスト"}));
    QCOMPARE(f.presets(), QStringList({"", "", "cool", "cool"}));
    const QList<Effect> &effects = f.effects();
    QCOMPARE(describe(effects[3]), basic("0", "1.04", "1.02"));
    // Copies get their own ids, new at every application.
    const LookPreset *cool = findLook(QStringLiteral("cool"));
    // Positions 2 and 3 on the clip correspond to entries 0 and 1 of the look, hence i - 2. A copy
    // that shared the table's id would appear under the same id on every clip with that look.
    for (int i = 2; i < 4; ++i) {
        QVERIFY(!warmIds.contains(effects[i].id));
        QVERIFY(effects[i].id != cool->effects[i - 2].id);
    }
    // Copied as a value, since effects refers to the clip's live list and the next application
    // replaces this entry.
    const QUuid firstCoolId = effects[2].id;
    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("cool")));
    // Applying the same look twice still leaves two user effects and two look effects; the look
    // does not pile up.
    QCOMPARE(f.effects().size(), 4);
    QVERIFY(f.effects()[2].id != firstCoolId);
}

void TestLooks::applyNoneOnlyRemoves()
{
    Fixture f;
    f.addUserEffect(QStringLiteral("mine"));
    const QList<Effect> before = f.effects();
    const QDateTime modified = f.project.modifiedUtc;
    // The times are compared with a strict > below and QDateTime counts in milliseconds, so
    // without the wait both could fall into the same one.
    QTest::qWait(2);

    // There is no look to remove, yet the call succeeds, signals and moves the modification time.
    // Choosing "none" is not treated as a refusal.
    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("none")));
    QCOMPARE(f.signalEvents, SuccessSignals);
    QCOMPARE(f.effects(), before);
    QVERIFY(f.project.modifiedUtc > modified);

    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("mono")));
    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("none")));
    QCOMPARE(f.effects(), before);
}

void TestLooks::applyLookRemovesAutomaticColour()
{
    Fixture f;
    // The range 40 to 200 is narrow and both colour values are off 128, so a level curve and a
    // white balance are made, both marked "auto". The look must then clear the two of them.
    QVERIFY(f.project.applyAutoColor(f.clipId, extremes(40, 200, 140, 110, 25)));
    QCOMPARE(f.presets(), QStringList({"auto", "auto"}));
    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("vivid")));
    QCOMPARE(f.presets(), QStringList({"vivid"}));
    QCOMPARE(f.names(), QStringList({"鮮やか・明るさ／コントラスト"}));
}

void TestLooks::applyLookRefusals_data()
{
    QTest::addColumn<bool>("knownClip");
    QTest::addColumn<QString>("lookId");

    QTest::newRow("unknown look") << true << "sunset";
    QTest::newRow("look id in other case") << true << "Vivid";
    // Looks are found by id alone; the text shown to the user is not accepted in its place.
    QTest::newRow("label is no id") << true << "鮮やか";
    QTest::newRow("missing clip") << false << "vivid";
}

void TestLooks::applyLookRefusals()
{
    QFETCH(bool, knownClip);
    QFETCH(QString, lookId);

    Fixture f;
    // A look is in place before the refused call. An operation that removed the old look first and
    // checked its arguments afterwards would be caught by the track comparison.
    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("warm")));
    const QList<Track> before = f.project.tracks;
    const QDateTime modified = f.project.modifiedUtc;
    f.signalEvents.clear();

    QVERIFY(!f.project.applyLook(knownClip ? f.clipId : QUuid::createUuid(), lookId));
    QVERIFY(f.signalEvents.isEmpty());
    QCOMPARE(f.project.tracks, before);
    QCOMPARE(f.project.modifiedUtc, modified);
}

void TestLooks::autoColor_data()
{
    QTest::addColumn<ColorMeasurement>("m");
    QTest::addColumn<QStringList>("effects"); // empty = refused

    // The same three points on all channels: lo goes to 0, the middle to 0.5 and hi to 1, with x
    // as a fraction of 255. For 51 and 204 that is 0.2 and 0.8, with the middle (0.2 + 0.8) / 2 =
    // 0.5.
    auto levels = [](const char *lo, const char *mid, const char *hi) {
        const QStringList p{lo, "0", mid, "0.5", hi, "1"};
        return QStringLiteral("color.rgbcurve ") + curveChannel('B', p) + " " + curveChannel('G', p)
            + " " + curveChannel('R', p);
    };
    // One shift for shadows, midtones and highlights alike, with green left at zero. Red moves by
    // (128 - v) / 256 and blue by (128 - u) / 256, against the cast.
    auto balance = [](const char *red, const char *blue) {
        return threeWay({red, "0", blue}, {red, "0", blue}, {red, "0", blue});
    };

    QTest::newRow("neutral, narrow range")
        << extremes(51, 204, 128, 128, 30) << QStringList{levels("0.2", "0.5", "0.8")};
    // An end already at black or white stays there.
    QTest::newRow("dark") << extremes(0, 102, 128, 128, 30) << QStringList{levels("0", "0.2", "0.4")};
    QTest::newRow("bright") << extremes(153, 255, 128, 128, 30) << QStringList{levels("0.6", "0.8", "1")};
    // One end may move while the other stays: 25.5 / 255 = 0.1 for black, white remains 1, and the
    // middle point follows to 0.55.
    QTest::newRow("black a little lifted, white in place")
        << extremes(25.5, 255, 128, 128, 30) << QStringList{levels("0.1", "0.55", "1")};
    QTest::newRow("spans the range, neutral") << extremes(0, 255, 128, 128, 30) << QStringList{};
    // Within about four levels of black and white: in place.
    QTest::newRow("ends within the tolerance") << extremes(4, 251, 128, 128, 30) << QStringList{};
    // Ten levels between darkest and brightest are too few to stretch, so a nearly flat picture is
    // left alone.
    QTest::newRow("spread too small") << extremes(100, 110, 128, 128, 30) << QStringList{};
    QTest::newRow("levels beyond the scale") << extremes(-20, 300, 128, 128, 30) << QStringList{};
    // u is 2 above neutral, so blue moves by -2 / 256 = -0.0078125. The levels already span the
    // range, so there is no curve.
    QTest::newRow("slight blue cast") << extremes(0, 255, 130, 128, 30)
                                      << QStringList{balance("0", "-0.0078125")};
    // Unclamped, the red shift would be -127 / 256, about -0.496; it stops at -0.3. The yellow row
    // below meets the same limit on the other side, where 128 / 256 = 0.5 stops at 0.3.
    QTest::newRow("strong red cast, clamped")
        << extremes(0, 255, 128, 255, 30) << QStringList{balance("-0.3", "0")};
    QTest::newRow("strong yellow cast, clamped")
        << extremes(0, 255, 0, 128, 30) << QStringList{balance("0", "0.3")};
    // An offset of 1.95 is still corrected, while the 1.9 of the next row is not.
    QTest::newRow("cast just above the threshold")
        << extremes(0, 255, 129.95, 128, 30) << QStringList{balance("0", "-0.00761719")};
    QTest::newRow("cast just below the threshold")
        << extremes(0, 255, 129.9, 128, 30) << QStringList{};
    // Both corrections at once, the curve first. The shifts are (128 - 110) / 256 = 0.0703125 for
    // red and (128 - 140) / 256 = -0.046875 for blue.
    QTest::newRow("levels and cast")
        << extremes(51, 204, 140, 110, 30)
        << QStringList{levels("0.2", "0.5", "0.8"), balance("0.0703125", "-0.046875")};
    // These last rows carry a clear cast, so they would be corrected if the measurement were
    // usable. That makes the refusal come from the bad frame count or range.
    QTest::newRow("no frames") << extremes(51, 204, 140, 110, 0) << QStringList{};
    QTest::newRow("high equals low") << extremes(100, 100, 140, 110, 30) << QStringList{};
    QTest::newRow("high below low") << extremes(200, 50, 140, 110, 30) << QStringList{};
    // The NaN spreads through extremes() into low and high as well. Comparisons with NaN are
    // false, so a check written the wrong way round would let it pass.
    QTest::newRow("not a number") << extremes(qQNaN(), 200, 140, 110, 30) << QStringList{};
}

void TestLooks::autoColor()
{
    QFETCH(ColorMeasurement, m);
    QFETCH(QStringList, effects);

    Fixture f;
    f.addUserEffect(QStringLiteral("mine"));
    const QList<Effect> before = f.effects();

    // An empty expectation in the row stands for a refusal, so the return value is checked against
    // the same column.
    QCOMPARE(f.project.applyAutoColor(f.clipId, m), !effects.isEmpty());
    if (effects.isEmpty()) {
        QVERIFY(f.signalEvents.isEmpty());
        QCOMPARE(f.effects(), before);
        return;
    }
    QCOMPARE(f.signalEvents, SuccessSignals);
    QCOMPARE(f.effects().first(), before.first());
    // Skips the user's effect, which must stay in front; the rest is what the correction appended.
    const QList<Effect> made = f.effects().mid(1);
    QCOMPARE(describeAll(made), effects);
    for (const Effect &effect : made) {
        QCOMPARE(effect.preset, QStringLiteral("auto"));
        QVERIFY(effect.enabled);
    }
    QStringList names;
    for (const Effect &effect : made)
        names << effect.name;
    QStringList expectedNames;
    // A curve is expected first and a white balance last. When the row has one effect, first() and
    // last() are the same string, so just one of the two names is added.
    if (effects.first().startsWith("color.rgbcurve"))
        expectedNames << "自動補正・レベル";
    if (effects.last().startsWith("color.threeway"))
        expectedNames << "自動補正・ホワイトバランス";
    QCOMPARE(names, expectedNames);
}

void TestLooks::autoColorReplacesLook()
{
    Fixture f;
    f.addUserEffect(QStringLiteral("mine"));
    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("cinematic")));
    // The look had two effects and this correction needs one, so the single "auto" entry shows
    // that both were removed.
    QVERIFY(f.project.applyAutoColor(f.clipId, extremes(51, 204, 128, 128, 30)));
    QCOMPARE(f.presets(), QStringList({"", "auto"}));
    // A second measurement replaces the first correction.
    QVERIFY(f.project.applyAutoColor(f.clipId, extremes(0, 255, 140, 128, 30)));
    // The second measurement spans the full range but has a cast, so a white balance takes the
    // place of the earlier level curve instead of joining it.
    QCOMPARE(f.presets(), QStringList({"", "auto"}));
    QCOMPARE(f.effects().last().type, QStringLiteral("color.threeway"));
    QVERIFY(!f.project.applyAutoColor(QUuid::createUuid(), extremes(51, 204, 128, 128, 30)));
}

void TestLooks::autoColorRefusalKeepsEverything()
{
    // Nothing to correct: the look applied earlier stays.
    Fixture f;
    QVERIFY(f.project.applyLook(f.clipId, QStringLiteral("night")));
    const QList<Effect> before = f.effects();
    f.signalEvents.clear();
    // The levels fill the range and the colour is neutral, so there is no correction to make. The
    // look may be removed only once it is known that something will replace it.
    QVERIFY(!f.project.applyAutoColor(f.clipId, extremes(0, 255, 128, 128, 30)));
    QCOMPARE(f.effects(), before);
    QVERIFY(f.signalEvents.isEmpty());
}

void TestLooks::summary_data()
{
    QTest::addColumn<ColorMeasurement>("m");
    QTest::addColumn<QString>("text");

    // The numbers shown are low and high, rounded to whole levels: 12.5 becomes 13 and 240.4
    // becomes 240. The %1 is filled in by each row with its verdict on the colour.
    const QString measured = QStringLiteral("30フレームを測定: 暗部13・明部240（0〜255）、%1");
    QTest::newRow("neutral, halves away from zero")
        << measurement(12.5, 240.4, 128, 128, 30) << measured.arg("色かぶりはほぼありません");
    QTest::newRow("almost no cast below 2")
        << measurement(12.5, 240.4, 129.95, 126.05, 30) << measured.arg("色かぶりはほぼありません");
    // The larger distance from 128 decides. Here u is off by 1 and v by 3, and v above 128 means
    // red; below it means green, while u above means blue and below means yellow.
    QTest::newRow("red") << measurement(12.5, 240.4, 129, 131, 30) << measured.arg("赤に寄っています");
    QTest::newRow("green") << measurement(12.5, 240.4, 127, 125, 30) << measured.arg("緑に寄っています");
    QTest::newRow("blue") << measurement(12.5, 240.4, 131, 129, 30) << measured.arg("青に寄っています");
    QTest::newRow("yellow") << measurement(12.5, 240.4, 124, 130, 30) << measured.arg("黄に寄っています");
    // Both distances are 3, with u pointing to yellow and v to red, so v wins. The next row has
    // the signs reversed and must say green, not blue.
    QTest::newRow("tie goes by v, red") << measurement(12.5, 240.4, 125, 131, 30)
                                        << measured.arg("赤に寄っています");
    QTest::newRow("tie goes by v, green") << measurement(12.5, 240.4, 131, 125, 30)
                                          << measured.arg("緑に寄っています");
    // The outer ends of the rounding: 0.4 falls to 0 and 254.5 rises to 255.
    QTest::newRow("one frame")
        << measurement(0.4, 254.5, 128, 128, 1)
        << QStringLiteral("1フレームを測定: 暗部0・明部255（0〜255）、色かぶりはほぼありません");
    // Without frames or without any spread between low and high the text reports a failed
    // measurement and quotes no numbers.
    QTest::newRow("no frames") << measurement(12, 240, 128, 128, 0) << "測定できませんでした";
    QTest::newRow("high equals low") << measurement(80, 80, 128, 128, 30) << "測定できませんでした";
}

void TestLooks::summary()
{
    QFETCH(ColorMeasurement, m);
    QFETCH(QString, text);
    QCOMPARE(m.summary(), text);
}

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLooks)
#include "tst_looks.moc"
