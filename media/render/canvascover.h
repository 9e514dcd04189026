#pragma once

#include "document/model.h"

namespace vvs {

class Project;

// An enabled chroma key: it makes parts of the picture clear.
bool hasEnabledChromaKey(const Clip &clip);

// Whether the clip's picture hides everything below it on the whole canvas
// at every instant from `from` to `to` (its own time, in ticks from its
// start): a video or an opaque still, unmasked, not keyed, unturned, fully
// opaque and placed and sized so that it reaches every edge throughout, as
// its keys move it.
bool coversCanvasOpaquely(const Project &project, const Clip &clip, const MediaAsset &asset, Tick from, Tick to);

} // namespace vvs
