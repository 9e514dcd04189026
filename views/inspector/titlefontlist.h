#pragma once

#include <QStringList>

namespace vvs {

// The typefaces the title renderer can draw, in the order it lists them:
// the only families the inspector offers for a title.
QStringList titleFontFamilies();

} // namespace vvs
