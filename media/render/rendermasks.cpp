#include "media/render/rendermasks.h"

#include "document/project.h"
#include "media/render/canvascover.h"
#include "media/render/clipgeometry.h"
#include "media/render/filterescape.h"
#include "media/render/filternumbers.h"
#include "media/render/keyframeexpression.h"
#include "media/render/pictureholds.h"
#include "media/render/renderbuildstate.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

// Masks, opacity, fades and transitions of the clip pictures.
//
// Wipes, irises, boxes and, where it can, the clip's mask are drawn as grey
// mask streams (white shows the clip) made from colour sources and merged
// into the picture's alpha. The streams run beside the picture before it is
// retimed, so their times are the clip's source seconds.

namespace vvs {

namespace {

constexpr double FeatherEpsilon = 0.000001;
constexpr double MinimumTransition = 0.001;

QString n8(double value)
{
    return fixedNumber(value, 8);
}

QString n6(double value)
{
    return fixedNumber(value, 6);
}

bool opensWithFade(const Clip &clip)
{
    return clip.transitionIn == QLatin1String("fade") || clip.transitionIn == QLatin1String("crossfade");
}

bool isRamp(const Clip &clip)
{
    return !clip.freezeFrame && clip.speed > 0 && clip.speedEnd > 0
           && std::fabs(clip.speedEnd - clip.speed) > 0.000001;
}

// Source seconds played during `length` timeline seconds from `from` on. A
// freeze frame repeats its still at the output's pace: no speed applies.
double sourceSpan(const Clip &clip, double from, double length)
{
    if (clip.freezeFrame)
        return length;
    if (isRamp(clip))
        return sourceOffsetAt(clip, from + length) - sourceOffsetAt(clip, from);
    return length * clip.speed;
}

double sourceAt(const Clip &clip, double seconds)
{
    return sourceSpan(clip, 0, seconds);
}

// Opening and closing lengths, in timeline seconds, kept inside the clip.
double transitionLength(Tick length, double clipSeconds)
{
    return std::max(std::min(static_cast<double>(length) / TicksPerSecond, clipSeconds), MinimumTransition);
}

double clipSeconds(const Clip &clip)
{
    return static_cast<double>(clipDuration(clip)) / TicksPerSecond;
}

// Timeline seconds into the clip at which its closing begins.
double closingStart(const Clip &clip)
{
    const double seconds = clipSeconds(clip);
    return seconds - transitionLength(clip.transitionOutDuration, seconds);
}

bool opensWithMaskTransition(const Clip &clip)
{
    return isWipeTransition(clip.transitionIn) || isShapeTransition(clip.transitionIn);
}

// The opening is over when the closing begins: no frame needs both.
bool openingEndsBeforeClosing(const Clip &clip)
{
    return transitionLength(clip.transitionInDuration, clipSeconds(clip)) <= closingStart(clip);
}

// ---- Mask pre-pass -----------------------------------------------------

bool hasMask(const Clip &clip)
{
    return clip.maskType != QLatin1String("none");
}

bool needsMaskStreams(const Clip &clip)
{
    return hasMask(clip) || isWipeTransition(clip.transitionIn) || isShapeTransition(clip.transitionIn)
           || isShapeTransition(clip.transitionOut);
}

// Mask streams need a picture of one known size, and the merge would replace
// a chroma key's alpha: such clips take the per-pixel path instead.
bool drawnWithoutMaskStreams(const Clip &clip)
{
    const ClipTransform &t = clip.transform;
    return t.scaleX.isAnimated() || t.scaleY.isAnimated() || t.rotation.isAnimated() || t.opacity.isAnimated()
           || hasEnabledChromaKey(clip);
}

bool isRotated(const Clip &clip)
{
    return std::fabs(clip.transform.rotation.value) > 0.001;
}

// The mask canvas stands for the clip's picture after scaling and rotation.
// It is sized like the picture itself (from its cropped size), so that the
// merge always finds two frames of one size. The rotate filter rounds its
// diagonal square to the nearest pixel.
void setMaskCanvas(const RenderBuildState &state, ClipInput &input)
{
    const Clip &clip = input.clip;
    const BaseSize base = baseSize(cropOf(clip), input.asset, state.canvasWidth, state.canvasHeight);
    input.maskWidth = scaledSide(base.width, clip.transform.scaleX.value);
    input.maskHeight = scaledSide(base.height, clip.transform.scaleY.value);
    if (isRotated(clip)) {
        const int side = std::max(2, static_cast<int>(std::lround(std::hypot(input.maskWidth, input.maskHeight))));
        input.maskWidth = side;
        input.maskHeight = side;
    }
}

// The frames of a closing drawn apart: its mask sources begin with the
// frame of the whole-clip sources that its start falls in, so that every
// frame keeps the time, and the progress, it has in those.
qint64 closingMaskFrame(const RenderBuildState &state, const Clip &clip)
{
    return static_cast<qint64>(
        std::floor(sourceAt(clip, closingStart(clip)) * std::max(state.project.frameRate, 1.0) + 0.000001));
}

double closingMaskStart(const RenderBuildState &state, const Clip &clip)
{
    return static_cast<double>(closingMaskFrame(state, clip)) / std::max(state.project.frameRate, 1.0);
}

bool drawsClosingApart(const RenderBuildState &state, const Clip &clip)
{
    if (state.singleFrame || !isShapeTransition(clip.transitionOut) || hasMask(clip) || drawnWithoutMaskStreams(clip)
        || closingStart(clip) <= 0)
        return false;
    return !opensWithMaskTransition(clip) || openingEndsBeforeClosing(clip);
}

// Adds colour-source inputs for the current clip.
struct ColorSources
{
    RenderBuildState &state;
    const ClipInput &input;
    double length; // seconds of the sources that follow the clip's time
    double start = 0; // source seconds at which they begin

