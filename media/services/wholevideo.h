#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// Seconds of the file's first video stream as ffprobe reads it (the
// container's length when the stream states none); -1 when there is no
// video stream or ffprobe fails. Blocks for one ffprobe run.
double videoStreamSeconds(const QString &path);

// True when ffprobe reads a video stream in the file and the file lasts
// about as long as expected (within half a second or 2%; any length above zero when
// the expected length is 0 or less). Blocks for one ffprobe run.
bool isWholeVideo(const QString &path, Tick expectedDuration);

} // namespace vvs
