#pragma once

#include <QString>
#include <QStringList>

namespace vvs {

// Sound sources a screen recording can take its sound from.

// PulseAudio source names from `ffmpeg -sources pulse`, in order, each once.
// Monitors of outputs are sources too: they record what the computer plays.
QStringList parsePulseSources(const QString &output);

// Device names from a DirectShow device listing ("name" (audio)), each once.
QStringList parseDshowAudioDevices(const QString &output);

// Asks ffmpeg for the PulseAudio sources; blocks up to 3 s for the start and
// 8 s for the end. Empty when ffmpeg does not start or no sound server runs.
QStringList listPulseSources();

} // namespace vvs
