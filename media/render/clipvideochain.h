#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// The setpts expression that maps a clip's source time onto the output's
// time line, starting the clip at `offsetSeconds`.
QString setptsExpression(const Clip &clip, double offsetSeconds);

} // namespace vvs
