#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// The setpts expression that maps a clip's source time onto the output's
// time line, starting the clip at `offsetSeconds`. The source counts from
// its first frame, or from 0 when it `startsAtZero` (a part cut from it).
QString setptsExpression(const Clip &clip, double offsetSeconds, bool startsAtZero = false);

} // namespace vvs
