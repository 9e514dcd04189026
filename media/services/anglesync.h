#pragma once

#include "document/model.h"

#include <QList>
#include <QString>

namespace vvs {

// Lining up recordings of one scene by their sound: a coarse loudness
// envelope (50 values a second) from an asset's waveform cache file, and the
// lag at which two envelopes agree best.

using SyncEnvelope = QList<float>;

constexpr int SyncEnvelopeRate = 50;        // values per second
constexpr int SyncEnvelopeMaxLength = 6000; // the first 120 s

struct SyncEstimate
{
    // A sound at time t of the reference is at t + offset in the other recording.
    Tick offset = 0;
    double confidence = 0.0; // best correlation, at most 1
    double peakRatio = 0.0;  // best over the best more than half a second away
    bool reliable = false;
};

// The peak of every four waveform samples (200 a second, signed 16-bit
// little-endian); empty when the file cannot be read or is too short.
SyncEnvelope loadSyncEnvelope(const QString &wavePath);

// To zero mean and unit deviation; a flat envelope becomes all zeros.
void normalizeEnvelope(SyncEnvelope &envelope);

// Mean product of reference[i] and other[i + lag] over their overlap; 0 when
// they overlap by fewer than 25 values.
double envelopeCorrelation(const SyncEnvelope &reference, const SyncEnvelope &other, int lag);

// Searches every lag up to maxOffset either way.
SyncEstimate estimateSyncOffset(SyncEnvelope reference, SyncEnvelope other, Tick maxOffset);

// Timeline start that lines a clip up with the reference clip; may be
// negative (the caller clamps it).
Tick alignedClipStart(Tick refStart, Tick refSourceIn, Tick clipSourceIn, Tick offset);

} // namespace vvs
