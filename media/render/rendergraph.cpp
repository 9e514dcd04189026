#include "media/render/rendergraph.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/tickmath.h"
#include "media/export/exportsettings.h"
#include "media/render/clipspans.h"
#include "media/render/colorspace.h"
#include "media/render/filternumbers.h"
#include "media/render/renderbuildstate.h"
#include "media/render/rendereffects.h"
#include "media/render/rendermasks.h"
#include "media/render/sourcepreroll.h"
#include "media/services/imagefilename.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

QString seconds6(Tick ticks)
{
    return fixedNumber(static_cast<double>(ticks) / TicksPerSecond, 6);
}

bool isSpeedRamp(const Clip &clip, double sourceSeconds)
{
    return !clip.freezeFrame && clip.speed > 0 && clip.speedEnd > 0
           && std::fabs(clip.speedEnd - clip.speed) > 0.000001 && sourceSeconds > 0;
}

// A source replaced by a shorter file (its record probed again) may end
// before a clip's out point: the clip is rendered up to the file's end only,
// as if trimmed there, and not at all when its range starts past it. The
// project keeps the clip as the user left it.
bool endsPastSource(const Clip &clip, const MediaAsset &asset)
{
    return (asset.kind == MediaKind::Video || asset.kind == MediaKind::Audio) && asset.duration > 0
           && !clip.freezeFrame && clip.sourceOut > asset.duration;
}

// A clip whose out point is not after its in point (a hand-edited file can
// hold one; the reader keeps the values it finds) takes no time on the
// timeline, and its input would give no frame at all: a mask or transition
// source waiting beside it would then wait for ever. A freeze frame reads
// its one frame wherever its range lies.
bool readsNoSource(const Clip &clip)
{
    return !clip.freezeFrame && clip.sourceOut <= clip.sourceIn;
}

QString emptyRangeSentence(const QStringList &clipNames)
{
    return tr("終了位置が開始位置より後ろにないため、次のクリップをレンダリングから外しました: %1")
        .arg(clipNames.join(QStringLiteral(", ")));
}

QString shownClipName(const Clip &clip, const MediaAsset &asset)
{
    if (!clip.name.isEmpty())
        return clip.name;
    return asset.displayName.isEmpty() ? QFileInfo(asset.path).fileName() : asset.displayName;
}

void collectClipInputs(RenderBuildState &state, TimelineWindow clipWindow)
{
    const bool soloInForce = anyTrackSoloed(state.project);
    for (qsizetype t = 0; t < state.project.tracks.size(); ++t) {
        const Track &track = state.project.tracks.at(t);
        const bool isAudioTrack = track.kind == TrackKind::Audio;
        if ((track.kind != TrackKind::Video && !isAudioTrack) || !passesSoloAndMute(track, soloInForce))
            continue;
        // A video track switched off keeps its sound but shows no picture.
        const bool pictureVisible = isAudioTrack || track.visible;
        const auto take = [&](const Clip &clip) {
            const MediaAsset *asset = state.project.asset(clip.assetId);
            if (!asset || asset->missing || clip.hidden)
                return;
            if (readsNoSource(clip)) {
                state.emptyRangeClips << shownClipName(clip, *asset);
                return;
            }
            const Clip *rendered = &clip;
            if (endsPastSource(clip, *asset)) {
                if (clip.sourceIn >= asset->duration)
                    return; // nothing of its range is left in the file
                Clip &cut = state.clipsCutAtSourceEnd.emplace_back(clip);
                cut.sourceOut = asset->duration;
                rendered = &cut;
            }
            if (state.singleFrame && (isAudioTrack || !pictureVisible || !clipCoversTick(*rendered, state.atTick)))
                return;
            if (clipWindow.isSet() && !overlaps(*rendered, clipWindow))
                return;
            ClipInput input{*rendered, *asset};
            input.onAudioTrack = isAudioTrack;
            input.pictureVisible = pictureVisible;
            state.clipInputs.push_back(input);
        };
        if (clipWindow.isSet() && clipWindow.spans) {
            for (const qsizetype index : clipWindow.spans->overlapping(t, clipWindow.start, clipWindow.end))
                take(track.clips.at(index));
            continue;
        }
        // A clip cut at its source's end lies within its whole range, so
        // clips outside the window are passed over before their asset is
        // looked up.
        for (const Clip &clip : track.clips) {
            if (!clipWindow.isSet() || overlaps(clip, clipWindow))
                take(clip);
        }
    }
}

