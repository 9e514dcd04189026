#include "document/cutrules.h"

#include "document/keyframevalue.h"

#include <algorithm>
#include <cmath>

namespace vvs {

Tick oneFrameTicks(double frameRate)
{
    return std::max<Tick>(1, framesToTicks(1, frameRate));
}

Tick sourcePointAt(const Clip &clip, Tick offset)
{
    const auto advance = static_cast<Tick>(std::trunc(static_cast<double>(offset) * clip.speed));
    return clip.reverse ? clip.sourceOut - advance : clip.sourceIn + advance;
}

Tick reserveAllowance(Tick reserve, double speed)
{
    if (speed <= 0.0)
        return 0;
    const auto ticks = static_cast<Tick>(std::trunc(static_cast<double>(reserve) / speed));
    return std::max<Tick>(0, ticks);
}

Tick endReserve(const Clip &clip, Tick assetDuration)
{
    return clip.reverse ? clip.sourceIn : assetDuration - clip.sourceOut;
}

Tick startReserve(const Clip &clip, Tick assetDuration)
{
    return clip.reverse ? assetDuration - clip.sourceOut : clip.sourceIn;
}

void divideClipMarkers(Tick offset, QList<Marker> &first, QList<Marker> &next)
{
    first.removeIf([offset](const Marker &m) { return m.time >= offset; });
    next.removeIf([offset](const Marker &m) { return m.time < offset; });
    for (Marker &m : next)
        m.time -= offset;
}

void pruneClipMarkers(QList<Marker> &markers, Tick duration)
{
    markers.removeIf([duration](const Marker &m) { return m.time < 0 || m.time > duration; });
}

void splitKeyframesAtCut(Tick offset, QList<Keyframe> &first, QList<Keyframe> &next,
                         QList<Keyframe> &still)
{
    first.removeIf([offset](const Keyframe &k) { return k.time > offset; });
    next.removeIf([offset](const Keyframe &k) { return k.time < offset; });
    for (Keyframe &k : next)
        k.time -= offset;
    still.clear();
}

namespace {

// The part of an eased curve from `from` to `to` (fractions of its span), as
// the keys can hold it. The first part of an ease-in is an ease-in, the last
// part of an ease-out an ease-out, and each half of an ease-in-out is one of
// them (a key in the middle joins them): those stay exact. Any other part of
// a quadratic easing is no curve a key can hold; it takes whichever of the
// easing and a line strays less from it (a quarter of the smaller of its
// two coefficients).
Interpolation partOfEaseIn(double from)
{
    // u = from + (1 - from) s: (1-from)^2 s^2 + 2 from (1-from) s.
    return from <= 0 || (1 - from) >= 2 * from ? Interpolation::EaseIn : Interpolation::Linear;
}

Interpolation partOfEaseOut(double to)
{
    // u = to s: 2 to s - to^2 s^2; as an ease-out it strays by 2 to (1-to) / 4.
    return to >= 1 || to * to >= 2 * to * (1 - to) ? Interpolation::EaseOut : Interpolation::Linear;
}

// A key of `keys` (kept in time order) at `time`, easing on with `interpolation`.
void insertKey(QList<Keyframe> &keys, Keyframe key)
{
    auto at = std::find_if(keys.begin(), keys.end(), [&key](const Keyframe &k) { return k.time > key.time; });
    keys.insert(at, key);
}

} // namespace

void splitAnimationAtCut(Tick offset, AnimatedValue &first, AnimatedValue &next)
{
    if (!first.isAnimated())
        return;
    const QList<Keyframe> keys = mergedKeyframes(first.keyframes);
    const double atCut = keyframeValueAt(first, static_cast<double>(offset) / TicksPerSecond, 1.0);
    // The added keys go on as the span the cut falls in: a held value stays
    // held, a linear one stays on its line.
    Interpolation across = keys.constFirst().interpolation;
    qsizetype before = -1; // the key that starts the span the cut lies strictly inside
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys.at(i).time < offset) {
            across = keys.at(i).interpolation;
            before = i + 1 < keys.size() && keys.at(i + 1).time > offset ? i : -1;
        }
    }

    first.keyframes.clear();
    next.keyframes.clear();
    for (const Keyframe &key : keys) {
        if (key.time <= offset)
            first.keyframes.append(key);
        if (key.time >= offset)
            next.keyframes.append(Keyframe{key.time - offset, key.value, key.interpolation});
    }
    if (first.keyframes.isEmpty() || first.keyframes.constLast().time != offset)
        first.keyframes.append(Keyframe{offset, atCut, across});
    if (next.keyframes.isEmpty() || next.keyframes.constFirst().time != 0)
        next.keyframes.prepend(Keyframe{0, atCut, across});
    if (before < 0)
        return;

    // An eased span cut in two.
    const Keyframe &a = keys.at(before);
    const Keyframe &b = keys.at(before + 1);
    const double u = static_cast<double>(offset - a.time) / static_cast<double>(b.time - a.time);
    Keyframe &headStart = first.keyframes[before];
    Keyframe &tailStart = next.keyframes.first();
    switch (a.interpolation) {
    case Interpolation::EaseIn:
        tailStart.interpolation = partOfEaseIn(u);
        break;
    case Interpolation::EaseOut:
        headStart.interpolation = partOfEaseOut(u);
        break;
    case Interpolation::EaseInOut: {
        const Tick middle = a.time + (b.time - a.time) / 2;
        const Keyframe half{middle, (a.value + b.value) / 2, Interpolation::EaseOut};
        headStart.interpolation = Interpolation::EaseIn;
        if (offset < middle) {
            tailStart.interpolation = partOfEaseIn(2 * u);
            insertKey(next.keyframes, Keyframe{middle - offset, half.value, Interpolation::EaseOut});
        } else if (offset > middle) {
            insertKey(first.keyframes, Keyframe{middle, half.value, partOfEaseOut(2 * u - 1)});
            tailStart.interpolation = Interpolation::EaseOut;
        } else {
            tailStart.interpolation = Interpolation::EaseOut;
        }
        break;
    }
    case Interpolation::Linear:
    case Interpolation::Hold:
        break;
    }
}

