/*
 * Checks that the effect factories fill in type, name and constant parameters, that a curve
 * channel can be rewritten in place, and that effects tagged with a preset can be stripped from a
 * list. Qt Test calls each `_data` slot first, then runs the slot of the same name once per row,
 * fetching columns by the names declared there. Parameters are flattened to a plain map before
 * comparison, so an extra or missing key fails as surely as a wrong value. No state is shared
 * between the slots.
 */
#include "document/effectfactories.h"

#include <QTest>

using namespace vvs;

namespace {

// An effect's parameters as plain numbers; a keyframe anywhere fails the
// comparison, since factories write constants only.
QVariantMap plainParameters(const Effect &effect)
{
    // An animated value becomes a string, which cannot equal the number a row expects.
    QVariantMap result;
    for (auto it = effect.parameters.cbegin(); it != effect.parameters.cend(); ++it) {
        if (it.value().isAnimated())
            result.insert(it.key(), QStringLiteral("keyframed"));
        else
            result.insert(it.key(), it.value().value);
    }
    return result;
}

// The name records the origin, so a list of names after removal shows which effects survived.
Effect withPreset(const QString &preset)
{
    Effect effect;
    effect.preset = preset;
    effect.name = preset.isEmpty() ? QStringLiteral("user") : preset;
    return effect;
}

} // namespace

class TestEffectFactories : public QObject
{
    Q_OBJECT

private slots:
    void factories_data();
    void factories();
    void everyEffectIsNew();
    void curvePoints();
    void removePresetEffects_data();
    void removePresetEffects();
};

void TestEffectFactories::factories_data()
{
    QTest::addColumn<Effect>("effect");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("parameters");

    QTest::newRow("basic") << makeBasicColorEffect(0.1, 1.2, 0.8) << "color.basic"
                           << "明るさ／コントラスト"
                           << QVariantMap{{"brightness", 0.1}, {"contrast", 1.2}, {"saturation", 0.8}};
    // Nine different values, so two swapped arguments or keys cannot go unnoticed.
    QTest::newRow("three-way")
        << makeThreeWayColorEffect(1, 2, 3, 4, 5, 6, 7, 8, 9) << "color.threeway" << "3-Wayカラー補正"
        << QVariantMap{{"shadowRed", 1.0},    {"shadowGreen", 2.0},    {"shadowBlue", 3.0},
                       {"midtoneRed", 4.0},   {"midtoneGreen", 5.0},   {"midtoneBlue", 6.0},
                       {"highlightRed", 7.0}, {"highlightGreen", 8.0}, {"highlightBlue", 9.0}};
    QTest::newRow("gamma") << makeGammaEffect(1.35) << "color.gamma" << "ガンマ"
                           << QVariantMap{{"gamma", 1.35}};
    // Points are numbered from 0 within their channel. The empty green channel still writes its
    // count, 0, but no coordinates.
    QTest::newRow("rgb curve")
        << makeRgbCurveEffect({{0, 0.1}, {1, 0.9}}, {}, {{0.25, 0.3}})
        << "color.rgbcurve" << "RGBカーブ"
        << QVariantMap{{"curveRCount", 2.0}, {"curveR0X", 0.0}, {"curveR0Y", 0.1},
                       {"curveR1X", 1.0},    {"curveR1Y", 0.9}, {"curveGCount", 0.0},
                       {"curveBCount", 1.0}, {"curveB0X", 0.25}, {"curveB0Y", 0.3}};
    QTest::newRow("any type") << makeEffect(QStringLiteral("style.sepia"), "セピア") << "style.sepia"
                              << "セピア" << QVariantMap{};
}

void TestEffectFactories::factories()
{
    QFETCH(Effect, effect);
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QVariantMap, parameters);

    QCOMPARE(effect.type, type);
    QCOMPARE(effect.name, name);
    QCOMPARE(plainParameters(effect), parameters);
    QVERIFY(!effect.id.isNull());
    QVERIFY(effect.enabled);
    QVERIFY(effect.preset.isEmpty());
    QVERIFY(effect.resourcePath.isEmpty());
}

void TestEffectFactories::everyEffectIsNew()
{
    // Identical arguments must still give different ids.
    const Effect a = makeBasicColorEffect(0, 1, 1);
    const Effect b = makeBasicColorEffect(0, 1, 1);
    QVERIFY(a.id != b.id);
    QVERIFY(makeGammaEffect(1).id != makeGammaEffect(1).id);
}

void TestEffectFactories::curvePoints()
{
    Effect effect = makeRgbCurveEffect({}, {}, {});
    effect.parameters.insert(QStringLiteral("redMid"), AnimatedValue(0.7));

    // Eleven points are the fewest that reach a two-digit index: i = 10 gives (1.0, 0.0).
    QList<QPointF> many;
    for (int i = 0; i < 11; ++i)
        many.append(QPointF(i / 10.0, 1.0 - i / 10.0));
    setCurvePoints(effect, QLatin1Char('G'), many);

    const QVariantMap params = plainParameters(effect);
    QCOMPARE(params.value("curveGCount").toDouble(), 11.0);
    // Indexes are plain decimals: 10, never 010 or 0A.
    QCOMPARE(params.value("curveG10X").toDouble(), 1.0);
    QCOMPARE(params.value("curveG10Y").toDouble(), 0.0);
    QCOMPARE(params.value("curveG3X").toDouble(), 0.3);
    QVERIFY(!params.contains("curveG11X"));
    // Other channels and other parameters are untouched.
    QCOMPARE(params.value("redMid").toDouble(), 0.7);
    QCOMPARE(params.value("curveRCount").toDouble(), 0.0);
    QCOMPARE(params.value("curveBCount").toDouble(), 0.0);
    // Three counts, redMid and 22 green coordinates make 26. This also proves that the keys
    // compared with 0.0 above exist, since a missing key would read as 0 too.
    QCOMPARE(params.size(), 3 + 1 + 2 * 11);
}

void TestEffectFactories::removePresetEffects_data()
{
    QTest::addColumn<QStringList>("presets");
    QTest::addColumn<QStringList>("remaining");

    QTest::newRow("empty list") << QStringList{} << QStringList{};
    QTest::newRow("only the user's") << QStringList{"", ""} << QStringList{"user", "user"};
    // Three of five are tagged, so the call must return 3; the repeated "vivid" goes both times.
    QTest::newRow("look and auto go")
        << QStringList{"vivid", "", "auto", "", "vivid"} << QStringList{"user", "user"};
    // A single space is not an empty string, so it counts as a tag.
    QTest::newRow("any tag counts") << QStringList{"anything", " "} << QStringList{};
}

void TestEffectFactories::removePresetEffects()
{
    QFETCH(QStringList, presets);
    QFETCH(QStringList, remaining);

    QList<Effect> effects;
    for (const QString &preset : presets)
        effects.append(withPreset(preset));
    // Keeps the list as it was, because the call below edits its argument in place.
    const QList<Effect> original = effects;

    // The `vvs::` is required: inside this slot the bare name would find the slot itself.
    QCOMPARE(vvs::removePresetEffects(effects), int(presets.size() - remaining.size()));
    QStringList names;
    for (const Effect &effect : effects)
        names << effect.name;
    // A mismatch returns here, so the indexing below cannot run past the end of the shortened
    // list.
    QCOMPARE(names, remaining);
    // The survivors are the user's own effects, unchanged and in order.
    qsizetype next = 0;
    for (const Effect &effect : original) {
        if (effect.preset.isEmpty())
            QCOMPARE(effects[next++], effect);
    }
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestEffectFactories)
#include "tst_effectfactories.moc"
