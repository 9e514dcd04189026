/*
 * Works out how large a clip's picture is on the canvas: the crop is limited first, the part it
 * keeps is fitted to the canvas, and the clip's scale is applied to that fitted size last.
 */
#include "media/render/clipgeometry.h"

#include "document/project.h"
#include "media/render/filternumbers.h"

#include <algorithm>

namespace vvs {

namespace {

double clamped(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

Crop cropOf(const Clip &clip)
{
    return {clamped(clip.cropLeft, 0, 0.49), clamped(clip.cropRight, 0, 0.49), clamped(clip.cropTop, 0, 0.49),
            clamped(clip.cropBottom, 0, 0.49)};
}

BaseSize baseSize(const Crop &crop, const MediaAsset &asset, const Project &project)
{
    return baseSize(crop, asset, project.width, project.height);
}

BaseSize baseSize(const Crop &crop, const MediaAsset &asset, double canvasWidth, double canvasHeight)
{
    const double croppedWidth = asset.width * crop.keptWidth();
    const double croppedHeight = asset.height * crop.keptHeight();
    // The smaller ratio wins, so neither side overshoots: 1440x1080 kept on a 1280x720 canvas
    // gives min(0.667, 0.889) and so 960x720. With a side of zero there is no ratio to take.
    const double fit = croppedWidth > 0 && croppedHeight > 0
                           ? std::min(canvasHeight / croppedHeight, canvasWidth / croppedWidth)
                           : 1.0;
    return {croppedWidth > 0 ? fit * croppedWidth : canvasWidth,
            croppedHeight > 0 ? fit * croppedHeight : canvasHeight};
}

int scaledSide(double base, double scale)
{
    // Both factors are rounded through their written form first, so the product cannot land on the
    // other side of a whole number.
    const double product = fixedNumber(base, 6).toDouble() * fixedNumber(scale, 8).toDouble();
    return static_cast<int>(std::max(2.0, product));
}

} // namespace vvs
