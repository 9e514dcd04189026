#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// The setpts expression that maps a clip's source time onto the output's
// time line, starting the clip at `offsetSeconds`. The source counts from
// the clip's source start, its first picture moved there; a part cut from
// it that `startsAtZero` already has that done.
QString setptsExpression(const Clip &clip, double offsetSeconds, bool startsAtZero = false);
// The setpts time of a clip input's pictures from its source start, the
// first picture at the start.
QString firstPictureAtStart();

} // namespace vvs
