#include "document/autocolor.h"

#include "app/text/translation.h"
#include "document/effectfactories.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vvs {

namespace {

constexpr double MinimumSpread = 0.05;
// An end of the range within this much of black or white (about four
// levels) is already in place.
constexpr double EndTolerance = 0.02;
constexpr double CastThreshold = 0.015;
constexpr double MaximumBalance = 0.3;

// Stretches the darkest and brightest values the picture's colour channels
// hold to black and white. The extremes, not the dark and bright
// percentiles of the luma: a curve from the 10th to the 90th percentile
// would clip a fifth of every picture, however well exposed, and one from
// the luma's extremes would still clip saturated colours. An end already in
// place is left alone, so a picture that spans the range gets no curve at
// all, and one that does not only gains levels: nothing it holds is pushed
// past black or white.
std::optional<Effect> levelsEffect(const ColorMeasurement &m)
{
    const double black = std::clamp(m.black / 255.0, 0.0, 1.0);
    const double white = std::clamp(m.white / 255.0, 0.0, 1.0);
    if (!(white - black > MinimumSpread))
        return std::nullopt;
    const double from = black > EndTolerance ? black : 0.0;
    const double to = white < 1.0 - EndTolerance ? white : 1.0;
    if (from == 0.0 && to == 1.0)
        return std::nullopt;

    const QList<QPointF> curve{{from, 0.0}, {(from + to) / 2.0, 0.5}, {to, 1.0}};
    Effect effect;
    effect.type = QStringLiteral("color.rgbcurve");
    effect.name = tr("自動補正・レベル");
    for (char channel : {'R', 'G', 'B'})
        setCurvePoints(effect, QLatin1Char(channel), curve);
    return effect;
}

std::optional<Effect> whiteBalanceEffect(const ColorMeasurement &m)
{
    const double du = (m.u - 128.0) / 128.0;
    const double dv = (m.v - 128.0) / 128.0;
    if (!(std::abs(du) > CastThreshold || std::abs(dv) > CastThreshold))
        return std::nullopt;

    // "+ 0.0" turns a neutral -0 into 0, which files and filters then show as such.
    const double red = std::clamp(-0.5 * dv, -MaximumBalance, MaximumBalance) + 0.0;
    const double blue = std::clamp(-0.5 * du, -MaximumBalance, MaximumBalance) + 0.0;
    Effect effect;
    effect.type = QStringLiteral("color.threeway");
    effect.name = tr("自動補正・ホワイトバランス");
    for (const char *range : {"shadow", "midtone", "highlight"}) {
        const QString name = QString::fromLatin1(range);
        effect.parameters.insert(name + QStringLiteral("Red"), AnimatedValue(red));
        effect.parameters.insert(name + QStringLiteral("Green"), AnimatedValue(0.0));
        effect.parameters.insert(name + QStringLiteral("Blue"), AnimatedValue(blue));
    }
    return effect;
}

} // namespace

QList<Effect> autoColorEffects(const ColorMeasurement &measurement)
{
    if (!measurement.isValid())
        return {};
    QList<Effect> effects;
    if (auto levels = levelsEffect(measurement))
        effects.append(*levels);
    if (auto balance = whiteBalanceEffect(measurement))
        effects.append(*balance);
    for (Effect &effect : effects)
        effect.preset = QStringLiteral("auto");
    return effects;
}

} // namespace vvs
