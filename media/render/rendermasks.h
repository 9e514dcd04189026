#pragma once

#include "document/model.h"
#include "media/render/maskexpression.h"

#include <QString>

namespace vvs {

// Transition ids by prefix, case-sensitive: "wipe-"; "iris-" or "box-".
bool isWipeTransition(const QString &id);
bool isShapeTransition(const QString &id);

} // namespace vvs
