#pragma once

#include "document/model.h"

#include <QList>

namespace vvs {

// Shared arithmetic of the cutting and trimming operations of Project.

// One frame at the project's rate, but never less than one tick.
Tick oneFrameTicks(double frameRate);

// Source position at timeline offset g into the clip: g x speed truncated,
// counted forward from sourceIn or, for a reversed clip, back from
// sourceOut. speedEnd plays no part, so on a ramp this is only approximate.
Tick sourcePointAt(const Clip &clip, Tick offset);

// Timeline ticks a source reserve allows at the given speed (never negative).
Tick reserveAllowance(Tick reserve, double speed);

// Source left past the clip's timeline end / before its timeline start.
Tick endReserve(const Clip &clip, Tick assetDuration);
Tick startReserve(const Clip &clip, Tick assetDuration);

// Divides clip markers at a cut at offset g; both lists start as copies of
// the cut clip's markers. `first` keeps those before g,
// `next` those at or after g, moved by -g (a marker on the cut goes next).
void divideClipMarkers(Tick offset, QList<Marker> &first, QList<Marker> &next);

// Drops the markers that no longer lie within [0, duration].
void pruneClipMarkers(QList<Marker> &markers, Tick duration);

// Divides keyframes at a cut at offset g: `first` keeps keys at or before g,
// `next` keys at or after g, moved by -g (a key on the cut is kept by both,
// so each side still holds the value there), `still` loses all keys.
void splitKeyframesAtCut(Tick offset, QList<Keyframe> &first, QList<Keyframe> &next,
                         QList<Keyframe> &still);

// Divides an animation at a cut at offset g so that each piece shows what
// the whole showed there: `first` keeps the keys up to g and ends with a key
// at g, `next` keeps those from g on, moved by -g, and starts with a key at 0;
// the added keys hold the value at the cut. Both start as copies of the cut
// clip's value. A constant value is left as it is. A linear or held span cut
// in two is exact; of an eased one the parts that are themselves an easing
// are exact (the first part of an ease-in, the last of an ease-out, each half
// of an ease-in-out, with a key added at its middle), the others keep close.
void splitAnimationAtCut(Tick offset, AnimatedValue &first, AnimatedValue &next);

// Cuts every animation of a clip (transform, volume, effect parameters) and
// its speed ramp at timeline offset g: `first` becomes the part before g,
// `next` the part from g on, both copies of the clip's animations to begin
// with. Source ranges are the caller's, except where the ramp places the cut.
// Returns the source position of the cut on a ramped clip, -1 otherwise.
Tick splitClipAnimationsAtCut(Tick offset, Clip &first, Clip &next);

} // namespace vvs
