#pragma once

#include "media/export/exportsettings.h"

#include <QString>
#include <QStringList>

namespace vvs {

// Every output-side argument of an export: codec and rate control, pixel
// format, sound (when withAudio) and container flags. Out-of-range values are
// clamped here; refusing them is the export run's job.
QStringList videoEncoderArgs(const ExportSettings &settings, bool withAudio);

// The sound inside a video file of that container (none for GIF and PNG).
QStringList audioArgsForContainer(ExportContainer container, int audioBitrateKbps);

// The sound of an audio-only file.
QStringList audioCodecArgs(AudioExportKind kind);

// "<kbit/s>k": the request clamped to 32..512 when above 0, else the default.
QString audioBitrateArgument(int requestedKbps, int defaultKbps);

} // namespace vvs