// Settings no canvas can have, as a hand-edited file can hold them (the
// reader bounds none of the three): named here, where ffmpeg would only
// answer that an argument is invalid.
bool checkCanvas(const Project &project, QString *error)
{
    QString message;
    if (project.width <= 0)
        message = tr("プロジェクトの幅（%1）では映像を作れません。プロジェクト設定で直してください").arg(project.width);
    else if (project.height <= 0)
        message = tr("プロジェクトの高さ（%1）では映像を作れません。プロジェクト設定で直してください").arg(project.height);
    else if (!(project.frameRate > 0))
        message = tr("プロジェクトのフレームレート（%1 fps）では映像を作れません。プロジェクト設定で直してください")
                      .arg(shortNumber(project.frameRate));
    else
        return true;
    if (error)
        *error = message;
    return false;
}

bool hasText(const RenderBuildState &state)
{
    return !drawnTextClips(state).isEmpty();
}

bool composesPicture(const ClipInput &input)
{
    return !input.onAudioTrack && input.asset.kind != MediaKind::Audio && input.pictureVisible;
}

// A composed picture has an effect whose colours hang on the matrix.
bool gradesInYuv(const RenderBuildState &state)
{
    return std::any_of(state.clipInputs.cbegin(), state.clipInputs.cend(), [](const ClipInput &input) {
        return composesPicture(input)
               && std::any_of(input.clip.effects.cbegin(), input.clip.effects.cend(),
                              [](const Effect &effect) { return effect.enabled && worksInYuv(effect); });
    });
}

bool checkStabilization(const RenderBuildState &state, QString *error)
{
    for (const ClipInput &input : state.clipInputs) {
        const Clip &clip = input.clip;
        if (!clip.stabilize || clip.freezeFrame)
            continue;
        const bool valid = hasValidStabilizationData(clip);
        const bool fileExists = !clip.stabilizeDataPath.isEmpty() && QFileInfo::exists(clip.stabilizeDataPath);
        if (valid && fileExists)
            continue;
        if (error) {
            if (valid || (!clip.stabilizeDataPath.isEmpty() && !fileExists))
                *error = tr("「%1」の手ぶれ補正のデータが見つかりません（キャッシュを削除した、または別のPCで開いた場合など）。手ぶれ補正をもう一度解析してください")
                             .arg(clip.name);
            else
                *error = tr("「%1」の手ぶれ補正を解析し直してください（解析後にクリップの範囲が変わっています）").arg(clip.name);
        }
        return false;
    }
    return true;
}

bool checkLuts(const RenderBuildState &state, QString *error)
{
    for (const ClipInput &input : state.clipInputs) {
        for (const Effect &effect : input.clip.effects) {
            if (!effect.enabled || effect.type != QLatin1String("color.lut"))
                continue;
            if (!effect.resourcePath.isEmpty() && QFileInfo::exists(effect.resourcePath))
                continue;
            if (error)
                *error = tr("LUTファイルが見つかりません: %1").arg(effect.resourcePath);
            return false;
        }
    }
    return true;
}

// Where a clip's input starts reading and for how long.
struct SourceWindow
{
    Tick start = 0;
    Tick length = 0;
};

SourceWindow sourceWindow(const RenderBuildState &state, const Clip &clip, const MediaAsset &asset, Tick skipped)
{
    const Tick frame = state.frameTicks;
    if (clip.freezeFrame)
        return {clip.freezeFrameAt, frame};
    if (!state.singleFrame)
        return {addTicks(clip.sourceIn, skipped), std::max<Tick>(0, subtractTicks(clip.sourceOut, clip.sourceIn) - skipped)};

    // Saturating steps: a clip's times need not have come through the reader.
    const double local = static_cast<double>(subtractTicks(state.atTick, clip.timelineStart)) / TicksPerSecond;
    const Tick offset = roundedTicks(sourceOffsetAt(clip, local) * TicksPerSecond);
    // The last picture starts up to one of the source's frames before
    // sourceOut: with frames longer than the project's (23.976 fps on 30) a
    // read from one project frame before the end starts after it and finds
    // nothing. A millisecond more keeps the seek's rounding off its start.
    const Tick sourceFrame = asset.frameRate > 0 ? roundedTicks(TicksPerSecond / asset.frameRate) : 0;
    const Tick lastFrame = std::max(clip.sourceIn, subtractTicks(clip.sourceOut, addTicks(std::max(frame, sourceFrame), 1000)));
    // A reversed clip plays from its end: the frame on screen lies `offset`
    // before sourceOut. Reading only that frame keeps stills correct and cheap.
    // Forwards, the whole timeline shows the source frame nearest the instant
    // (its overlay meets pictures at the nearest canvas frame): the read
    // starts half a source frame early to find the same one.
    const Tick wanted = clip.reverse ? subtractTicks(subtractTicks(clip.sourceOut, frame), offset)
                                     : subtractTicks(addTicks(clip.sourceIn, offset), sourceFrame / 2);
    return {std::min(std::max(wanted, clip.sourceIn), lastFrame), frame};
}

