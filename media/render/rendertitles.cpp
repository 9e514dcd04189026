#include "media/render/renderbuildstate.h"

#include "app/text/translation.h"
#include "document/drawabletext.h"
#include "document/project.h"
#include "media/render/filterescape.h"
#include "media/render/filternumbers.h"
#include "media/render/keyframeexpression.h"
#include "media/render/titleanimation.h"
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

// What one title draws with, shared by its steps.
struct TitleLook
{
    QString fontFile;
    QString colour;
    QString alpha;
    QString size;
    QString x; // horizontal centre
    QString y; // top edge
    QString outlineAndBox;
};

// The title's own time: a number at a single frame, else an expression of t.
QString titleTime(const RenderBuildState &state, const Clip &clip)
{
    if (state.singleFrame)
        return fixedNumber(tickSeconds(state.atTick - clip.timelineStart), 8);
    return QStringLiteral("(t-%1)").arg(fixedNumber(tickSeconds(clip.timelineStart), 6));
}

TitleLook titleLook(const RenderBuildState &state, const Track &track, const Clip &clip, const QString &fontFile)
{
    const Project &project = state.project;
    const QString time = titleTime(state, clip);
    const double baseLine = project.height * (track.kind == TrackKind::Subtitle ? 0.82 : 0.18);

    TitleLook look;
    look.fontFile = fontFile;
    look.x = QStringLiteral("(%1/2)+(%2)").arg(QString::number(project.width),
                                              keyframeExpression(clip.transform.x, time, 1.0));
    look.y = QStringLiteral("(%1)+(%2)").arg(fixedNumber(baseLine, 2), keyframeExpression(clip.transform.y, time, 1.0));
    look.colour = hexColour(clip.textColor);
    look.alpha = keyframeExpression(clip.transform.opacity, time, 1.0);

    const TitleAnimation animation = titleAnimationExpression(clip, time, project.width, project.height);
    if (!animation.alpha.isEmpty())
        look.alpha = QStringLiteral("(%1)*(%2)").arg(look.alpha, animation.alpha);
    if (!animation.offsetX.isEmpty())
        look.x = QStringLiteral("%1+(%2)").arg(look.x, animation.offsetX);
    if (!animation.offsetY.isEmpty())
        look.y = QStringLiteral("%1+(%2)").arg(look.y, animation.offsetY);

    look.size = shortNumber(clip.fontSize);
    if (!animation.fontScale.isEmpty())
        look.size = QStringLiteral("'%1*(%2)'").arg(look.size, animation.fontScale);

    if (clip.outlineWidth > 0.01) {
        look.outlineAndBox += QStringLiteral(":borderw=%1:bordercolor=0x%2@%3")
                                  .arg(QString::number(std::lround(clip.outlineWidth)), hexColour(clip.outlineColor),
                                       alphaFraction(clip.outlineColor));
    }
    if (clip.backgroundColor.alpha() > 0) {
        look.outlineAndBox += QStringLiteral(":box=1:boxcolor=0x%1@%2:boxborderw=12")
                                  .arg(hexColour(clip.backgroundColor), alphaFraction(clip.backgroundColor));
    }
    return look;
}

QString centred(const TitleLook &look)
{
    return QStringLiteral("(%1)-text_w/2").arg(look.x);
}

// The typewriter's steps over the whole timeline. The text grows to the
// right from a fixed left edge when its full width can be measured.
QList<TitleSegment> typewriterSegments(const Clip &clip, const TitleLook &look, const QList<qsizetype> &steps)
{
    const qsizetype count = steps.size();
    const double step = tickSeconds(clip.textAnimationDuration) / static_cast<double>(count);
    const double clipStart = tickSeconds(clip.timelineStart);
    const double clipEnd = tickSeconds(clip.timelineStart + clipDuration(clip));

    const double width = textAdvanceWidth(look.fontFile, clip.fontSize, clip.text);
    const QString x = width > 0 ? QStringLiteral("(%1)-%2").arg(look.x, fixedNumber(width / 2, 2)) : centred(look);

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
    }
    return {{text, tickSeconds(clip.timelineStart), tickSeconds(clip.timelineStart + clipDuration(clip)),
             centred(look)}};
}

void appendTitle(RenderBuildState &state, const Clip &clip, const TitleLook &look)
{
    const QString titleLabel = QStringLiteral("vt%1").arg(state.overlayCount++);
    const QList<TitleSegment> segments = titleSegments(state, clip, look);
    const QString fontFile = escapeFilterValue(look.fontFile);
    for (qsizetype j = 0; j < segments.size(); ++j) {
        const TitleSegment &segment = segments.at(j);
        const QString enable = state.singleFrame ? QString()
                                                 : QStringLiteral(":enable='between(t,%1,%2)'")
                                                       .arg(fixedNumber(segment.start, 6), fixedNumber(segment.end, 6));
        const QString output = j + 1 < segments.size() ? QStringLiteral("%1s%2").arg(titleLabel).arg(j) : titleLabel;
        state.statements << QStringLiteral("[%1]drawtext=fontfile=%2:fontcolor=0x%3:alpha='%4':fontsize=%5:x='%6':"
                                           "y='%7'%8:expansion=none%9:text=")
                                    .arg(state.videoLabel, fontFile, look.colour, look.alpha, look.size, segment.x,
                                         look.y, enable, look.outlineAndBox)
                                + escapeFilterValue(withoutControlCharacters(segment.text))
                                + QStringLiteral("[%1]").arg(output);
        state.videoLabel = output;
    }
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
    for (const DrawnTextClip &drawn : drawnTextClips(state)) {
        const QString fontFile = resolveTitleFontFile(drawn.clip->fontFamily, drawn.clip->text);
        if (fontFile.isEmpty()) {
            if (error)
                *error = vvs::tr("文字を描画できるフォントが見つかりません。メイリオまたは游ゴシックをインストールしてください。");
            return false;
        }
        appendTitle(state, *drawn.clip, titleLook(state, *drawn.track, *drawn.clip, fontFile));
    }
    return true;
}

} // namespace vvs
