#include "media/render/clipvideochain.h"

#include "document/project.h"
#include "document/sourcecolour.h"
#include "media/render/colorspace.h"
#include "media/render/clipgeometry.h"
#include "media/render/filterescape.h"
#include "media/render/filternumbers.h"
#include "media/render/keyframeexpression.h"
#include "media/render/pictureholds.h"
#include "media/render/renderbuildstate.h"
#include "media/render/rendereffects.h"
#include "media/render/sourcepreroll.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

bool isRamp(const Clip &clip)
{
    return !clip.freezeFrame && clip.speed > 0 && clip.speedEnd > 0
           && std::fabs(clip.speedEnd - clip.speed) > 0.000001;
}

bool hasScaleKeys(const Clip &clip)
{
    return clip.transform.scaleX.isAnimated() || clip.transform.scaleY.isAnimated();
}

ClipChainContext chainContext(const RenderBuildState &state, const Clip &clip, int index)
{
    ClipChainContext context;
    context.index = index;
    context.pictureLabel = QStringLiteral("v%1").arg(index);
    // A freeze frame repeats its still at the output's own pace, whatever
    // speed the clip carries, so it is neither retimed nor key-scaled.
    context.chainSpeed = clip.freezeFrame ? 1.0 : clip.speed;
    context.durationSeconds = static_cast<double>(clipDuration(clip)) / TicksPerSecond;
    if (state.singleFrame) {
        context.localSeconds = static_cast<double>(state.atTick - clip.timelineStart) / TicksPerSecond;
        context.chainTime = fixedNumber(context.localSeconds * context.chainSpeed, 8);
    } else {
        context.offsetSeconds = static_cast<double>(clip.timelineStart) / TicksPerSecond;
        context.chainTime = QStringLiteral("t");
    }
    return context;
}

QString stabilizationStep(const Clip &clip)
{
    return QStringLiteral("vidstabtransform=input=%1:smoothing=%2:crop=black,unsharp=5:5:0.8:3:3:0.4,")
        .arg(escapeFilterValue(QDir::fromNativeSeparators(clip.stabilizeDataPath)),
             QString::number(std::llround(clip.stabilizeSmoothing)));
}

QString cropStep(const Crop &crop)
{
    return QStringLiteral("crop=w='max(2,floor(iw*%1/2)*2)':h='max(2,floor(ih*%2/2)*2)':x='floor(iw*%3)':y='floor(ih*%4)',")
        .arg(fixedNumber(crop.keptWidth(), 6), fixedNumber(crop.keptHeight(), 6), fixedNumber(crop.left, 6),
             fixedNumber(crop.top, 6));
}

// The scale step. A per-frame size would break the filters after it, so a
// keyframed scale fits to the constant base size here and animates later.
QString scaleStep(const Clip &clip, const BaseSize &base, const ClipChainContext &context)
{
    const QString width = fixedNumber(base.width, 6);
    const QString height = fixedNumber(base.height, 6);
    if (hasScaleKeys(clip))
        return QStringLiteral("scale=w='max(2,%1)':h='max(2,%2)'").arg(width, height);
    const QString sx = keyframeExpression(clip.transform.scaleX, context.chainTime, context.chainSpeed);
    const QString sy = keyframeExpression(clip.transform.scaleY, context.chainTime, context.chainSpeed);
    return QStringLiteral("scale=w='max(2,%1*(%2))':h='max(2,%3*(%4))':eval=frame").arg(width, sx, height, sy);
}

// Also the step into YUV: in FFmpeg 5.1 a second scale filter after one that
// changes the size per frame stalls the graph.
QString animatedScaleStep(const Clip &clip, const ClipChainContext &context, const QString &matrix)
{
    const QString sx = keyframeExpression(clip.transform.scaleX, context.chainTime, context.chainSpeed);
    const QString sy = keyframeExpression(clip.transform.scaleY, context.chainTime, context.chainSpeed);
    return QStringLiteral(",scale=w='max(2,iw*(%1))':h='max(2,ih*(%2))':eval=frame"
                          ":out_color_matrix=%3:out_range=tv,format=yuva420p")
        .arg(sx, sy, matrix);
}

