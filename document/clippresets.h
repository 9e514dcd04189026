#pragma once

#include <QString>

namespace vvs {

struct Clip;

// Named presets that write a set of clip fields. Each compares the id
// exactly; an unknown id returns false and leaves the clip untouched.
// Whether a clip may take the preset is the caller's test.

// Audio treatments ("fade-both", "voice-clear", ...).
bool applyAudioPresetToClip(Clip &clip, const QString &presetId);

// Placements on a canvas of canvasWidth x canvasHeight ("full",
// "grid-top-left", ...): base values of x, y, scaleX and scaleY only.
bool applyLayoutPresetToClip(Clip &clip, const QString &placementId, int canvasWidth,
                             int canvasHeight);

// Mask shapes ("none", "rectangle", "ellipse", "circle", "path").
bool applyMaskShapeToClip(Clip &clip, const QString &shapeId);

} // namespace vvs
