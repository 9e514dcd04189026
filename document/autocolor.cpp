#include "document/autocolor.h"

#include "app/text/translation.h"
#include "document/effectfactories.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vvs {

namespace {

constexpr double MinimumSpread = 0.05;
constexpr double DarkEnough = 0.02;
constexpr double BrightEnough = 0.98;
constexpr double CastThreshold = 0.015;
constexpr double MaximumBalance = 0.3;

std::optional<Effect> levelsEffect(const ColorMeasurement &m)
{
    const double lo = std::clamp(m.low / 255.0, 0.0, 1.0);
    const double hi = std::clamp(m.high / 255.0, 0.0, 1.0);
    if (!(hi - lo > MinimumSpread && (lo > DarkEnough || hi < BrightEnough)))
        return std::nullopt;

    const QList<QPointF> curve{{lo, 0.02}, {(lo + hi) / 2.0, 0.5}, {hi, 0.98}};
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
