#pragma once

#include "document/model.h"

#include <QList>

namespace vvs {

// Progress 0..1 through a span between two keys, eased as the earlier key says.
double easedProgress(Interpolation interpolation, double u);

// The keys sorted by time; of two keys at one time the later in the list counts.
QList<Keyframe> mergedKeyframes(const QList<Keyframe> &keyframes);

// The value at `seconds` as the render computes it; key times in seconds are
// multiplied by `timeScale` first.
double keyframeValueAt(const AnimatedValue &value, double seconds, double timeScale);

} // namespace vvs