    // A one-second source holds a single frame; the others last as long as
    // the clip plays its source. As an input of its own a colour source in
    // its default 4:2:0 format loses an odd row and column, and the mask
    // would no longer fit the picture: 4:4:4 keeps them. (Grey would too,
    // but the source writes it with video levels, 16 for black.)
    int addColorInput(const QString &colour, bool oneSecond, int width, int height)
    {
        const double rate = oneSecond ? 1.0 : state.project.frameRate;
        const int index = state.takeAddedInputIndex();
        // A one-second source becomes a repeated picture that takes its own times.
        if (!oneSecond && start > 0)
            state.graph.inputArgs << QStringLiteral("-itsoffset") << n6(start);
        state.graph.inputArgs << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                              << QStringLiteral("color=c=%1:s=%2x%3:r=%4:d=%5,format=yuv444p")
                                     .arg(colour, QString::number(width), QString::number(height), n6(rate),
                                          n6(oneSecond ? 1.0 : length));
        return index;
    }

    int addCanvasColorInput(const QString &colour, bool oneSecond)
    {
        return addColorInput(colour, oneSecond, input.maskWidth, input.maskHeight);
    }

    // A box grows from the white canvas; an iris from one white square on
    // the canvas's diagonal, so that its disc covers the canvas at full size.
    int addMaskSourceInput(const QString &transitionId)
    {
        if (transitionId.startsWith(QLatin1String("box-")))
            return addCanvasColorInput(QStringLiteral("white"), false);
        const int side =
            std::max(2, static_cast<int>(std::ceil(std::hypot(input.maskWidth, input.maskHeight))));
        return addColorInput(QStringLiteral("white"), true, side, side);
    }
};

void addClipMaskSources(RenderBuildState &state, ClipInput &input)
{
    const Clip &clip = input.clip;
    setMaskCanvas(state, input);
    input.closingApart = drawsClosingApart(state, clip);
    // An opening that runs on its own frames needs its masks for as long as
    // it lasts, and a frame more.
    const double margin = 2.0 / std::max(state.project.frameRate, 1.0);
    // Sources that last the clip also meet the copy of its last picture that
    // its last canvas frame may hold.
    const double held = heldPictureSeconds(clip, input.asset, state.project);
    const double wholeLength = std::max(sourceAt(clip, clipSeconds(clip)), held >= 0 ? held + margin : 0.0);
    const double length = splitsOpening(state, clip) ? openingSourceEnd(clip) + margin : wholeLength;
    ColorSources sources{state, input, length};
    const QString black = QStringLiteral("black");
    if (hasMask(clip))
        input.clipMaskInput = sources.addCanvasColorInput(black, true);
    if (isWipeTransition(clip.transitionIn)) {
        input.transitionInBlackInput = sources.addCanvasColorInput(black, false);
        input.transitionInMaskInput = sources.addCanvasColorInput(QStringLiteral("white"), false);
    } else if (isShapeTransition(clip.transitionIn)) {
        input.transitionInBlackInput = sources.addCanvasColorInput(black, false);
        input.transitionInMaskInput = sources.addMaskSourceInput(clip.transitionIn);
    }
    if (isShapeTransition(clip.transitionOut)) {
        // A closing drawn apart has its masks from its start to the clip's end.
        if (input.closingApart) {
            sources.start = closingMaskStart(state, clip);
            sources.length = wholeLength - sources.start + margin;
        } else {
            sources.length = wholeLength;
        }
        input.transitionOutBlackInput = sources.addCanvasColorInput(black, false);
        input.transitionOutMaskInput = sources.addMaskSourceInput(clip.transitionOut);
    }
}

// ---- Alpha stage -------------------------------------------------------

// A clip later on the same track that opens with a crossfade over this
// clip's end is drawn above it and fades in. When it covers the canvas
// opaquely for the whole overlap (as its keys move it there) and its
// opening ends exactly where this clip ends, this clip stays opaque beneath
// it: fading both would mix p*B + (1-p)^2*A, a dip in brightness. Otherwise
// this clip keeps its own fade, or it would show at full strength through or
// beside the incoming one and vanish in one frame.
bool hasCrossfadingSuccessor(const Project &project, const Clip &clip)
{
    const Tick end = clip.timelineStart + clipDuration(clip);
    for (const Track &track : project.tracks) {
        const auto self = std::find_if(track.clips.cbegin(), track.clips.cend(),
                                       [&clip](const Clip &c) { return &c == &clip; });
        if (self == track.clips.cend())
            continue;
        return std::any_of(self + 1, track.clips.cend(), [&](const Clip &next) {
            if (next.hidden || next.transitionIn != QLatin1String("crossfade"))
                return false;
            const MediaAsset *asset = project.asset(next.assetId);
            if (!asset || asset->missing || asset->kind == MediaKind::Audio)
                return false;
            const Tick opening = std::min(next.transitionInDuration, clipDuration(next));
            return next.timelineStart > clip.timelineStart && next.timelineStart < end
                   && end == next.timelineStart + opening && coversCanvasOpaquely(project, next, *asset, 0, opening);
        });
    }
    return false;
}

// Mask streams the picture's alpha goes through in this chain.
bool usesMaskStreams(const ClipInput &input, const ClipChainContext &context)
{
    return input.clipMaskInput >= 0 || (input.transitionInBlackInput >= 0 && !context.openingDone)
           || (input.transitionOutBlackInput >= 0 && !input.closingApart);
}

// The lengths and the closing fade of one clip's picture.
struct Timing
{
    double duration = 0; // timeline seconds
    double opening = 0;  // dIn
    double closing = 0;  // dOut
    bool fadesOut = false;
};

Timing timingOf(const RenderBuildState &state, const Clip &clip, double duration)
{
    Timing timing;
    timing.duration = duration;
    timing.opening = transitionLength(clip.transitionInDuration, duration);
    timing.closing = transitionLength(clip.transitionOutDuration, duration);
    timing.fadesOut = clip.transitionOut == QLatin1String("fade") && !hasCrossfadingSuccessor(state.project, clip);
    return timing;
}

// The fade filters of a whole-timeline build, in source seconds.
QString fadeFilters(const Clip &clip, const Timing &timing)
{
    QString text;
    if (opensWithFade(clip))
        text += QStringLiteral(",fade=t=in:st=0:d=%1:alpha=1").arg(n6(sourceAt(clip, timing.opening)));
    if (timing.fadesOut) {
        const double start = std::max(timing.duration - timing.closing, 0.0);
        text += QStringLiteral(",fade=t=out:st=%1:d=%2:alpha=1")
                    .arg(n6(sourceAt(clip, start)), n6(sourceSpan(clip, start, timing.closing)));
    }
    return text;
}

// The fades of a single frame as one factor on the opacity.
double fadeFactor(const Clip &clip, const Timing &timing, double local)
{
    double factor = 1.0;
    if (opensWithFade(clip) && timing.opening > local)
        factor = std::min(std::max(local / timing.opening, 0.0), 1.0);
    if (timing.fadesOut && timing.closing > timing.duration - local)
        factor *= std::min(std::max((timing.duration - local) / timing.closing, 0.0), 1.0);
    return factor;
}

// Nothing when the factor is 1: multiplying the alpha by 1 changes no pixel.
QString opacityMixer(double factor, const Clip &clip)
{
    const QString value = shortNumber(factor * clip.transform.opacity.value);
    if (value == QLatin1String("1"))
        return {};
    return QStringLiteral(",colorchannelmixer=aa=%1").arg(value);
}

// The white shape of an iris or box, scaled by the progress `scale` and
// centred on the black canvas, as the mask stream `label`. An iris's disc
// repeats at the frame rate from frame `firstFrame` of the clip's source on.
void appendShapeMaskChain(RenderBuildState &state, const QString &transitionId, int blackInput, int whiteInput,
                          const QString &scale, const QString &label, qint64 firstFrame = 0)
{
    QString prefix;
    if (transitionId.startsWith(QLatin1String("iris-"))) {
        const QString frame = firstFrame > 0 ? QStringLiteral("(N+%1)").arg(firstFrame) : QStringLiteral("N");
        prefix = QStringLiteral("format=gray,geq=lum='255*lte(hypot((X-W/2)/(W/2),(Y-H/2)/(H/2)),1)',"
                                "loop=loop=-1:size=1,settb=AVTB,setpts=%2/%1/TB,")
                     .arg(n6(state.project.frameRate), frame);
    }
    const QString shape = label + QLatin1Char('s');
    state.statements << QStringLiteral("[%1:v]%2scale=w='max(2,iw*(%3))':h='max(2,ih*(%3))':eval=frame[%4]")
                            .arg(QString::number(whiteInput), prefix, scale, shape);
    state.statements << QStringLiteral("[%1:v][%2]overlay=x='(main_w-overlay_w)/2':y='(main_h-overlay_h)/2':"
                                       "shortest=1,format=gray[%3]")
                            .arg(QString::number(blackInput), shape, label);
}

// A white panel moves onto the black canvas from the side the id names.
void appendWipeMaskChain(RenderBuildState &state, const ClipInput &input, const QString &progress,
                         const QString &label)
{
    const QString &id = input.clip.transitionIn;
    const QString width = QString::number(input.maskWidth);
    const QString height = QString::number(input.maskHeight);
    QString x = QStringLiteral("0");
    QString y = QStringLiteral("0");
    if (id == QLatin1String("wipe-left"))
        x = QStringLiteral("-%1+%1*(%2)").arg(width, progress);
    else if (id == QLatin1String("wipe-right"))
        x = QStringLiteral("%1-%1*(%2)").arg(width, progress);
    else if (id == QLatin1String("wipe-up"))
        y = QStringLiteral("-%1+%1*(%2)").arg(height, progress);
    else
        y = QStringLiteral("%1-%1*(%2)").arg(height, progress);
    state.statements << QStringLiteral("[%1:v][%2:v]overlay=x='%3':y='%4':eof_action=pass,format=gray[%5]")
                            .arg(QString::number(input.transitionInBlackInput),
                                 QString::number(input.transitionInMaskInput), x, y, label);
}

// How much of a closing iris or box is left: 1 before it, 0 at its end.
QString closingProgress(const RenderBuildState &state, const ClipChainContext &context, const Clip &clip,
                        const Timing &timing)
{
    const double length = std::max(timing.closing, MinimumTransition);
    const double start = std::max(timing.duration - length, 0.0);
    if (state.singleFrame)
        return n8(1 - std::min(std::max((context.localSeconds - start) / length, 0.0), 1.0));
    return QStringLiteral("1-min(1,max(0,(t-%1)/%2))")
        .arg(n6(sourceAt(clip, start)), n6(std::max(sourceSpan(clip, start, length), MinimumTransition)));
}

// Multiplies the mask so far with `next`; the first mask is taken as it is.
void combineMasks(RenderBuildState &state, QString &mask, const QString &next, const QString &combined)
{
    if (mask.isEmpty()) {
        mask = next;
        return;
    }
    state.statements << QStringLiteral("[%1][%2]blend=all_mode=multiply[%3]").arg(mask, next, combined);
    mask = combined;
}

QString featherBlur(const ClipInput &input)
{
    const Clip &clip = input.clip;
    if (clip.maskType != QLatin1String("path") || clip.maskFeather <= FeatherEpsilon)
        return {};
    const double sigma = std::min(std::max(std::min(input.maskWidth, input.maskHeight) * clip.maskFeather * 0.5, 0.5),
                                  100.0);
    return QStringLiteral(",gblur=sigma=%1").arg(fixedNumber(sigma, 3));
}

// Builds the mask streams of clip input i and merges them into the chain.
void appendMaskStreams(RenderBuildState &state, const ClipChainContext &context, const ClipInput &input,
                       const Timing &timing, double fade, QString &chain)
{
    const Clip &clip = input.clip;
    const int i = context.index;
    const QString rate = n6(state.project.frameRate);
    QString mask;

    if (input.clipMaskInput >= 0) {
        const QString label = QStringLiteral("mk%1").arg(i);
        // The one black frame becomes the mask picture and repeats at the
        // frame rate. Its source counts whole seconds: without a finer time
        // base every frame of a second would share one timestamp.
        state.statements << QStringLiteral("[%1:v]format=gray,geq=lum='255*(%2)'%3,loop=loop=-1:size=1,"
                                           "settb=AVTB,setpts=N/%4/TB[%5]")
                                .arg(QString::number(input.clipMaskInput), maskExpression(clip), featherBlur(input),
                                     rate, label);
        mask = label;
    }
    if (input.transitionInBlackInput >= 0 && !context.openingDone) {
        const QString label = QStringLiteral("wp%1").arg(i);
        const QString progress =
            state.singleFrame
                ? n8(std::min(std::max(context.localSeconds / std::max(timing.opening, MinimumTransition), 0.0), 1.0))
                : QStringLiteral("min(1,t/%1)")
                      .arg(n6(std::max(sourceAt(clip, timing.opening), MinimumTransition)));
        if (isShapeTransition(clip.transitionIn))
            appendShapeMaskChain(state, clip.transitionIn, input.transitionInBlackInput, input.transitionInMaskInput,
                                 progress, label);
        else
            appendWipeMaskChain(state, input, progress, label);
        combineMasks(state, mask, label, QStringLiteral("mc%1").arg(i));
    }
    if (input.transitionOutBlackInput >= 0 && !input.closingApart) {
        const QString label = QStringLiteral("wo%1").arg(i);
        appendShapeMaskChain(state, clip.transitionOut, input.transitionOutBlackInput, input.transitionOutMaskInput,
                             closingProgress(state, context, clip, timing), label);
        combineMasks(state, mask, label, QStringLiteral("mo%1").arg(i));
    }

    // The merge replaces the picture's alpha, which already holds its fades,
    // a rotation's clear corners and the transparency of a still image:
    // that alpha is multiplied into the mask first, so that all of them stay.
    const QString picture = QStringLiteral("mv%1").arg(i);
    const QString copy = QStringLiteral("mp%1").arg(i);
    const QString alpha = QStringLiteral("ma%1").arg(i);
    const QString merged = QStringLiteral("mm%1").arg(i);
    state.statements << chain + QStringLiteral(",split[%1][%2]").arg(picture, copy);
    state.statements << QStringLiteral("[%1]alphaextract,setsar=1[%2]").arg(copy, alpha);
    state.statements << QStringLiteral("[%1][%2]blend=all_mode=multiply[%3]").arg(mask, alpha, merged);
    chain = QStringLiteral("[%1][%2]alphamerge=shortest=1").arg(picture, merged) + opacityMixer(fade, clip);
}

enum class AlphaPlanes { Yuv, Rgb };

// A keyframed opacity multiplies the alpha through a lookup table that
// commands set anew whenever the value moves, at the frames of the chain
// (source time). Costs a table per change, not an expression per pixel.
QString keyedOpacityStage(const RenderBuildState &state, const ClipChainContext &context, const Timing &timing,
                          AlphaPlanes planes)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(context.index));
    const Clip &clip = input.clip;
    // A freeze frame's pictures come at the project's pace, a looped still
    // image's at the image reader's, others at the source's.
    double rate = std::max(state.project.frameRate, 1.0);
    // Where the source's frames fall after its start, in frames: a source
    // cut between two frame times shows its first one a fraction later.
    double phase = 0;
    if (input.asset.kind == MediaKind::Image) {
        rate = LoopedImageRate;
    } else if (!clip.freezeFrame && input.asset.frameRate > 0) {
        rate = input.asset.frameRate;
        const double start = static_cast<double>(clip.sourceIn) / TicksPerSecond * rate;
        phase = std::max(0.0, std::ceil(start - 0.001) - start);
    }
    const double length = sourceAt(clip, timing.duration);
    const auto factor = [&](double chainSeconds) {
        return std::clamp(keyframeValueAt(clip.transform.opacity, chainSeconds, context.chainSpeed), 0.0, 1.0);
    };
    const bool rgb = planes == AlphaPlanes::Rgb;
    const QString table = QStringLiteral("%1@op%2").arg(rgb ? QStringLiteral("lutrgb") : QStringLiteral("lutyuv"))
                              .arg(context.index);
    const double first = factor(phase / rate);
    double last = first;
    QStringList commands;
    const auto frames = static_cast<qint64>(std::ceil(length * rate - phase));
    for (qint64 j = 1; j <= frames; ++j) {
        const double value = factor((static_cast<double>(j) + phase) / rate);
        // A ten-thousandth moves no alpha level by more than a fortieth.
        if (std::fabs(value - last) <= 0.0001)
            continue;
        last = value;
        // Half a frame early: the frame's own time never meets the bound.
        commands << QStringLiteral("%1 [enter] %2 a val*%3")
                        .arg(n6((static_cast<double>(j) + phase - 0.5) / rate), table, n6(value));
    }
    QString stage;
    if (!commands.isEmpty())
        stage += QStringLiteral(",sendcmd=c=") + escapeFilterValue(commands.join(QLatin1Char(';')));
    // Every other component as it is: lutyuv's default would clip to video levels.
    const QString others = rgb ? QStringLiteral("r=val:g=val:b=val") : QStringLiteral("y=val:u=val:v=val");
    return stage + QStringLiteral(",%1=%2:a=val*%3").arg(table, others, n6(first));
}

} // namespace

