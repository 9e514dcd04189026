#include "media/render/canvascover.h"

#include "document/project.h"
#include "media/render/clipgeometry.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

bool isAtRest(const AnimatedValue &value)
{
    return !value.isAnimated();
}

// Only the file's header is read: its pixel format says whether it can
// carry transparency. A palette may hold clear colours; unknown formats
// count as transparent.
bool isOpaqueStill(const QString &path)
{
    const QImage::Format format = QImageReader(path).imageFormat();
    if (format == QImage::Format_Invalid || format == QImage::Format_Indexed8 || format == QImage::Format_Mono
        || format == QImage::Format_MonoLSB)
        return false;
    return QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::IgnoresAlpha;
}

// The overlay's position of one side, as the overlay filter takes it on a
// 4:2:0 canvas: the expression truncated, then down to an even pixel.
int overlayOffset(int canvas, int picture, double shift)
{
    return static_cast<int>((canvas - picture) / 2.0 + shift) & ~1;
}

bool reachesBothEdges(int canvas, int picture, double shift)
{
    const int offset = overlayOffset(canvas, picture, shift);
    return offset <= 0 && offset + picture >= canvas;
}

} // namespace

bool hasEnabledChromaKey(const Clip &clip)
{
    return std::any_of(clip.effects.cbegin(), clip.effects.cend(), [](const Effect &effect) {
        return effect.enabled && effect.type == QLatin1String("key.chroma");
    });
}

bool coversCanvasOpaquely(const Project &project, const Clip &clip, const MediaAsset &asset)
{
    const ClipTransform &t = clip.transform;
    if (!isAtRest(t.x) || !isAtRest(t.y) || !isAtRest(t.scaleX) || !isAtRest(t.scaleY) || !isAtRest(t.rotation)
        || !isAtRest(t.opacity))
        return false;
    if (std::fabs(t.rotation.value) > 0.001 || t.opacity.value < 0.999999)
        return false;
    if (clip.maskType != QLatin1String("none") || hasEnabledChromaKey(clip))
        return false;
    if (asset.width <= 0 || asset.height <= 0)
        return false;
    if (asset.kind != MediaKind::Video && !(asset.kind == MediaKind::Image && isOpaqueStill(asset.path)))
        return false;

    const BaseSize base = baseSize(cropOf(clip), asset, project);
    return reachesBothEdges(project.width, scaledSide(base.width, t.scaleX.value), t.x.value)
           && reachesBothEdges(project.height, scaledSide(base.height, t.scaleY.value), t.y.value);
}

} // namespace vvs