// How much of the clip's source a playback part of a long timeline, whose
// canvas starts at canvasStart, can leave unread: all but a little before
// that start (the overlay must have the clip's picture from the canvas's
// first frame on), counted in the source's time. Every frame read before
// the canvas is filtered and thrown away, so the lead is short: a quarter
// of a second, or two of the source's frames where they last longer. Only
// for pictures whose chain counts its own time from its frames alone: no
// masks or mask transitions (their streams start with the clip), no
// reversal, freeze, ramp or stabilisation (which read from the clip's start).
Tick skippableSource(const RenderBuildState &state, const ClipInput &input, Tick canvasStart)
{
    const Clip &clip = input.clip;
    if (!state.playback || !state.noAudio || state.singleFrame || input.asset.kind != MediaKind::Video
        || input.onAudioTrack || clip.freezeFrame || clip.reverse || !(clip.speed > 0)
        || isSpeedRamp(clip, 1.0) || hasValidStabilizationData(clip)
        || clip.maskType != QLatin1String("none") || isWipeTransition(clip.transitionIn)
        || isShapeTransition(clip.transitionIn) || isShapeTransition(clip.transitionOut))
        return 0;
    const double rate = input.asset.frameRate;
    const Tick lead = std::min<Tick>(TicksPerSecond,
                                     rate > 0 ? std::max(TicksPerSecond / 4, roundedTicks(2.0 * TicksPerSecond / rate))
                                              : TicksPerSecond);
    const Tick unread = canvasStart - clip.timelineStart - lead;
    // A second or two is not worth a seek.
    if (unread < 2 * TicksPerSecond)
        return 0;
    const Tick source = roundedTicks(static_cast<double>(unread) * clip.speed);
    return source < clip.sourceOut - clip.sourceIn ? source : 0;
}

void appendInputArguments(RenderBuildState &state)
{
    const Tick canvasStart = framesToTicks(state.graph.firstFrame, state.project.frameRate);
    if (state.graph.firstFrame > 0) {
        for (ClipInput &input : state.clipInputs)
            input.skipped = skippableSource(state, input, canvasStart);
    }
    QStringList &args = state.graph.inputArgs;
    for (ClipInput &input : state.clipInputs) {
        if (input.asset.kind == MediaKind::Image)
            args << stillImageInputOptions(input.asset.path);
        const SourceWindow window = sourceWindow(state, input.clip, input.asset, input.skipped);
        input.preroll = seekPreroll(input.asset, window.start);
        // Always the original file: a render never reads the proxy.
        args << QStringLiteral("-ss") << seconds6(window.start - input.preroll) << QStringLiteral("-t")
             << seconds6(window.length + input.preroll) << QStringLiteral("-i") << input.asset.path;
    }
}

void appendCanvas(RenderBuildState &state)
{
    const Project &project = state.project;
    const std::int64_t first = state.graph.firstFrame;
    const Tick skipped = framesToTicks(first, project.frameRate);
    // The canvas counts in frames of its rate: moving it on by whole frames is exact.
    const QString shift = first > 0 ? QStringLiteral(",setpts=PTS+%1").arg(first) : QString();
    state.statements << QStringLiteral("color=c=black:s=%1x%2:r=%3:d=%4%5[base]")
                            .arg(QString::number(state.canvasWidth), QString::number(state.canvasHeight),
                                 shortNumber(project.frameRate),
                                 seconds6(std::max<Tick>(state.graph.duration - skipped, state.frameTicks)), shift);
    state.videoLabel = QStringLiteral("base");
}

