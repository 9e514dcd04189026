#pragma once

#include <QString>
#include <QObject>
#include <QStringList>

#include <functional>

namespace vvs {

// Sound sources a screen recording can take its sound from.

// PulseAudio source names from `ffmpeg -sources pulse`, in order, each once.
// Monitors of outputs are sources too: they record what the computer plays.
QStringList parsePulseSources(const QString &output);

// Device names from a DirectShow device listing ("name" (audio)), each once.
QStringList parseDshowAudioDevices(const QString &output);

// Asks ffmpeg for the PulseAudio sources without waiting for it: `done`
// receives them later, in `context`'s thread (not when context is gone
// first); empty when ffmpeg does not start, no sound server runs or none
// answers within 8 s.
void listPulseSources(QObject *context, std::function<void(const QStringList &)> done);

} // namespace vvs