bool isWipeTransition(const QString &id)
{
    return id.startsWith(QLatin1String("wipe-"));
}

bool isShapeTransition(const QString &id)
{
    return id.startsWith(QLatin1String("iris-")) || id.startsWith(QLatin1String("box-"));
}

void addMaskSources(RenderBuildState &state)
{
    if (state.audioOnly)
        return;
    for (ClipInput &input : state.clipInputs) {
        if (input.onAudioTrack || input.asset.kind == MediaKind::Audio || !input.pictureVisible)
            continue;
        if (needsMaskStreams(input.clip) && !drawnWithoutMaskStreams(input.clip))
            addClipMaskSources(state, input);
    }
}

void appendAlphaStage(RenderBuildState &state, const ClipChainContext &context, QString &chain)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(context.index));
    const Clip &clip = input.clip;
    const Timing timing = timingOf(state, clip, context.durationSeconds);

    double fade = 1.0;
    if (state.singleFrame)
        fade = fadeFactor(clip, timing, context.localSeconds);
    else
        chain += fadeFilters(clip, timing);

    if (usesMaskStreams(input, context)) {
        appendMaskStreams(state, context, input, timing, fade, chain);
        return;
    }
    const QString geq = QStringLiteral(",geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='alpha(X,Y)*%1'");
    if (!clip.transform.opacity.isAnimated()) {
        if (hasMask(clip)) {
            chain += geq.arg(QStringLiteral("clip((%1),0,1)*(%2)")
                                 .arg(keyframeExpression(clip.transform.opacity, QStringLiteral("T"), 1.0),
                                      maskExpression(clip)));
            // A still inside a fade shows the fade as the export does.
            if (fade < 1.0)
                chain += QStringLiteral(",colorchannelmixer=aa=%1").arg(shortNumber(fade));
            return;
        }
        chain += opacityMixer(fade, clip);
        return;
    }
    // A mask that no stream draws is an expression per pixel; the keyed
    // opacity a table on the alpha after it.
    if (hasMask(clip))
        chain += geq.arg(QStringLiteral("(%1)").arg(maskExpression(clip)));
    if (!state.singleFrame) {
        chain += keyedOpacityStage(state, context, timing, AlphaPlanes::Rgb);
        return;
    }
    // A still takes the table of its instant, rounding as the export's
    // tables do, then its fades.
    const double opacity = std::clamp(
        keyframeValueAt(clip.transform.opacity, context.localSeconds * context.chainSpeed, context.chainSpeed), 0.0,
        1.0);
    if (n6(opacity) != QLatin1String("1.000000"))
        chain += QStringLiteral(",lutrgb=r=val:g=val:b=val:a=val*%1").arg(n6(opacity));
    if (fade < 1.0)
        chain += QStringLiteral(",colorchannelmixer=aa=%1").arg(shortNumber(fade));
}