// The canvas frame a trim starting at `t` keeps first: trim rounds its start
// to the nearest timestamp of the stream.
std::int64_t frameAtOrAfter(Tick t, double rate)
{
    return std::llround(static_cast<double>(t) / TicksPerSecond * rate);
}

void appendWatermark(RenderBuildState &state, QString &filterGraph)
{
    const Project &project = state.project;
    if (state.audioOnly || state.singleFrame || project.watermarkPath.isEmpty()
        || !QFileInfo::exists(project.watermarkPath))
        return;

    const int input = state.takeAddedInputIndex();
    state.graph.inputArgs << stillImageInputOptions(project.watermarkPath) << QStringLiteral("-i")
                          << project.watermarkPath;

    const double margin = std::min(std::max(project.watermarkMargin, 0.0), 0.45) * state.canvasWidth;
    const QString marginText = fixedNumber(margin, 0);
    const QString x = project.watermarkCorner.endsWith(QLatin1String("left"))
                          ? marginText
                          : QStringLiteral("main_w-overlay_w-%1").arg(marginText);
    const QString y = project.watermarkCorner.startsWith(QLatin1String("top"))
                          ? marginText
                          : QStringLiteral("main_h-overlay_h-%1").arg(marginText);
    const long long markWidth =
        std::llround(std::min(std::max(project.watermarkScale, 0.01), 1.0) * state.canvasWidth);
    const QString opacity = fixedNumber(std::min(std::max(project.watermarkOpacity, 0.0), 1.0), 4);

    filterGraph += QStringLiteral(";[%1:v]scale=w=%2:h=-2,format=rgba,colorchannelmixer=aa=%3%4[mark];"
                                  "[%5][mark]overlay=x='%6':y='%7':shortest=1[marked]")
                       .arg(QString::number(input), QString::number(markWidth), opacity,
                            toYuvWithAlphaStep(state.matrix), state.videoLabel, x, y);
    state.videoLabel = QStringLiteral("marked");
}

} // namespace

QStringList stillImageInputOptions(const QString &path)
{
    QStringList options;
    // The GIF reader has no loop option; read as a single picture its first
    // frame is held like any still.
    if (QFileInfo(path).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0) {
        options << QStringLiteral("-f") << QStringLiteral("image2") << QStringLiteral("-c:v") << QStringLiteral("gif")
                << QStringLiteral("-pattern_type") << QStringLiteral("none");
    } else {
        options << literalImageNameOptions(path);
    }
    options << QStringLiteral("-loop") << QStringLiteral("1");
    return options;
}

bool overlaps(const Clip &clip, TimelineWindow window)
{
    return clip.timelineStart < window.end && window.start < clipEnd(clip);
}

bool anyTrackSoloed(const Project &project)
{
    return std::any_of(project.tracks.cbegin(), project.tracks.cend(),
                       [](const Track &track) { return track.solo; });
}

bool passesSoloAndMute(const Track &track, bool soloInForce)
{
    return !track.muted && (!soloInForce || track.solo);
}

RenderBuildState::RenderBuildState(const Project &project, RenderGraph &graph, Tick atTick, bool audioOnly,
                                   bool noAudio)
    : project(project)
    , graph(graph)
    , atTick(atTick)
    , audioOnly(audioOnly)
    , noAudio(noAudio)
    , singleFrame(atTick >= 0)
    , frameTicks(std::max<Tick>(1, framesToTicks(1, project.frameRate)))
    , canvasWidth(project.width)
    , canvasHeight(project.height)
{
}

QString RenderBuildState::pixels(const QString &expression) const
{
    return scaled() ? QStringLiteral("(%1)*%2").arg(expression, fixedNumber(pixelScale, 8)) : expression;
}

int composedWidth(const Project &project, int height)
{
    const double aspect = project.height > 0 ? double(project.width) / project.height : 16.0 / 9.0;
    return std::max(2, static_cast<int>(std::lround(height * aspect / 2.0)) * 2);
}

int RenderBuildState::takeAddedInputIndex()
{
    return static_cast<int>(clipInputs.size()) + addedInputs++;
}