// The size of a picture whose scale does not move, evaluated once: one
// already at that size and in the canvas's colours passes through untouched.
// A source read otherwise than the canvas writes (another matrix, full range)
// is converted on the way, and tagged as the canvas so that every conversion
// FFmpeg adds later reads the canvas's matrix, not the source's stale tags
// (or BT.601 for none).
QString fixedScaleStep(const Clip &clip, const BaseSize &base, const MediaAsset &asset, const QString &matrix)
{
    QString step = QStringLiteral("scale=w='max(2,%1*(%2))':h='max(2,%3*(%4))'")
                       .arg(fixedNumber(base.width, 6), fixedNumber(clip.transform.scaleX.value, 8),
                            fixedNumber(base.height, 6), fixedNumber(clip.transform.scaleY.value, 8));
    const SourceColour source = sourceColour(asset);
    if (needsColourConversion(source, matrix))
        step += colourConversionOptions(source, matrix) + QLatin1Char(',') + colorTagFilter(matrix);
    return step;
}

bool hasEffects(const Clip &clip)
{
    return std::any_of(clip.effects.cbegin(), clip.effects.cend(), [](const Effect &effect) { return effect.enabled; });
}

bool isRotated(const Clip &clip)
{
    return clip.transform.rotation.isAnimated() || std::fabs(clip.transform.rotation.value) > 0.001;
}

// RGB with alpha first and a transparent fill, so that the corners around
// the turned picture show the canvas instead of black.
QString rotationStep(const Clip &clip, const ClipChainContext &context, const QString &alphaFormat)
{
    return alphaFormat
           + QStringLiteral(",rotate=angle='(%1)*PI/180':ow='hypot(iw,ih)':oh='hypot(iw,ih)':c=black@0")
                 .arg(keyframeExpression(clip.transform.rotation, context.chainTime, context.chainSpeed));
}

void appendOverlay(RenderBuildState &state, const Clip &clip, const ClipChainContext &context)
{
    const QString overlayTime = state.singleFrame
                                    ? fixedNumber(context.localSeconds, 8)
                                    : QStringLiteral("(t-%1)").arg(fixedNumber(context.offsetSeconds, 6));
    // The overlay truncates a position to whole pixels: an animated one is
    // first rounded to a millionth of a pixel, so that the rounding noise of
    // the arithmetic (7.999999999 for 8) cannot move the picture by a pixel,
    // as between the pieces of a split clip, whose times count from another start.
    const auto position = [&state, &overlayTime](const QString &centre, const AnimatedValue &offset) {
        const QString placed = QStringLiteral("%1+(%2)").arg(
            centre, state.pixels(keyframeExpression(offset, overlayTime, 1.0)));
        return offset.isAnimated() ? QStringLiteral("round((%1)*1000000)/1000000").arg(placed) : placed;
    };
    QString x = position(QStringLiteral("(main_w-overlay_w)/2"), clip.transform.x);
    QString y = position(QStringLiteral("(main_h-overlay_h)/2"), clip.transform.y);
    applySlideTransition(state, context, x, y);

    // The overlay may meet the clip's last canvas frame at the time of a
    // picture after it (pictures are timed by the source, which may begin a
    // little after its cut): the window reaches to the end of the canvas frame
    // the clip ends in, which adds no canvas frame of its own.
    double end = context.offsetSeconds + context.durationSeconds;
    if (state.project.frameRate > 0) {
        const double frameEnd = std::ceil(end * state.project.frameRate - 0.000001) / state.project.frameRate;
        if (frameEnd - end > 0.000002)
            end = frameEnd - 0.000001;
    }
    const QString enable = state.singleFrame ? QString()
                                             : QStringLiteral(":enable='between(t,%1,%2)'")
                                                   .arg(fixedNumber(context.offsetSeconds, 6), fixedNumber(end, 6));
    const QString overlayLabel = QStringLiteral("vo%1").arg(state.overlayCount++);
    state.statements << QStringLiteral("[%1][%2]overlay=x='%3':y='%4':eof_action=pass%5[%6]")
                            .arg(state.videoLabel, context.pictureLabel, x, y, enable, overlayLabel);
    state.videoLabel = overlayLabel;
}

bool needsRgbBeforeAlpha(const RenderBuildState &state, const ClipChainContext &context)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(context.index));
    const Clip &clip = input.clip;
    return input.asset.kind != MediaKind::Video || hasScaleKeys(clip) || hasEffects(clip) || isRotated(clip);
}

// A fading video picture, or one with a keyframed opacity, that is
// otherwise only placed and sized changes its alpha plane in YUV: the RGB
// round trip would cost a conversion each way on every frame of the clip,
// not only the faded ones.
QString yuvFades(const RenderBuildState &state, const ClipChainContext &context)
{
    return needsRgbBeforeAlpha(state, context) ? QString() : yuvAlphaStage(state, context);
}


