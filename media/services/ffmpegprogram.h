#pragma once

#include <QString>

namespace vvs {

// The program to run as ffmpeg: the copy next to this program when there is
// one, else "ffmpeg" for a PATH lookup. Looked up anew on every call.
QString ffmpegExecutable();

} // namespace vvs
