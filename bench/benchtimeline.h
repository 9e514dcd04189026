#pragma once

// Timelines for the benchmarks, built in code.

#include "document/project.h"

#include <QList>

#include <utility>

namespace vvs::bench {

// Adds the asset and places its pieces {sourceIn, sourceOut} one after
// another on the first video track.
inline void placePieces(Project &project, const MediaAsset &asset, const QList<std::pair<Tick, Tick>> &pieces)
{
    project.addAsset(asset);
    QUuid track;
    for (const Track &t : project.tracks)
        if (t.kind == TrackKind::Video && track.isNull())
            track = t.id;
    Tick at = 0;
    for (const auto &[in, out] : pieces) {
        Clip *clip = project.findClip(project.addClip(track, asset.id, at));
        clip->sourceIn = in;
        clip->sourceOut = out;
        at += out - in;
    }
}

} // namespace vvs::bench
