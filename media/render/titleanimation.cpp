/*
 * Builds the strings FFmpeg evaluates per frame for a title's entrance and exit, and the text
 * prefixes of a typewriter title. Both functions branch on the clip's textAnimation, so a clip
 * gets expressions or steps, not both; an unknown id gives an empty result. The expressions share
 * two ramps from 0 to 1, one rising from the clip's start and one falling to its end.
 */
#include "media/render/titleanimation.h"

#include "media/render/filternumbers.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vvs {

namespace {

constexpr qsizetype MaxTypewriterSteps = 120;
constexpr double ShortestAnimationSeconds = 0.05;

} // namespace

TitleAnimation titleAnimationExpression(const Clip &clip, const QString &timeExpr, int canvasWidth,
                                        int canvasHeight)
{
    TitleAnimation animation;
    const QString &id = clip.textAnimation;
    const bool known = id == QLatin1String("fade") || id == QLatin1String("slide-up")
                       || id == QLatin1String("slide-left") || id == QLatin1String("pop");
    if (!known)
        return animation;

    // The entrance and the exit each take at most half of the clip.
    const double clipSeconds = static_cast<double>(clipDuration(clip)) / TicksPerSecond;
    const double requested = static_cast<double>(clip.textAnimationDuration) / TicksPerSecond;
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires. A 0.06 s clip would allow 0.03 s, but gets 0.05 s; the ramps therefore never
    // divide by zero.
    const double length =
        std::clamp(requested, ShortestAnimationSeconds, std::max(ShortestAnimationSeconds, clipSeconds / 2));
    const QString lengthText = fixedNumber(length, 4);
    const QString clipText = fixedNumber(clipSeconds, 4);

    const QString rising = QStringLiteral("clip((%1)/%2,0,1)").arg(timeExpr, lengthText);
    const QString falling = QStringLiteral("clip((%1-(%2))/%3,0,1)").arg(clipText, timeExpr, lengthText);
    const QString ease = QStringLiteral("(1-pow(1-%1,3))").arg(rising);
    const QString fadeInOut = QStringLiteral("min(%1,%2)").arg(rising, falling);

    if (id == QLatin1String("fade")) {
        animation.alpha = fadeInOut;
    } else if (id == QLatin1String("slide-up")) {
        animation.alpha = fadeInOut;
        // At canvas height 1080 the title starts 64.8 pixels lower and settles at 0. Only the
        // rising ramp moves it, so the exit is a plain fade.
        animation.offsetY = QStringLiteral("%1*(1-%2)").arg(fixedNumber(canvasHeight * 0.06, 2), ease);
    } else if (id == QLatin1String("slide-left")) {
        animation.alpha = fadeInOut;
        animation.offsetX = QStringLiteral("%1*(1-%2)").arg(fixedNumber(canvasWidth * 0.08, 2), ease);
    } else { // pop: fades in over the first 40 % and grows with an overshoot
        animation.alpha = QStringLiteral("min(clip((%1)/(%2*0.4),0,1),%3)").arg(timeExpr, lengthText, falling);
        // The scale starts at 0.6, peaks near 1.03 three quarters of the way in, and ends at
        // exactly 1.
        animation.fontScale = QStringLiteral("(0.6+0.4*%1+0.18*sin(PI*%1))").arg(rising);
    }
    return animation;
}

QList<qsizetype> typewriterSteps(const Clip &clip)
{
    QList<qsizetype> steps;
    if (clip.textAnimation != QLatin1String("typewriter") || clip.text.isEmpty())
        return steps;

    QList<qsizetype> clusterEnds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, clip.text);
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
        clusterEnds << end;
    if (clusterEnds.isEmpty() || clusterEnds.constLast() != clip.text.size())
        clusterEnds << clip.text.size();

    const qint64 clusters = clusterEnds.size();
    const qint64 count = std::min<qint64>(clusters, MaxTypewriterSteps);
    steps.reserve(count);
    // With 300 clusters and 120 steps, the first step ends at cluster index 1 and the last at 299,
    // the whole text. Up to 120 clusters, each gets its own step.
    for (qint64 i = 0; i < count; ++i)
        steps << clusterEnds.at(clusters * (i + 1) / count - 1);
    return steps;
}

} // namespace vvs
