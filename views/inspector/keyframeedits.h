#pragma once

#include "document/model.h"

namespace vvs {

// Sets the keyframe at exactly `time` to the channel's base value and the
// interpolation, or inserts one there, keeping the list in time order.
void upsertKeyframe(Tick time, Interpolation interpolation, AnimatedValue &channel);

// Removes every keyframe within `tolerance` of `time`; raises `removed`
// when any went.
void removeKeyframesNear(Tick time, Tick tolerance, AnimatedValue &channel, bool &removed);

// Inserts (time, value, interpolation) in time order, or replaces the value
// of a keyframe at exactly that time (its interpolation stays).
void setKeyframeValue(Tick time, double value, Interpolation interpolation, AnimatedValue &channel);

} // namespace vvs
