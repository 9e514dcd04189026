#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// The clip's mask as an expression of the pixel position X, Y and the frame
// size W, H: 1 where the clip shows, 0 where it is hidden, fractions on a
// feathered edge.
QString maskExpression(const Clip &clip);

} // namespace vvs
