#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// Whether a path may be handed to ffprobe and ffmpeg at all: only regular
// files are. A named pipe would block the reader until something writes
// to it, and a device never ends.
bool isProbeableFile(const QString &path);

// Takes the kind of a probed medium from its streams where they say more
// than its name: a "video" file without a picture stream is sound.
void classifyByStreams(MediaAsset &asset);

// Why a probed medium cannot enter the library, as the user reads it; empty
// when it can. Missing, unreadable and non-regular files, pictures that
// cannot be decoded, media without a length and files with neither a
// picture nor a sound stream are refused.
QString mediaRefusal(const MediaAsset &asset);

} // namespace vvs
