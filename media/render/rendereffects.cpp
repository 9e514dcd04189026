#include "media/render/renderbuildstate.h"

// The effect stack of a clip picture; no effect type is drawn yet.

namespace vvs {

void appendEffectFilters(const Clip &clip, QString &chain)
{
    Q_UNUSED(clip);
    Q_UNUSED(chain);
}

} // namespace vvs
