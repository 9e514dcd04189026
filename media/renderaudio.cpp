#include "media/renderbuildstate.h"

// The per-clip sound chains and their mix; until they exist a render has no sound.

namespace vvs {

void appendClipAudio(RenderBuildState &state, int index)
{
    Q_UNUSED(state);
    Q_UNUSED(index);
}

void appendAudioMix(RenderBuildState &state, QString &filterGraph)
{
    Q_UNUSED(state);
    Q_UNUSED(filterGraph);
}

} // namespace vvs
