#include "document/cutrules.h"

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

} // namespace vvs
