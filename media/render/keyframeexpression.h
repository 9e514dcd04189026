#pragma once

#include "document/keyframevalue.h"
#include "document/model.h"

#include <QString>

namespace vvs {

// An FFmpeg expression of `timeExpr` (such as "t", "T", "(t-4.000000)" or a
// number) that evaluates `value`; key times in seconds are multiplied by
// `timeScale` before they are compared with the time expression.
QString keyframeExpression(const AnimatedValue &value, const QString &timeExpr, double timeScale);

} // namespace vvs