namespace {

bool isRamped(const Clip &clip)
{
    return !clip.freezeFrame && clip.speed > 0 && clip.speedEnd > 0 && std::fabs(clip.speedEnd - clip.speed) > 0.000001
           && clip.sourceOut > clip.sourceIn;
}

} // namespace

Tick splitClipAnimationsAtCut(Tick offset, Clip &first, Clip &next)
{
    ClipTransform &a = first.transform;
    ClipTransform &b = next.transform;
    splitAnimationAtCut(offset, a.x, b.x);
    splitAnimationAtCut(offset, a.y, b.y);
    splitAnimationAtCut(offset, a.scaleX, b.scaleX);
    splitAnimationAtCut(offset, a.scaleY, b.scaleY);
    splitAnimationAtCut(offset, a.rotation, b.rotation);
    splitAnimationAtCut(offset, a.opacity, b.opacity);
    splitAnimationAtCut(offset, first.volume, next.volume);
    for (qsizetype i = 0; i < first.effects.size() && i < next.effects.size(); ++i) {
        for (auto it = first.effects[i].parameters.begin(); it != first.effects[i].parameters.end(); ++it) {
            const auto other = next.effects[i].parameters.find(it.key());
            if (other != next.effects[i].parameters.end())
                splitAnimationAtCut(offset, it.value(), other.value());
        }
    }

    if (!isRamped(first))
        return -1;
    // The speed grows linearly with the source position, so after t seconds
    // of playback the source has advanced (e^(kt) - 1) x speed / k and plays
    // at speed x e^(kt). The head ends and the tail starts at that speed.
    const double sourceSeconds = static_cast<double>(first.sourceOut - first.sourceIn) / TicksPerSecond;
    const double k = (first.speedEnd - first.speed) / sourceSeconds;
    const double t = static_cast<double>(offset) / TicksPerSecond;
    const double speedAtCut = first.speed * std::exp(k * t);
    const auto advance = static_cast<Tick>(std::llround((std::exp(k * t) - 1.0) * first.speed / k * TicksPerSecond));
    first.speedEnd = speedAtCut;
    next.speed = speedAtCut;
    return first.reverse ? first.sourceOut - advance : first.sourceIn + advance;
}

} // namespace vvs
