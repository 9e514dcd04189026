/*
 * Builds effects from a type id, a translated display name and a map of named parameters, and
 * removes preset-made effects from a list. Each number is wrapped in an AnimatedValue and stored
 * as passed, with no range check. Curves have no parameter type of their own, so setCurvePoints
 * flattens each point list into numbered scalar parameters.
 */
#include "document/effectfactories.h"

#include "app/text/translation.h"

namespace vvs {

namespace {

// Only the name is translated; the type stays a fixed Latin-1 id.
Effect newEffect(const char *type, const char *name)
{
    Effect effect;
    effect.type = QString::fromLatin1(type);
    effect.name = tr(name);
    return effect;
}

// Inserting under a key that already exists replaces its value.
void setParameter(Effect &effect, const char *key, double value)
{
    effect.parameters.insert(QString::fromLatin1(key), AnimatedValue(value));
}

} // namespace

Effect makeBasicColorEffect(double brightness, double contrast, double saturation)
{
    Effect effect = newEffect("color.basic", "明るさ／コントラスト");
    setParameter(effect, "brightness", brightness);
    setParameter(effect, "contrast", contrast);
    setParameter(effect, "saturation", saturation);
    return effect;
}

Effect makeThreeWayColorEffect(double shadowRed, double shadowGreen, double shadowBlue,
                               double midtoneRed, double midtoneGreen, double midtoneBlue,
                               double highlightRed, double highlightGreen, double highlightBlue)
{
    Effect effect = newEffect("color.threeway", "3-Wayカラー補正");
    setParameter(effect, "shadowRed", shadowRed);
    setParameter(effect, "shadowGreen", shadowGreen);
    setParameter(effect, "shadowBlue", shadowBlue);
    setParameter(effect, "midtoneRed", midtoneRed);
    setParameter(effect, "midtoneGreen", midtoneGreen);
    setParameter(effect, "midtoneBlue", midtoneBlue);
    setParameter(effect, "highlightRed", highlightRed);
    setParameter(effect, "highlightGreen", highlightGreen);
    setParameter(effect, "highlightBlue", highlightBlue);
    return effect;
}

Effect makeGammaEffect(double gamma)
{
    Effect effect = newEffect("color.gamma", "ガンマ");
    setParameter(effect, "gamma", gamma);
    return effect;
}

Effect makeRgbCurveEffect(const QList<QPointF> &red, const QList<QPointF> &green,
                          const QList<QPointF> &blue)
{
    Effect effect = newEffect("color.rgbcurve", "RGBカーブ");
    setCurvePoints(effect, QLatin1Char('R'), red);
    setCurvePoints(effect, QLatin1Char('G'), green);
    setCurvePoints(effect, QLatin1Char('B'), blue);
    return effect;
}

// For types chosen at run time; the parameters are left to the caller. `label` is translated here,
// so pass the source text.
Effect makeEffect(const QString &type, const char *label)
{
    Effect effect;
    effect.type = type;
    effect.name = tr(label);
    return effect;
}

// Channel R with points (0, 0) and (1, 0.5) gives curveRCount = 2, curveR0X = 0, curveR0Y = 0,
// curveR1X = 1 and curveR1Y = 0.5. An empty list stores just a count of 0.
void setCurvePoints(Effect &effect, QChar channel, const QList<QPointF> &points)
{
    const QString prefix = QStringLiteral("curve") + channel;
    // Writing a shorter list over a longer one leaves the old higher-numbered keys in the map, so
    // the count decides which points belong to the curve.
    effect.parameters.insert(prefix + QStringLiteral("Count"), AnimatedValue(double(points.size())));
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QString index = prefix + QString::number(i);
        effect.parameters.insert(index + QLatin1Char('X'), AnimatedValue(points[i].x()));
        effect.parameters.insert(index + QLatin1Char('Y'), AnimatedValue(points[i].y()));
    }
}

// A non-empty `preset` marks an effect as preset-made. None of the factories above sets it, so the
// caller has to. Returns how many were removed; the rest keep their order.
int removePresetEffects(QList<Effect> &effects)
{
    return int(effects.removeIf([](const Effect &effect) { return !effect.preset.isEmpty(); }));
}

} // namespace vvs
