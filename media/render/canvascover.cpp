#include "media/render/canvascover.h"

#include "document/keyframevalue.h"
#include "document/project.h"
#include "media/render/clipgeometry.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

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

bool coversCanvasOpaquely(const Project &project, const Clip &clip, const MediaAsset &asset, Tick from, Tick to)
{
    const ClipTransform &t = clip.transform;
    // A turning picture lies in a square with clear corners.
    if (t.rotation.isAnimated() || std::fabs(t.rotation.value) > 0.001)
        return false;
    if (clip.maskType != QLatin1String("none") || hasEnabledChromaKey(clip))
        return false;
    if (asset.width <= 0 || asset.height <= 0)
        return false;
    if (asset.kind != MediaKind::Video && !(asset.kind == MediaKind::Image && isOpaqueStill(asset.path)))
        return false;

    const BaseSize base = baseSize(cropOf(clip), asset, project);
    // A keyed scale sizes the fitted picture again, frame by frame.
    const auto side = [](double fitted, const AnimatedValue &scale, double value) {
        return scale.isAnimated() ? scaledSide(scaledSide(fitted, 1.0), value) : scaledSide(fitted, value);
    };
    const auto coversAt = [&](Tick at) {
        const double seconds = static_cast<double>(at) / TicksPerSecond;
        const auto valueOf = [seconds](const AnimatedValue &value) { return keyframeValueAt(value, seconds, 1.0); };
        return valueOf(t.opacity) >= 0.999999
               && reachesBothEdges(project.width, side(base.width, t.scaleX, valueOf(t.scaleX)), valueOf(t.x))
               && reachesBothEdges(project.height, side(base.height, t.scaleY, valueOf(t.scaleY)), valueOf(t.y));
    };
    const AnimatedValue *channels[] = {&t.x, &t.y, &t.scaleX, &t.scaleY, &t.opacity};
    if (std::none_of(std::begin(channels), std::end(channels), [](const AnimatedValue *v) { return v->isAnimated(); }))
        return coversAt(from);

    // Both ends and every key between them, and every canvas frame: two
    // channels that ease differently between their keys can uncover an edge
    // for a moment in the middle.
    QList<Tick> times{from, to};
    for (const AnimatedValue *channel : channels) {
        for (const Keyframe &key : channel->keyframes) {
            if (key.time > from && key.time < to)
                times << key.time;
        }
    }
    const Tick frame = std::max<Tick>(1, framesToTicks(1, project.frameRate));
    for (Tick at = from + frame; project.frameRate > 0 && at < to; at += frame)
        times << at;
    return std::all_of(times.cbegin(), times.cend(), coversAt);
}

} // namespace vvs