// Sizing, effects, turning and alpha in RGBA, then back into YUV with alpha
// by the canvas's matrix.
void appendRgbStages(RenderBuildState &state, const ClipChainContext &context, const BaseSize &base, QString &chain)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(context.index));
    const Clip &clip = input.clip;
    // Into RGB by the source's own matrix and out by the canvas's below, so
    // a neutral effect gives back the colours it was given. Effects that
    // work in YUV get FFmpeg's own conversions, which read the canvas's tags
    // both ways.
    const QString &matrix = state.matrix;
    const SourceColour source = sourceColour(input.asset);
    // Playback works in planar RGB, with an alpha plane only where turning
    // or the alpha stage need one.
    const QString alphaFormat = state.playback ? playbackRgbAlphaFormat() : QStringLiteral(",format=rgba");
    chain += scaleStep(clip, base, context)
             + (state.playback ? playbackRgbEntryOptions(source) + playbackRgbEntryFormat()
                               : rgbEntryOptions(source) + rgbEntryFormat())
             + QLatin1Char(',') + colorTagFilter(matrix);
    // Playback gives the effects that work in YUV at the end of the list
    // the picture after its conversion out of RGB, which they would
    // otherwise each convert into YUV and back.
    // A picture that is neither turned nor sized by keys ends in that conversion.
    const bool endsInYuv = state.playback && !isRotated(clip) && !hasScaleKeys(clip);
    QString yuvEffects;
    if (state.playback) {
        const qsizetype tail = endsInYuv ? yuvEffectTail(clip.effects) : clip.effects.size();
        appendPlaybackEffectFilters(clip.effects.mid(0, tail), chain, state.pixelScale, state.statements,
                                    context.pictureLabel);
        for (const Effect &effect : clip.effects.mid(tail)) {
            if (effect.enabled)
                yuvEffects += effectFilter(effect, state.pixelScale);
        }
    } else {
        appendEffectFilters(clip, chain, state.pixelScale);
    }
    // Fades and a keyframed opacity work on the alpha plane of the YUV
    // picture alike: playback saves the conversion back into RGB for them.
    const QString yuvAlpha = endsInYuv ? yuvAlphaStage(state, context) : QString();
    if (!yuvAlpha.isEmpty()) {
        chain += toYuvWithAlphaStep(matrix) + yuvEffects + yuvAlpha;
        return;
    }
    if (isRotated(clip))
        chain += rotationStep(clip, context, alphaFormat);
    if (!state.playback || isRotated(clip) || changesAlpha(state, context))
        chain += alphaFormat;
    appendAlphaStage(state, context, chain);
    if (hasScaleKeys(clip))
        chain += animatedScaleStep(clip, context, matrix);
    else
        chain += toYuvWithAlphaStep(matrix) + yuvEffects;
}

} // namespace

bool fillsCanvasAsIs(const RenderBuildState &state, int index)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(index));
    const Clip &clip = input.clip;
    const Project &project = state.project;
    const ClipTransform &t = clip.transform;
    const auto still = [](const AnimatedValue &value, double expected) {
        return !value.isAnimated() && std::fabs(value.value - expected) < 0.000001;
    };
    const auto none = [](const QString &transition) {
        return transition.isEmpty() || transition == QLatin1String("none");
    };
    const Crop crop = cropOf(clip);
    return !state.singleFrame && input.asset.kind == MediaKind::Video && !input.asset.interlaced
           && !needsColourConversion(sourceColour(input.asset), canvasColorMatrix(project.height))
           && input.asset.width == project.width && input.asset.height == project.height
           && std::fabs(input.asset.frameRate - project.frameRate) < 0.000001 && still(t.scaleX, 1)
           && still(t.scaleY, 1) && still(t.x, 0) && still(t.y, 0) && crop.keptWidth() >= 0.999
           && crop.keptHeight() >= 0.999 && std::fabs(clip.speed - 1.0) < 0.000001 && !isRamp(clip)
           && !clip.freezeFrame && !clip.reverse && !hasValidStabilizationData(clip) && none(clip.transitionIn)
           && none(clip.transitionOut) && !clip.flipHorizontal && !clip.flipVertical
           && !needsRgbBeforeAlpha(state, chainContext(state, clip, index))
           && !changesAlpha(state, chainContext(state, clip, index));
}

