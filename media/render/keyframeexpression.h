#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// An FFmpeg expression of `timeExpr` (such as "t", "T", "(t-4.000000)" or a
// number) that evaluates `value`; key times in seconds are multiplied by
// `timeScale` before they are compared with the time expression.
QString keyframeExpression(const AnimatedValue &value, const QString &timeExpr, double timeScale);

// What that expression gives at `seconds`, computed here.
double keyframeValueAt(const AnimatedValue &value, double seconds, double timeScale);

} // namespace vvs