bool changesAlpha(const RenderBuildState &state, const ClipChainContext &context)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(context.index));
    const Clip &clip = input.clip;
    if (usesMaskStreams(input, context) || clip.transform.opacity.isAnimated() || hasMask(clip))
        return true;
    const Timing timing = timingOf(state, clip, context.durationSeconds);
    if (state.singleFrame)
        return !opacityMixer(fadeFactor(clip, timing, context.localSeconds), clip).isEmpty();
    return !fadeFilters(clip, timing).isEmpty() || !opacityMixer(1.0, clip).isEmpty();
}

QString yuvAlphaStage(const RenderBuildState &state, const ClipChainContext &context)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(context.index));
    const Clip &clip = input.clip;
    const bool keyedOpacity = clip.transform.opacity.isAnimated();
    if (state.singleFrame || usesMaskStreams(input, context) || hasMask(clip)
        || (!keyedOpacity && !opacityMixer(1.0, clip).isEmpty()))
        return {};
    const Timing timing = timingOf(state, clip, context.durationSeconds);
    QString stage = fadeFilters(clip, timing);
    if (keyedOpacity)
        stage += keyedOpacityStage(state, context, timing, AlphaPlanes::Yuv);
    return stage;
}

bool splitsOpening(const RenderBuildState &state, const Clip &clip)
{
    if (state.singleFrame || !opensWithMaskTransition(clip) || hasMask(clip) || drawnWithoutMaskStreams(clip)
        || (isShapeTransition(clip.transitionOut) && !drawsClosingApart(state, clip)))
        return false;
    const double seconds = clipSeconds(clip);
    return transitionLength(clip.transitionInDuration, seconds) < seconds;
}

