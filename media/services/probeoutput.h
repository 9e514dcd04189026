#pragma once

#include "document/model.h"

#include <QByteArray>

namespace vvs {

// The ffprobe "-show_entries" text whose JSON output applyProbeOutput reads.
QString probeShowEntries();

// Fills duration, picture size, frame rate, field order, colour description
// and audio presence from ffprobe's JSON. Cover pictures are skipped; the size is the displayed
// one: non-square pixels widen or narrow it and quarter-turn rotations report
// the upright size, as ffmpeg decodes them.
void applyProbeOutput(MediaAsset &asset, const QByteArray &json);

} // namespace vvs
