/*
 * Cuts a clip into three consecutive clips that play the thirds of its source at the speeds of a
 * fixed preset. speedRampPieces copies the clip for each piece and chains their timeline starts,
 * and only then passes the markers to placeMarker, which needs all the finished pieces to find
 * where a marker lands.
 */
#include "document/speedramps.h"

#include "app/text/translation.h"

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

constexpr int PieceCount = 3;

Tick sourceLength(const Clip &clip)
{
    return clip.sourceOut - clip.sourceIn;
}

// Moves a clip marker to the piece that plays its source frame.
void placeMarker(Marker marker, const Clip &clip, Tick span, QList<Clip> &pieces)
{
    // Marker time times the old speed is the distance played into the source. With speed 2, a span
    // of 900 and "accelerate", a marker at 200 lies 400 in, so 100 into the second piece, whose
    // speed of 1.0 keeps it at 100.
    const Tick sourceOffset =
        std::clamp<Tick>(Tick(std::trunc(double(marker.time) * clip.speed)), 0, span);
    Tick before = 0;
    int target = 0;
    for (; target < PieceCount - 1; ++target) {
        const Tick length = sourceLength(pieces[target]);
        // An offset exactly on a cut goes to the later piece; the loop stops short of the last
        // piece, which takes whatever remains.
        if (before + length > sourceOffset)
            break;
        before += length;
    }
    Clip &piece = pieces[target];
    const Tick offset = Tick(std::trunc(double(sourceOffset - before) / piece.speed));
    marker.time = std::clamp<Tick>(offset, 0, std::max<Tick>(0, clipDuration(piece)));
    piece.clipMarkers.append(marker);
}

} // namespace

const QList<SpeedRamp> &speedRamps()
{
    static const QList<SpeedRamp> table{
        {QStringLiteral("accelerate"), {0.5, 1.0, 2.0}},
        {QStringLiteral("decelerate"), {2.0, 1.0, 0.5}},
        {QStringLiteral("slow-focus"), {1.0, 0.35, 1.0}},
        {QStringLiteral("quick-boost"), {1.0, 1.5, 2.5}},
    };
    return table;
}

// The pointer leads into the static table, so it stays valid for the caller.
const SpeedRamp *findSpeedRamp(const QString &id)
{
    for (const SpeedRamp &ramp : speedRamps()) {
        if (ramp.id == id)
            return &ramp;
    }
    return nullptr;
}

QList<Clip> speedRampPieces(const Clip &clip, const SpeedRamp &ramp)
{
    // A span of 100 is cut at 33 and 66, giving lengths of 33, 33 and 34.
    const Tick span = std::max<Tick>(0, sourceLength(clip));
    // Whole-tick thirds of the source; the last one ends exactly at sourceOut.
    const std::array<Tick, PieceCount + 1> bounds{clip.sourceIn, clip.sourceIn + span / 3,
                                                  clip.sourceIn + (2 * span) / 3, clip.sourceOut};

    QList<Clip> pieces;
    Tick start = clip.timelineStart;
    for (int j = 0; j < PieceCount; ++j) {
        Clip piece = clip;
        if (j > 0)
            piece.id = QUuid::createUuid();
        // A reversed clip plays its source from the end, so its first piece takes the last third.
        const int third = clip.reverse ? PieceCount - 1 - j : j;
        piece.sourceIn = bounds[third];
        piece.sourceOut = bounds[third + 1];
        piece.speed = ramp.speeds[j];
        piece.timelineStart = start;
        piece.name = tr("%1［速度 %2/3］").arg(clip.name, QString::number(j + 1));
        piece.clipMarkers.clear();
        // The entry transition and fade-in belong to the clip's original start, which only the
        // first piece has.
        if (j > 0) {
            piece.transitionIn = QStringLiteral("none");
            piece.audioFadeIn = 0;
        }
        if (j < PieceCount - 1)
            piece.audioFadeOut = 0;
        start += clipDuration(piece);
        pieces.append(piece);
    }

    for (const Marker &marker : clip.clipMarkers)
        placeMarker(marker, clip, span, pieces);
    return pieces;
}

} // namespace vvs