double openingSourceEnd(const Clip &clip)
{
    return sourceAt(clip, transitionLength(clip.transitionInDuration, clipSeconds(clip)));
}

void appendClosingMask(RenderBuildState &state, const ClipChainContext &context, QString &chain)
{
    const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(context.index));
    const Clip &clip = input.clip;
    if (!input.closingApart || (!context.openingDone && splitsOpening(state, clip)))
        return;
    const Timing timing = timingOf(state, clip, context.durationSeconds);
    const QString i = QString::number(context.index);
    const QString mask = QStringLiteral("wo") + i;
    appendShapeMaskChain(state, clip.transitionOut, input.transitionOutBlackInput, input.transitionOutMaskInput,
                         closingProgress(state, context, clip, timing), mask, closingMaskFrame(state, clip));
    // The grey mask becomes the alpha of a picture of its own, which the
    // blend multiplies into the picture's alpha and nothing else. Before the
    // mask's first frame the blend passes the picture on untouched, without
    // waiting for the frames in between: the masks come from their own inputs.
    const QString carrier = QStringLiteral("wa") + i;
    state.statements << QStringLiteral("[%1]split[%2g][%2m]").arg(mask, carrier);
    state.statements << QStringLiteral("[%1g]format=yuva420p[%1y]").arg(carrier);
    state.statements << QStringLiteral("[%1y][%1m]alphamerge[%1]").arg(carrier);
    const QString picture = QStringLiteral("wv") + i;
    state.statements << chain + QStringLiteral(",format=yuva420p[%1]").arg(picture);
    chain = QStringLiteral("[%1][%2]blend=c3_mode=multiply:shortest=1").arg(picture, carrier);
}

