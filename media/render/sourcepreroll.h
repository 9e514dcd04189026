#pragma once

#include "document/tickmath.h"

#include <QString>

namespace vvs {

struct MediaAsset;

// Transport and program streams have no index of key frames: ffmpeg's seek
// lands on whatever packet is near the time asked for, and the pictures
// from there up to the next key frame cannot be decoded. A long-GOP
// camcorder clip cut a second in loses them all and renders black or late.
// Such a source is read from well before its cut, so decoding starts at an
// earlier key frame, and the lead is cut away again in the graph.
// Returns how far before `start` to begin reading; 0 when the seek is exact.
Tick seekPreroll(const MediaAsset &asset, Tick start);

// The first steps of a clip input's picture ("trim=...,") or sound chain
// ("atrim=...,"): they drop the lead read before the cut and put the cut at
// the time the plain seek would have given it. Empty without a lead.
QString prerollPictureStep(Tick preroll);
QString prerollSoundStep(Tick preroll);

} // namespace vvs
