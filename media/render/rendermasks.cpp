#include "media/render/renderbuildstate.h"

// Masks, opacity, fades and transitions of the clip pictures. Until they are
// drawn the pictures pass through unchanged and keep their placed position.

namespace vvs {

void addMaskSources(RenderBuildState &state)
{
    Q_UNUSED(state);
}

void appendAlphaStage(RenderBuildState &state, const ClipChainContext &context, QString &chain)
{
    Q_UNUSED(state);
    Q_UNUSED(context);
    Q_UNUSED(chain);
}

void applySlideTransition(const RenderBuildState &state, const ClipChainContext &context, QString &x,
                          QString &y)
{
    Q_UNUSED(state);
    Q_UNUSED(context);
    Q_UNUSED(x);
    Q_UNUSED(y);
}

} // namespace vvs
