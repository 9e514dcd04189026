#pragma once

#include "document/model.h"

#include <QList>
#include <QString>

namespace vvs {

// Lining up recordings of one scene by their sound: a coarse loudness
// envelope (50 values a second) from an asset's waveform cache file, the lag
// at which two envelopes agree best, and that lag refined on the waveform
// values themselves (200 a second).

using SyncEnvelope = QList<float>;

constexpr int SyncEnvelopeRate = 50;        // values per second
constexpr int SyncEnvelopeMaxLength = 6000; // the first 120 s
constexpr int SyncPeakRate = 200;           // waveform values per second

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

// The waveform values as they are, 200 a second, over the same first 120 s.
SyncEnvelope loadSyncPeaks(const QString &wavePath);

// To zero mean and unit deviation; a flat envelope becomes all zeros.
void normalizeEnvelope(SyncEnvelope &envelope);

// The least overlap at which a lag counts, in values at the given rate: half
// the shorter recording, or 10 s when that is less, and never under 25
// values. A short overlap can agree by chance better than the true lag.
int minimumSyncOverlap(qsizetype referenceLength, qsizetype otherLength, int valuesPerSecond);

// Mean product of reference[i] and other[i + lag] over their overlap; 0 when
// they overlap by fewer than minimumOverlap values.
double envelopeCorrelation(const SyncEnvelope &reference, const SyncEnvelope &other, int lag,
                           int minimumOverlap = 25);

// Searches every lag up to maxOffset either way, counting only lags with the
// minimum overlap.
SyncEstimate estimateSyncOffset(SyncEnvelope reference, SyncEnvelope other, Tick maxOffset);

// The offset to the nearest waveform value (5 ms): the lag within one and a
// half envelope steps of a coarse offset at which the two recordings'
// waveform values agree best. The coarse offset when none counts.
Tick refineSyncOffset(SyncEnvelope referencePeaks, SyncEnvelope otherPeaks, Tick coarseOffset);

// Timeline start that lines a clip up with the reference clip; may be
// negative (the caller clamps it).
Tick alignedClipStart(Tick refStart, Tick refSourceIn, Tick clipSourceIn, Tick offset);

} // namespace vvs