void applySlideTransition(const RenderBuildState &state, const ClipChainContext &context, QString &x, QString &y)
{
    const Clip &clip = state.clipInputs.at(static_cast<std::size_t>(context.index)).clip;
    const QString &id = clip.transitionIn;
    QString start;
    if (id == QLatin1String("slide-left"))
        start = QStringLiteral("-overlay_w");
    else if (id == QLatin1String("slide-right"))
        start = QStringLiteral("main_w");
    else if (id == QLatin1String("slide-up"))
        start = QStringLiteral("main_h");
    else if (id == QLatin1String("slide-down"))
        start = QStringLiteral("-overlay_h");
    else
        return;

    const bool horizontal = id == QLatin1String("slide-left") || id == QLatin1String("slide-right");
    QString &position = horizontal ? x : y;
    const double opening = transitionLength(clip.transitionInDuration, context.durationSeconds);
    if (state.singleFrame) {
        const double progress = std::min(std::max(context.localSeconds / std::max(opening, MinimumTransition), 0.0), 1.0);
        position = QStringLiteral("(%1)+(%2)*((%3)-(%1))").arg(start, n8(progress), position);
    } else {
        position = QStringLiteral("if(lt(t,%1),(%2)+(t-%3)*((%4)-(%2))/%5,%4)")
                       .arg(n6(context.offsetSeconds + opening), start, n6(context.offsetSeconds), position,
                            n6(opening));
    }
}

} // namespace vvs
