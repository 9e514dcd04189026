/*
 * Resolves ffmpeg through the tool locator, keeping no result here.
 */
#include "media/services/ffmpegprogram.h"

#include "media/services/toollocator.h"

namespace vvs {

QString ffmpegExecutable()
{
    return toolExecutable(QStringLiteral("ffmpeg"));
}

} // namespace vvs
