/*
 * Resolves the ffmpeg program through the tool locator afresh on each call, caching nothing here.
 */
#include "media/ffmpegprogram.h"

#include "media/toollocator.h"

namespace vvs {

QString ffmpegExecutable()
{
    return toolExecutable(QStringLiteral("ffmpeg"));
}

} // namespace vvs
