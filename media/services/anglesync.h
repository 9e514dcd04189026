#pragma once

#include "document/model.h"

#include <QList>
#include <QString>

namespace vvs {

// Lining up recordings of one scene by their sound: a coarse loudness
// envelope (50 values a second) from an asset's waveform cache file, the lag
// at which two envelopes agree best, and that lag refined on the waveform
// values themselves (200 a second).
//
// Recordings are read whole, so an angle can be found anywhere the two
// overlap. An envelope holds at most SyncEnvelopeMaxLength values: past
// about 87 minutes every envelope of one search takes the peak of twice as
// many waveform values (a "step" of 8, 16, ...), which keeps memory and
// the search bounded and only coarsens the first estimate.

using SyncEnvelope = QList<float>;

constexpr int SyncEnvelopeRate = 50;             // values per second at the finest step
constexpr int SyncEnvelopeMaxLength = 1 << 18;   // values of one envelope at most
constexpr int SyncPeakRate = 200;                // waveform values per second
constexpr int SyncEnvelopeStep = SyncPeakRate / SyncEnvelopeRate; // waveform values per envelope value
constexpr int SyncRefineWindow = 10 * 60 * SyncPeakRate; // waveform values compared when refining

struct SyncEstimate
{
    // A sound at time t of the reference is at t + offset in the other recording.
    Tick offset = 0;
    double confidence = 0.0; // best correlation, at most 1
    double peakRatio = 0.0;  // best over the best more than half a second away
    bool reliable = false;
};

// How many waveform values a waveform cache file holds (0 when unreadable).
qint64 syncWaveValueCount(const QString &wavePath);

// The envelope step that keeps a recording of `waveValues` waveform values
// within SyncEnvelopeMaxLength: SyncEnvelopeStep, doubled as often as needed.
int syncEnvelopeStep(qint64 waveValues);

// The peak of every `step` waveform values (200 a second, signed 16-bit
// little-endian), read in pieces; empty when the file cannot be read or is
// too short. At most SyncEnvelopeMaxLength values.
SyncEnvelope loadSyncEnvelope(const QString &wavePath, int step = SyncEnvelopeStep);

// The waveform values as they are, `count` of them from value `first`.
SyncEnvelope loadSyncPeaks(const QString &wavePath, qint64 first = 0, qint64 count = SyncRefineWindow);

// To zero mean and unit deviation; a flat envelope becomes all zeros.
void normalizeEnvelope(SyncEnvelope &envelope);

// The least overlap at which a lag counts, in values at the given rate: half
// the shorter recording, or 10 s when that is less, and never under 25
// values. A short overlap can agree by chance better than the true lag.
int minimumSyncOverlap(qsizetype referenceLength, qsizetype otherLength, double valuesPerSecond);

// Mean product of reference[i] and other[i + lag] over their overlap; 0 when
// they overlap by fewer than minimumOverlap values.
double envelopeCorrelation(const SyncEnvelope &reference, const SyncEnvelope &other, int lag,
                           int minimumOverlap = 25);

// Searches every lag up to maxOffset either way, counting only lags with the
// minimum overlap. The envelopes were made with the given step.
SyncEstimate estimateSyncOffset(SyncEnvelope reference, SyncEnvelope other, Tick maxOffset,
                                int step = SyncEnvelopeStep);

// The offset to the nearest waveform value (5 ms): the lag within `reach`
// waveform values of a coarse offset at which the two recordings' waveform
// values agree best. The coarse offset when none counts.
Tick refineSyncOffset(SyncEnvelope referencePeaks, SyncEnvelope otherPeaks, Tick coarseOffset,
                      int reach = SyncEnvelopeStep * 3 / 2);

// The same on two waveform cache files, comparing at most SyncRefineWindow
// values from where they start to overlap at the coarse offset, whose
// envelopes were made with `step`.
Tick refineSyncOffset(const QString &referenceWave, const QString &otherWave, Tick coarseOffset,
                      int step = SyncEnvelopeStep);

// Timeline start that lines a clip up with the reference clip; negative
// when the clip's recording started before the reference's.
Tick alignedClipStart(Tick refStart, Tick refSourceIn, Tick clipSourceIn, Tick offset);

} // namespace vvs
