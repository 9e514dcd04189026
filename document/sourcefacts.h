#pragma once

#include "document/model.h"

namespace vvs {

// What a probe reads from a source file's streams and keeps in its record:
// kind, length, picture size, frame rate, sound, fields and colour. The render asks
// for the streams these promise, so they must match the file on disk.
bool sameSourceFacts(const MediaAsset &record, const MediaAsset &probed);

// Takes the probed facts into the record; the id, path, name and the paths
// of its derived files stay. Returns whether any fact differed.
bool takeSourceFacts(MediaAsset &record, const MediaAsset &probed);

} // namespace vvs
