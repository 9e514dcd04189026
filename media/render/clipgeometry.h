#pragma once

#include "document/model.h"

namespace vvs {

class Project;

// Crop fractions of a clip, each limited to 0..0.49.
struct Crop
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    double keptWidth() const { return 1 - left - right; }
    double keptHeight() const { return 1 - top - bottom; }
};

// The cropped picture fitted inside the canvas, aspect kept, before the
// clip's own scale.
struct BaseSize
{
    double width = 0;
    double height = 0;
};

Crop cropOf(const Clip &clip);
BaseSize baseSize(const Crop &crop, const MediaAsset &asset, const Project &project);
BaseSize baseSize(const Crop &crop, const MediaAsset &asset, double canvasWidth, double canvasHeight);

// The size the scale filter gives one side of the picture: it evaluates the
// same numbers as written in the graph and keeps the whole part.
int scaledSide(double base, double scale);

} // namespace vvs
