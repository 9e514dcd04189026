#include "views/inspector/titlefontlist.h"

namespace vvs {

QStringList titleFontFamilies()
{
    // To be answered by the title font layer (vvs::availableTitleFonts() of
    // media/render/titlefonts.h) once it is part of the build. Until then no
    // typeface is offered and the inspector leaves every clip's font as it is.
    return {};
}

} // namespace vvs
