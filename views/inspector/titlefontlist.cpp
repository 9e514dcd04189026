#include "views/inspector/titlefontlist.h"

namespace vvs {

QStringList titleFontFamilies()
{
    // Until the title font layer is linked in, no typeface is offered; the
    // inspector then leaves every clip's font as it is.
    return {};
}

} // namespace vvs
