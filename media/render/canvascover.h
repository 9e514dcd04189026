#pragma once

#include "document/model.h"

namespace vvs {

class Project;

// An enabled chroma key: it makes parts of the picture clear.
bool hasEnabledChromaKey(const Clip &clip);

// Whether the clip's picture hides everything below it on the whole canvas
// once its own fades are over: a video or an opaque still, unmasked, not
// keyed, fully opaque, unturned, and placed and sized so that it reaches
// every edge. Moving, turning or fading keys count as not covering.
bool coversCanvasOpaquely(const Project &project, const Clip &clip, const MediaAsset &asset);

} // namespace vvs
