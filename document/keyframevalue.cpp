/*
 * Works out what a keyframed number is worth at a given moment. keyframeValueAt cleans the key
 * list through mergedKeyframes, looks for the span that holds the moment and blends its two values
 * by easedProgress. Nothing is cached, so each call on an animated value copies and sorts its keys
 * again.
 */
#include "document/keyframevalue.h"

#include <algorithm>
#include <cmath>

namespace vvs {

double easedProgress(Interpolation interpolation, double u)
{
    switch (interpolation) {
    case Interpolation::EaseIn:
        return u * u;
    case Interpolation::EaseOut:
        return 1 - (1 - u) * (1 - u);
    case Interpolation::EaseInOut:
        // Two half parabolas that meet at 0.5; u = 0.75 gives 1 - 0.25 / 2 = 0.875.
        return u < 0.5 ? 2 * u * u : 1 - std::pow(-2 * u + 2, 2) / 2;
    case Interpolation::Hold:
        return 0;
    case Interpolation::Linear:
        break;
    }
    return u;
}

// Sorted by time; a later key at an equal time replaces the kept one.
QList<Keyframe> mergedKeyframes(const QList<Keyframe> &keyframes)
{
    QList<Keyframe> sorted = keyframes;
    // Stability keeps keys of equal time in list order, so the overwrite below lets the later one
    // win.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Keyframe &a, const Keyframe &b) { return a.time < b.time; });
    QList<Keyframe> kept;
    kept.reserve(sorted.size());
    for (const Keyframe &key : sorted) {
        if (!kept.isEmpty() && kept.constLast().time == key.time)
            kept.last() = key;
        else
            kept.append(key);
    }
    return kept;
}

double keyframeValueAt(const AnimatedValue &value, double seconds, double timeScale)
{
    if (value.keyframes.isEmpty())
        return value.value;
    const QList<Keyframe> keys = mergedKeyframes(value.keyframes);
    const auto keySeconds = [&](const Keyframe &key) {
        return static_cast<double>(key.time) / TicksPerSecond * timeScale;
    };
    // The same pieces as the expression: a span of zero length is skipped.
    for (qsizetype j = 1; j < keys.size(); ++j) {
        const double a = keySeconds(keys.at(j - 1));
        const double b = keySeconds(keys.at(j));
        // Also protects the division below: a timeScale of 0 puts all keys at second 0.
        if (b - a <= 0)
            continue;
        if (seconds < a)
            return keys.at(j - 1).value;
        if (seconds < b) {
            const double start = keys.at(j - 1).value;
            // Keys of 10 at 0 s and 20 at 2 s with EaseIn give 12.5 at 1 s: u is 0.5, progress
            // 0.25.
            return start + (keys.at(j).value - start) * easedProgress(keys.at(j - 1).interpolation, (seconds - a) / (b - a));
        }
    }
    return keys.constLast().value;
}

} // namespace vvs
