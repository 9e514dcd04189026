#pragma once

#include <QString>

namespace vvs {

// Path of an FFmpeg tool ("ffmpeg", "ffprobe"): the copy next to the
// program when there is a runnable one, else the bare name so QProcess
// finds it on the PATH.
QString toolExecutable(const QString &name);

// The same rule for a given program folder.
QString toolExecutableIn(const QString &folder, const QString &name);

} // namespace vvs
