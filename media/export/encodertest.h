#pragma once

#include <QHash>
#include <QString>

namespace vvs {

// Results of the encoder test by encoder name, kept for the rest of the run:
// an encoder that failed once is not tried again until the next start.
QHash<QString, bool> &encoderProbeCache();

// Whether this machine can encode with the named FFmpeg encoder: a short
// black clip is encoded and discarded, blocking for up to 15 s the first time
// a name is asked for. The empty name (the CPU) is always usable.
bool isEncoderUsable(const QString &encoderName);

} // namespace vvs
