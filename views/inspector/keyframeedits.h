#pragma once

#include "document/model.h"

namespace vvs {

// The value the channel takes at `time` (relative to the clip's start), as
// the render interpolates it: the base value without keyframes, the first
// key's value before it, the last one's after it, eased in between; of two
// keys at one time the later in the list counts.
double animatedValueAt(const AnimatedValue &channel, Tick time);

// Sets the keyframe at exactly `time` to the value and the interpolation, or
// inserts one there, keeping the list in time order.
void upsertKeyframe(Tick time, double value, Interpolation interpolation, AnimatedValue &channel);

// Removes every keyframe within `tolerance` of `time`; raises `removed`
// when any went.
void removeKeyframesNear(Tick time, Tick tolerance, AnimatedValue &channel, bool &removed);

// Inserts (time, value, interpolation) in time order, or replaces the value
// of a keyframe at exactly that time (its interpolation stays).
void setKeyframeValue(Tick time, double value, Interpolation interpolation, AnimatedValue &channel);

} // namespace vvs