// The chain's times count from the clip's source start (the input is read
// from there), not from its first decoded picture: a cut between two frame
// times decodes the next frame first, and timed from itself it would come a
// fraction of a frame early, which the overlay rounds to a whole frame. Only
// the first picture is moved, to the clip's start, so that a source whose
// pictures begin a little late does not open on the canvas.
QString firstPictureAtStart()
{
    return QStringLiteral("(PTS*sgn(N))");
}

QString setptsExpression(const Clip &clip, double offsetSeconds, bool startsAtZero)
{
    const QString elapsed = startsAtZero ? QStringLiteral("PTS") : firstPictureAtStart();
    if (isRamp(clip)) {
        const double sourceSeconds =
            static_cast<double>(std::max<Tick>(0, clip.sourceOut - clip.sourceIn)) / TicksPerSecond;
        const double k = (clip.speedEnd - clip.speed) / std::max(sourceSeconds, 0.000001);
        return QStringLiteral("(log(1+%1*%2*TB/%3)/%1+%4)/TB")
            .arg(fixedNumber(k, 9), elapsed, fixedNumber(clip.speed, 6), fixedNumber(offsetSeconds, 6));
    }
    const double speed = clip.freezeFrame ? 1.0 : clip.speed;
    return QStringLiteral("%1/%2+%3/TB").arg(elapsed, fixedNumber(speed, 6), fixedNumber(offsetSeconds, 6));
}

namespace {

// The opening part of a video picture that is otherwise only placed, sized
// and faded, at full opacity.
bool mergesOpeningInYuv(const RenderBuildState &state, const ClipChainContext &context)
{
    const Clip &clip = state.clipInputs.at(static_cast<std::size_t>(context.index)).clip;
    return !context.openingDone && splitsOpening(state, clip) && !needsRgbBeforeAlpha(state, context)
           && std::fabs(clip.transform.opacity.value - 1.0) < 0.000001;
}

// Whether the picture goes through RGB (appendRgbStages) on its way.
bool takesRgbRoute(const RenderBuildState &state, const ClipChainContext &context)
{
    if (mergesOpeningInYuv(state, context))
        return false;
    return needsRgbBeforeAlpha(state, context) || (yuvFades(state, context).isEmpty() && changesAlpha(state, context));
}

// A picture composed smaller than the canvas is made small at once, so
// that everything after works on small pictures: to its size on the canvas
// when nothing is cut from it (the sizing step then passes it through), to
// the fitted size of its whole frame otherwise. Never larger; the fast
// scaler, as the picture is only watched.
QString headScaleStep(const RenderBuildState &state, const ClipInput &input, int index)
{
    const Clip &clip = input.clip;
    if (!state.scaled() || input.asset.width <= 0 || input.asset.height <= 0)
        return {};
    const Crop crop = cropOf(clip);
    const bool whole = crop.keptWidth() >= 0.999 && crop.keptHeight() >= 0.999;
    const BaseSize base = baseSize(crop, input.asset, state.canvasWidth, state.canvasHeight);
    if (whole && !hasScaleKeys(clip)) {
        // A playback picture bound for RGB is sized by its step into RGB,
        // one pass of the scaler for both. A reversed clip is made small
        // first all the same: it holds all its frames.
        if (state.playback && !clip.reverse && !splitsOpening(state, clip)
            && takesRgbRoute(state, chainContext(state, clip, index)))
            return {};
        const double sx = clip.transform.scaleX.value;
        const double sy = clip.transform.scaleY.value;
        if (base.width * sx >= input.asset.width || base.height * sy >= input.asset.height)
            return {};
        // The size the sizing step asks for, in the same numbers.
        return QStringLiteral("scale=w='max(2,%1*(%2))':h='max(2,%3*(%4))':flags=fast_bilinear,")
            .arg(fixedNumber(base.width, 6), fixedNumber(sx, 8), fixedNumber(base.height, 6), fixedNumber(sy, 8));
    }
    const double fit = base.width / (input.asset.width * crop.keptWidth());
    if (fit >= 1.0)
        return {};
    return QStringLiteral("scale=w='max(2,trunc(iw*%1))':h='max(2,trunc(ih*%1))':flags=fast_bilinear,")
        .arg(fixedNumber(fit, 8));
}

// The steps before sizing, each ending with ",".
QString preparationSteps(const RenderBuildState &state, const ClipInput &input, int index)
{
    const Clip &clip = input.clip;
    const Crop crop = cropOf(clip);
    QString steps;
    // Fields woven into frames comb on every movement; one frame per frame
    // keeps the clip's own rate.
    if (input.asset.interlaced)
        steps += QStringLiteral("bwdif=mode=send_frame:deint=interlaced,");
    if (clip.freezeFrame)
        steps += freezeStep(clip, state.project);
    if (hasValidStabilizationData(clip) && !clip.freezeFrame)
        steps += stabilizationStep(clip);
    // After deinterlacing and stabilisation, which work on the source's own lines.
    steps += headScaleStep(state, input, index);
    // After stabilisation, whose data covers the frames read and no more.
    const PictureHold hold = state.singleFrame ? PictureHold() : pictureHold(clip, input.asset, state.project);
    steps += hold.beforeReversal;
    if (clip.reverse)
        steps += QStringLiteral("reverse,") + hold.afterReversal;
    if (crop.keptWidth() < 0.999 || crop.keptHeight() < 0.999)
        steps += cropStep(crop);
    if (clip.flipHorizontal)
        steps += QStringLiteral("hflip,");
    if (clip.flipVertical)
        steps += QStringLiteral("vflip,");
    return steps;
}

// Sizing, alpha and retiming of the picture that `chain` holds so far,
// ending in the context's picture label.
void appendPictureRoute(RenderBuildState &state, const ClipChainContext &context, QString chain, bool startsAtZero)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(context.index));
    const Clip &clip = input.clip;
    const BaseSize base = baseSize(cropOf(clip), input.asset, state.canvasWidth, state.canvasHeight);
    // A video picture that is only placed, cut and sized stays in its own
    // YUV all the way to the encoder: the overlay takes it as it is, and a
    // full-frame clip's pixels come out as the source's.
    const QString fades = yuvFades(state, context);
    if (mergesOpeningInYuv(state, context)) {
        // Alpha extraction, the mask product and the merge all work on a
        // YUV picture with alpha: the opening's colours stay those of the
        // frames after it, with no conversion either way.
        chain += fixedScaleStep(clip, base, input.asset, state.matrix) + QStringLiteral(",format=yuva420p");
        appendAlphaStage(state, context, chain);
    } else if (takesRgbRoute(state, context)) {
        appendRgbStages(state, context, base, chain);
    } else {
        chain += fixedScaleStep(clip, base, input.asset, state.matrix);
        if (!fades.isEmpty())
            chain += QStringLiteral(",format=yuva420p") + fades;
    }
    appendClosingMask(state, context, chain);
    chain += QStringLiteral(",setpts=%1[%2]")
                 .arg(setptsExpression(clip, context.offsetSeconds, startsAtZero), context.pictureLabel);
    state.statements << chain;
}

} // namespace

