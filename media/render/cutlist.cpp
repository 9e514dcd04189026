// A timeline of plain cuts renders as the sources' own pictures joined end
// to end: no canvas to compose on, no overlay, no conversion, so its frames
// are those of a plain transcode and it costs about as much.

#include "document/project.h"
#include "media/render/filternumbers.h"
#include "media/render/renderbuildstate.h"
#include "media/render/sourcepreroll.h"

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

// The first canvas frame at or after t: the one an overlay enabled from t
// first shows the clip on.
std::int64_t frameFrom(Tick t, double rate)
{
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(t) / TicksPerSecond * rate - 0.000001));
}

struct Piece
{
    int index = -1; // clip input; -1 for black
    std::int64_t skipped = 0; // of the clip's frames, before the canvas starts
    std::int64_t frames = 0;
};

QString blackPiece(const RenderBuildState &state, std::int64_t frames, const QString &label)
{
    return QStringLiteral("color=c=black:s=%1x%2:r=%3,trim=end_frame=%4,setsar=1[%5]")
        .arg(QString::number(state.canvasWidth), QString::number(state.canvasHeight),
             shortNumber(state.project.frameRate),
             QString::number(frames), label);
}

// The clip's frames from its first, held at its end as the overlay would
// hold them, then black where the source has run out; exactly `frames` long.
// The scale passes a picture of the canvas's size through untouched; it
// widens one stored with non-square pixels, and makes the picture of a
// smaller composed canvas with the fast scaler.
QString clipPiece(const RenderBuildState &state, const ClipInput &input, const Piece &piece, const QString &label)
{
    const Clip &clip = input.clip;
    const double readSeconds = static_cast<double>(std::max<Tick>(0, clip.sourceOut - clip.sourceIn)) / TicksPerSecond;
    return QStringLiteral("[%1:v]%8tpad=stop_mode=clone:stop_duration=1,trim=duration=%2,setpts=PTS-STARTPTS,"
                          "tpad=stop=-1:color=black,trim=start_frame=%3:end_frame=%4,scale=w=%5:h=%6%9,setsar=1[%7]")
        .arg(QString::number(piece.index), fixedNumber(readSeconds, 6), QString::number(piece.skipped),
             QString::number(piece.skipped + piece.frames), QString::number(state.canvasWidth),
             QString::number(state.canvasHeight), label, prerollPictureStep(input.preroll),
             state.scaled() ? QStringLiteral(":flags=fast_bilinear") : QString());
}

} // namespace

bool appendCutList(RenderBuildState &state)
{
    const Project &project = state.project;
    if (state.singleFrame || !(project.frameRate > 0))
        return false;

    struct Span
    {
        int index;
        std::int64_t first;
        std::int64_t end;
    };
    std::vector<Span> spans;
    for (int index = 0; index < static_cast<int>(state.clipInputs.size()); ++index) {
        const ClipInput &input = state.clipInputs.at(static_cast<std::size_t>(index));
        if (input.onAudioTrack || input.asset.kind == MediaKind::Audio || !input.pictureVisible)
            continue;
        if (!fillsCanvasAsIs(state, index))
            return false;
        const Clip &clip = input.clip;
        spans.push_back({index, frameFrom(clip.timelineStart, project.frameRate),
                         frameFrom(clip.timelineStart + clipDuration(clip), project.frameRate)});
    }
    if (spans.empty())
        return false;
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].end)
            return false; // one on top of another: the overlays decide
    }

    // The canvas makes every frame that starts before its end.
    const std::int64_t total = frameFrom(state.graph.duration, project.frameRate);
    // A canvas that starts late starts the join there too.
    const std::int64_t start = std::min(state.graph.firstFrame, total);
    std::vector<Piece> pieces;
    std::int64_t at = start;
    for (const Span &span : spans) {
        const std::int64_t first = std::clamp(span.first, start, total);
        const std::int64_t end = std::clamp(span.end, start, total);
        if (first > at)
            pieces.push_back({-1, 0, first - at});
        if (end > first)
            pieces.push_back({span.index, first - span.first, end - first});
        at = std::max(at, end);
    }
    if (total > at)
        pieces.push_back({-1, 0, total - at});
    if (pieces.empty())
        return false;

    QString inputs;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const QString label = QStringLiteral("cut%1").arg(i);
        const Piece &piece = pieces[i];
        state.statements << (piece.index < 0 ? blackPiece(state, piece.frames, label)
                                             : clipPiece(state, state.clipInputs.at(static_cast<std::size_t>(piece.index)),
                                                         piece, label));
        inputs += QLatin1Char('[') + label + QLatin1Char(']');
    }
    // Numbered frame by frame in the canvas's own time base, as its frames are.
    state.statements << QStringLiteral("%1concat=n=%2:v=1:a=0,settb=1/%3,setpts=N+%4[base]")
                            .arg(inputs, QString::number(pieces.size()), shortNumber(project.frameRate),
                                 QString::number(start));
    state.videoLabel = QStringLiteral("base");
    return true;
}

} // namespace vvs