bool buildRenderGraph(const Project &project, RenderGraph &graph, QString *error, Tick atTick, bool audioOnly,
                      bool noAudio, TimelineWindow clipWindow, Tick canvasFrom, int composedHeight)
{
    graph = RenderGraph();
    // Sound alone needs no canvas.
    if (!audioOnly && !checkCanvas(project, error))
        return false;
    graph.frameRate = project.frameRate;
    if (canvasFrom > 0 && atTick < 0 && project.frameRate > 0)
        graph.firstFrame = static_cast<std::int64_t>(
            std::floor(static_cast<double>(canvasFrom) / TicksPerSecond * project.frameRate));
    RenderBuildState state(project, graph, atTick, audioOnly, noAudio);
    state.clipWindow = clipWindow;
    state.playback = composedHeight > 0 && !state.singleFrame;
    if (composedHeight > 0 && composedHeight != project.height && project.height > 0) {
        state.canvasWidth = composedWidth(project, composedHeight);
        state.canvasHeight = composedHeight;
        state.pixelScale = double(composedHeight) / project.height;
    }

    collectClipInputs(state, clipWindow);
    if (audioOnly && canvasFrom > 0) {
        graph.soundFrom = canvasFrom;
        for (const ClipInput &input : state.clipInputs)
            graph.soundFrom = std::min(graph.soundFrom, std::max<Tick>(0, input.clip.timelineStart));
    }
    if (state.clipInputs.empty() && !hasText(state) && !state.singleFrame && !clipWindow.isSet()) {
        if (error) {
            *error = tr("タイムラインに書き出せる素材がありません");
            if (!state.emptyRangeClips.isEmpty())
                *error += QLatin1Char('\n') + emptyRangeSentence(state.emptyRangeClips);
        }
        return false;
    }
    if (!checkStabilization(state, error) || !checkLuts(state, error))
        return false;

    const Tick timelineDuration = clipWindow.timelineDuration >= 0 ? clipWindow.timelineDuration : project.duration();
    graph.duration = state.singleFrame ? state.frameTicks : std::max<Tick>(timelineDuration, TicksPerSecond);
    appendInputArguments(state);
    addMaskSources(state);

    // Pictures joined as they are keep the canvas's matrix. Playback
    // composes in the BT.601 its file stores, unless an effect works on YUV
    // pictures: that gives the export's colours only in the canvas's own
    // matrix, and the composed picture is converted once at the end.
    state.matrix = canvasColorMatrix(project.height);
    const bool composed = !audioOnly && !appendCutList(state);
    if (composed && state.playback && !gradesInYuv(state))
        state.matrix = QStringLiteral("bt601");
    if (composed)
        appendCanvas(state);
    if (!state.singleFrame && !noAudio)
        planSoundLanes(state);
    for (int index = 0; index < static_cast<int>(state.clipInputs.size()); ++index) {
        const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(index));
        if (composed && composesPicture(input))
            appendClipPicture(state, index);
        if (!state.singleFrame && !noAudio)
            appendClipAudio(state, index);
    }
    if (!audioOnly && !appendTitles(state, error))
        return false;

    QString filterGraph = state.statements.join(QLatin1Char(';'));
    QString audioLabel;
    if (!state.audioLabels.isEmpty()) {
        appendAudioMix(state, filterGraph);
        audioLabel = QStringLiteral("aout");
    }
    appendWatermark(state, filterGraph);
    if (!audioOnly) {
        graph.colorMatrix = state.matrix;
        graph.composedHeight = state.canvasHeight;
        filterGraph += QStringLiteral(";[%1]%2[tagged]").arg(state.videoLabel, colorTagFilter(graph.colorMatrix));
        state.videoLabel = QStringLiteral("tagged");
    }

    graph.filterGraph = filterGraph;
    graph.videoLabel = state.videoLabel;
    graph.audioLabel = audioLabel;
    return true;
}

int renderInputCount(const Project &project, bool audioOnly, TimelineWindow clipWindow)
{
    // The stages of buildRenderGraph that add inputs, and its checks.
    if (!audioOnly && !checkCanvas(project, nullptr))
        return -1;
    RenderGraph graph;
    RenderBuildState state(project, graph, -1, audioOnly, false);
    state.clipWindow = clipWindow;
    collectClipInputs(state, clipWindow);
    if (!checkStabilization(state, nullptr) || !checkLuts(state, nullptr))
        return -1;
    addMaskSources(state);
    const bool watermark = !audioOnly && !project.watermarkPath.isEmpty() && QFileInfo::exists(project.watermarkPath);
    return static_cast<int>(state.clipInputs.size()) + state.addedInputs + (watermark ? 1 : 0);
}