void appendClipPicture(RenderBuildState &state, int index)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(index));
    const Clip &clip = input.clip;
    ClipChainContext context = chainContext(state, clip, index);
    // A picture read from inside the clip takes the times it has there.
    const QString skip = input.skipped > 0 ? QStringLiteral("setpts=PTS+%1/TB,")
                                                 .arg(fixedNumber(static_cast<double>(input.skipped) / TicksPerSecond, 6))
                                           : QString();
    const QString chain = QStringLiteral("[%1:v]").arg(index) + prerollPictureStep(input.preroll) + skip
                          + preparationSteps(state, input, index);
    if (!splitsOpening(state, clip)) {
        appendPictureRoute(state, context, chain, input.skipped > 0);
        appendOverlay(state, clip, context);
        return;
    }

    // An opening wipe, iris or box merges masks into the alpha of its own
    // frames only; the frames after it take the way the picture takes
    // without it. Each part is overlaid for the clip's whole window: the
    // opening passes the canvas on once it has ended, and the rest only
    // begins once the opening is over.
    const OpeningJoin join = openingJoin(clip, input.asset, state.project, openingSourceEnd(clip));
    const QString opening = context.pictureLabel + QLatin1Char('o');
    const QString rest = context.pictureLabel + QLatin1Char('r');
    state.statements << chain + QStringLiteral("setpts=%1,split[%2][%3]").arg(firstPictureAtStart(), opening, rest);
    ClipChainContext openingContext = context;
    openingContext.pictureLabel = context.pictureLabel + QLatin1Char('h');
    appendPictureRoute(state, openingContext, QStringLiteral("[%1]").arg(opening) + join.openingEnd, true);
    appendOverlay(state, clip, openingContext);
    context.openingDone = true;
    appendPictureRoute(state, context, QStringLiteral("[%1]").arg(rest) + join.restStart, true);
    appendOverlay(state, clip, context);
}

} // namespace vvs
