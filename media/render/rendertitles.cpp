#include "media/render/renderbuildstate.h"

// Title and subtitle overlays, drawn above every clip picture; none yet.

namespace vvs {

bool appendTitles(RenderBuildState &state, QString *error)
{
    Q_UNUSED(state);
    Q_UNUSED(error);
    return true;
}

} // namespace vvs
