#include "media/render/renderbuildstate.h"

#include "app/text/translation.h"
#include "document/drawabletext.h"
#include "document/project.h"
#include "media/render/filterescape.h"
#include "media/render/filternumbers.h"
#include "media/render/keyframeexpression.h"
#include "media/render/titleanimation.h"
#include "media/render/titlecommands.h"
#include "media/render/titlefonts.h"

#include <QColor>

#include <algorithm>
#include <cmath>

// Title and subtitle clips, drawn with drawtext onto the composed picture
// after every clip overlay, so they always sit above the pictures.

namespace vvs {

namespace {

double tickSeconds(Tick ticks)
{
    return static_cast<double>(ticks) / TicksPerSecond;
}

QString hexColour(const QColor &colour)
{
    return QStringLiteral("%1%2%3")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'));
}

QString alphaFraction(const QColor &colour)
{
    return fixedNumber(colour.alphaF(), 3);
}

// What one title draws with, shared by its steps: raw option values.
struct TitleLook
{
    QString fontFile;
    QString colour; // 0xrrggbb
    QString alpha;
    QString size;   // a number, or an expression when the animation scales it
    bool sizeIsExpression = false;
    QString x; // horizontal centre
    QString y; // top edge
    QString outlineWidth; // empty without an outline
    QString outlineColour;
    QString boxColour;    // empty without a box
    QString boxBorder;    // pixels around the text the box reaches
    double pixelScale = 1.0; // of the composed picture against the canvas
};

// The title's own time: a number at a single frame, else an expression of t.
QString titleTime(const RenderBuildState &state, const Clip &clip)
{
    if (state.singleFrame)
        return fixedNumber(tickSeconds(state.atTick - clip.timelineStart), 8);
    return QStringLiteral("(t-%1)").arg(fixedNumber(tickSeconds(clip.timelineStart), 6));
}

QString colourOption(const QColor &colour)
{
    return QStringLiteral("0x%1@%2").arg(hexColour(colour), alphaFraction(colour));
}

TitleLook titleLook(const RenderBuildState &state, const Track &track, const Clip &clip, const QString &fontFile)
{
    const QString time = titleTime(state, clip);
    const double baseLine = state.canvasHeight * (track.kind == TrackKind::Subtitle ? 0.82 : 0.18);

    TitleLook look;
    look.fontFile = fontFile;
    look.pixelScale = state.pixelScale;
    look.x = QStringLiteral("(%1/2)+(%2)").arg(QString::number(state.canvasWidth),
                                              state.pixels(keyframeExpression(clip.transform.x, time, 1.0)));
    look.y = QStringLiteral("(%1)+(%2)").arg(fixedNumber(baseLine, 2),
                                            state.pixels(keyframeExpression(clip.transform.y, time, 1.0)));
    look.colour = QStringLiteral("0x") + hexColour(clip.textColor);
    look.alpha = keyframeExpression(clip.transform.opacity, time, 1.0);

    const TitleAnimation animation = titleAnimationExpression(clip, time, state.canvasWidth, state.canvasHeight);
    if (!animation.alpha.isEmpty())
        look.alpha = QStringLiteral("(%1)*(%2)").arg(look.alpha, animation.alpha);
    if (!animation.offsetX.isEmpty())
        look.x = QStringLiteral("%1+(%2)").arg(look.x, animation.offsetX);
    if (!animation.offsetY.isEmpty())
        look.y = QStringLiteral("%1+(%2)").arg(look.y, animation.offsetY);

    look.size = shortNumber(state.pixels(clip.fontSize));
    if (!animation.fontScale.isEmpty()) {
        look.size = QStringLiteral("%1*(%2)").arg(look.size, animation.fontScale);
        look.sizeIsExpression = true;
    }

    if (clip.outlineWidth > 0.01) {
        look.outlineWidth = QString::number(std::lround(state.pixels(clip.outlineWidth)));
        look.outlineColour = colourOption(clip.outlineColor);
    }
    if (clip.backgroundColor.alpha() > 0) {
        look.boxColour = colourOption(clip.backgroundColor);
        look.boxBorder = QString::number(std::lround(state.pixels(12.0)));
    }
    return look;
}

QString centred(const TitleLook &look)
{
    return QStringLiteral("(%1)-text_w/2").arg(look.x);
}

// Where a typewriter's steps stand: growing to the right from a fixed left
// edge when the full text's width can be measured, each centred otherwise.
// Stills and the export both take it, so a step stands at the same pixels.
QString typewriterX(const Clip &clip, const TitleLook &look)
{
    const double width = textAdvanceWidth(look.fontFile, clip.fontSize, clip.text) * look.pixelScale;
    return width > 0 ? QStringLiteral("(%1)-%2").arg(look.x, fixedNumber(width / 2, 2)) : centred(look);
}

// The typewriter's steps over the whole timeline.
QList<TitleSegment> typewriterSegments(const Clip &clip, const TitleLook &look, const QList<qsizetype> &steps)
{
    const qsizetype count = steps.size();
    const double step = tickSeconds(clip.textAnimationDuration) / static_cast<double>(count);
    const double clipStart = tickSeconds(clip.timelineStart);
    const double clipEnd = tickSeconds(clip.timelineStart + clipDuration(clip));
    const QString x = typewriterX(clip, look);

    QList<TitleSegment> segments;
    for (qsizetype i = 0; i < count; ++i) {
        const double start = clipStart + static_cast<double>(i) * step;
        if (start >= clipEnd)
            break;
        const double end = i + 1 < count ? clipStart + static_cast<double>(i + 1) * step : clipEnd;
        segments.append({clip.text.left(steps.at(i)), start, std::min(end, clipEnd), x});
    }
    return segments;
}

QList<TitleSegment> titleSegments(const RenderBuildState &state, const Clip &clip, const TitleLook &look)
{
    const QList<qsizetype> steps = typewriterSteps(clip);
    if (!state.singleFrame && !steps.isEmpty()) {
        QList<TitleSegment> segments = typewriterSegments(clip, look, steps);
        if (!segments.isEmpty())
            return segments;
    }

    QString text = clip.text;
    QString x = centred(look);
    if (!steps.isEmpty()) {
        // The step under the instant, counted from 1; a zero duration shows it all.
        const double step = tickSeconds(clip.textAnimationDuration) / static_cast<double>(steps.size());
        const double elapsed = tickSeconds(state.atTick - clip.timelineStart);
        qsizetype shown = steps.size();
        if (step > 0) {
            const double number = std::floor(elapsed / step) + 1;
            shown = static_cast<qsizetype>(std::clamp(number, 1.0, static_cast<double>(steps.size())));
        }
        text = clip.text.left(steps.at(shown - 1));
        x = typewriterX(clip, look);
    }
    return {{text, tickSeconds(clip.timelineStart), tickSeconds(clip.timelineStart + clipDuration(clip)), x}};
}

// The options of one step as drawtext reads them, for commands that set
// them again. An outline or box that is left out is switched off, so that
// a step after one that had it does not keep it.
TextOptions stepOptions(const TitleLook &look, const QString &x)
{
    TextOptions options{{QStringLiteral("fontfile"), look.fontFile}, {QStringLiteral("fontcolor"), look.colour},
                        {QStringLiteral("alpha"), look.alpha},       {QStringLiteral("fontsize"), look.size},
                        {QStringLiteral("x"), x},                    {QStringLiteral("y"), look.y}};
    options.append({QStringLiteral("borderw"), look.outlineWidth.isEmpty() ? QStringLiteral("0") : look.outlineWidth});
    if (!look.outlineWidth.isEmpty())
        options.append({QStringLiteral("bordercolor"), look.outlineColour});
    options.append({QStringLiteral("box"), look.boxColour.isEmpty() ? QStringLiteral("0") : QStringLiteral("1")});
    if (!look.boxColour.isEmpty()) {
        options.append({QStringLiteral("boxcolor"), look.boxColour});
        options.append({QStringLiteral("boxborderw"), look.boxBorder});
    }
    return options;
}

// One drawtext statement: `enable` is empty or ":enable='...'", `name` the
// filter's instance name or empty.
QString drawtextStatement(const QString &input, const QString &prefix, const TitleLook &look, const QString &x,
                          const QString &enable, const QString &text, const QString &output)
{
    const QString size = look.sizeIsExpression ? QStringLiteral("'%1'").arg(look.size) : look.size;
    QString extra;
    if (!look.outlineWidth.isEmpty())
        extra += QStringLiteral(":borderw=%1:bordercolor=%2").arg(look.outlineWidth, look.outlineColour);
    if (!look.boxColour.isEmpty())
        extra += QStringLiteral(":box=1:boxcolor=%1:boxborderw=%2").arg(look.boxColour, look.boxBorder);
    return QStringLiteral("[%1]%2=fontfile=%3:fontcolor=%4:alpha='%5':fontsize=%6:x='%7':y='%8'%9:expansion=none")
               .arg(input, prefix, escapeFilterValue(look.fontFile), look.colour, look.alpha, size, x, look.y,
                    enable)
           + extra + QStringLiteral(":text=") + escapeFilterValue(text) + QStringLiteral("[%1]").arg(output);
}

// A single frame draws each title it shows with its own drawtext.
void appendStillTitle(RenderBuildState &state, const Clip &clip, const TitleLook &look)
{
    const QString label = QStringLiteral("vt%1").arg(state.overlayCount++);
    const TitleSegment segment = titleSegments(state, clip, look).constFirst();
    state.statements << drawtextStatement(state.videoLabel, QStringLiteral("drawtext"), look, segment.x, QString(),
                                          withoutControlCharacters(segment.text), label);
    state.videoLabel = label;
}

// A drawtext and the texts it shows one after the other; the first look
// is the one the filter starts with.
struct TextLane
{
    TitleLook look;
    QString x;
    QList<TimedText> texts;
    int titles = 0;
};

// Titles that follow one another in time share one drawtext, which
// commands switch from text to text: a drawtext per title or step would
// hold a font of its own and see every frame of the timeline. A title that
// overlaps the lane's last one starts a new lane above it, so the order in
// which titles cover each other stays.
void addToLanes(QList<TextLane> &lanes, const TitleLook &look, const QList<TitleSegment> &segments, double rate)
{
    QList<TimedText> texts;
    QString firstX;
    for (const TitleSegment &segment : segments) {
        const double from = frameBound(segment.start, rate);
        const double to = frameBound(segment.end, rate);
        if (to <= from)
            continue; // no frame shows this step
        if (texts.isEmpty())
            firstX = segment.x;
        texts.append({stepOptions(look, segment.x), withoutControlCharacters(segment.text), from, to});
    }
    if (texts.isEmpty())
        return;
    if (lanes.isEmpty() || lanes.constLast().texts.constLast().to > texts.constFirst().from)
        lanes.append({look, firstX, {}, 0});
    lanes.last().texts += texts;
    lanes.last().titles += 1;
}

void appendLane(RenderBuildState &state, const TextLane &lane)
{
    const QString label = QStringLiteral("vt%1").arg(state.overlayCount);
    state.overlayCount += lane.titles;
    const TimedText &first = lane.texts.constFirst();
    if (lane.texts.size() == 1) {
        const QString enable = QStringLiteral(":enable='gte(t,%1)*lt(t,%2)'")
                                   .arg(fixedNumber(first.from, 6), fixedNumber(first.to, 6));
        state.statements << drawtextStatement(state.videoLabel, QStringLiteral("drawtext"), lane.look, lane.x,
                                              enable, first.text, label);
    } else {
        const QString name = QStringLiteral("drawtext@") + label;
        const QString commands = QStringLiteral("sendcmd=c=") + escapeFilterValue(textCommands(name, lane.texts));
        state.statements << drawtextStatement(state.videoLabel, commands + QLatin1Char(',') + name, lane.look,
                                              lane.x, QStringLiteral(":enable='0'"), first.text, label);
    }
    state.videoLabel = label;
}

} // namespace

QList<DrawnTextClip> drawnTextClips(const RenderBuildState &state)
{
    QList<DrawnTextClip> drawn;
    const bool soloInForce = anyTrackSoloed(state.project);
    for (const Track &track : state.project.tracks) {
        if (track.kind != TrackKind::Title && track.kind != TrackKind::Subtitle)
            continue;
        if (!track.visible || !passesSoloAndMute(track, soloInForce))
            continue;
        for (const Clip &clip : track.clips) {
            if (clip.hidden || (state.singleFrame && !clipCoversTick(clip, state.atTick)))
                continue;
            // A windowed build shows only its window: text outside it would
            // only lengthen the graph.
            if (state.clipWindow.isSet() && !overlaps(clip, state.clipWindow))
                continue;
            drawn.append({&track, &clip});
        }
    }
    return drawn;
}

bool appendTitles(RenderBuildState &state, QString *error)
{
    QList<TextLane> lanes;
    for (const DrawnTextClip &drawn : drawnTextClips(state)) {
        const QString fontFile = resolveTitleFontFile(drawn.clip->fontFamily, drawn.clip->text);
        if (fontFile.isEmpty()) {
            if (error)
                *error = vvs::tr("文字を描画できるフォントが見つかりません。メイリオまたは游ゴシックをインストールしてください。");
            return false;
        }
        const TitleLook look = titleLook(state, *drawn.track, *drawn.clip, fontFile);
        if (state.singleFrame)
            appendStillTitle(state, *drawn.clip, look);
        else
            addToLanes(lanes, look, titleSegments(state, *drawn.clip, look), state.project.frameRate);
    }
    for (const TextLane &lane : std::as_const(lanes))
        appendLane(state, lane);
    return true;
}

} // namespace vvs