QString emptySourceRangeNotice(const Project &project)
{
    RenderGraph graph;
    RenderBuildState state(project, graph, -1, false, false);
    collectClipInputs(state, TimelineWindow{});
    return state.emptyRangeClips.isEmpty() ? QString() : emptyRangeSentence(state.emptyRangeClips);
}

bool RenderGraph::applyRange(const ExportSettings &settings)
{
    if (settings.rangeStart < 0 || settings.rangeEnd <= settings.rangeStart)
        return false;
    const QString start = seconds6(settings.rangeStart);
    const QString end = seconds6(settings.rangeEnd);
    if (!videoLabel.isEmpty()) {
        // A canvas that starts late still counts from the range's first frame.
        const QString zero = firstFrame > 0
                                 ? QStringLiteral("PTS-%1").arg(frameAtOrAfter(settings.rangeStart, frameRate))
                                 : QStringLiteral("PTS-STARTPTS");
        filterGraph += QStringLiteral(";[%1]trim=start=%2:end=%3,setpts=%4[vr]").arg(videoLabel, start, end, zero);
        videoLabel = QStringLiteral("vr");
    }
    if (!audioLabel.isEmpty()) {
        filterGraph += QStringLiteral(";[%1]atrim=start=%2:end=%3,asetpts=N/SR/TB[ar]").arg(audioLabel, start, end);
        audioLabel = QStringLiteral("ar");
    }
    duration = settings.rangeEnd - settings.rangeStart;
    return true;
}

void RenderGraph::applyOutputShape(const ExportSettings &settings)
{
    if (videoLabel.isEmpty())
        return;
    const bool fitted = settings.width >= 1 && settings.height >= 1;
    const bool isGif = settings.codec == VideoCodec::GIF;
    if (!fitted && !isGif && settings.fps <= 0)
        return;

    QStringList filters;
    // fps counts in whole frames of its own rate from the stream's zero, so a
    // canvas that starts late keeps the same output frames.
    if (settings.fps > 0)
        filters << QStringLiteral("fps=%1").arg(fixedNumber(settings.fps, 6));
    const QString width = QString::number(settings.width);
    const QString height = QString::number(settings.height);
    if (fitted) {
        filters << QStringLiteral("scale=w=%1:h=%2:force_original_aspect_ratio=decrease").arg(width, height)
                << QStringLiteral("pad=%1:%2:(ow-iw)/2:(oh-ih)/2:color=black").arg(width, height);
    } else if (settings.width > 0) {
        filters << QStringLiteral("scale=w=%1:h=-2").arg(width);
    }

    QString chain = QStringLiteral("[%1]").arg(videoLabel);
    if (isGif) {
        chain += filters.isEmpty() ? QStringLiteral("null") : filters.join(QLatin1Char(','));
        chain += QStringLiteral(",split[gifa][gifb];[gifa]palettegen=stats_mode=diff[gifp];"
                                "[gifb][gifp]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle[shaped]");
    } else {
        chain += filters.join(QLatin1Char(',')) + QStringLiteral("[shaped]");
    }
    filterGraph += QLatin1Char(';') + chain;
    videoLabel = QStringLiteral("shaped");
}

bool clipCoversTick(const Clip &clip, Tick t)
{
    return clip.timelineStart <= t && t < clipEnd(clip);
}

bool hasValidStabilizationData(const Clip &clip)
{
    return clip.stabilize && !clip.stabilizeDataPath.isEmpty() && clip.stabilizeSourceIn == clip.sourceIn
           && clip.stabilizeSourceOut == clip.sourceOut;
}

double sourceOffsetAt(const Clip &clip, double seconds)
{
    const double sourceSeconds =
        static_cast<double>(std::max<Tick>(0, subtractTicks(clip.sourceOut, clip.sourceIn))) / TicksPerSecond;
    if (!isSpeedRamp(clip, sourceSeconds))
        return seconds * clip.speed;
    const double k = (clip.speedEnd - clip.speed) / sourceSeconds;
    return (std::exp(k * seconds) - 1.0) * clip.speed / k;
}

} // namespace vvs
