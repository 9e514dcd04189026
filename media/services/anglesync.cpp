#include "media/services/anglesync.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vvs {

namespace {

constexpr int MinOverlap = 25;
constexpr int RunnerUpDistance = 25; // half a second
constexpr int MaxOverlapSeconds = 10;
constexpr int PeaksPerEnvelopeValue = SyncPeakRate / SyncEnvelopeRate;
constexpr int RefineReach = PeaksPerEnvelopeValue * 3 / 2;

// The magnitudes of the waveform file's first `limit` values.
QList<int> waveMagnitudes(const QString &wavePath, qsizetype limit)
{
    QList<int> magnitudes;
    if (wavePath.isEmpty())
        return magnitudes;
    QFile file(wavePath);
    if (!file.open(QIODevice::ReadOnly))
        return magnitudes;
    const QByteArray bytes = file.read(2 * limit);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    magnitudes.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        magnitudes.append(std::abs(int(std::int16_t(std::uint16_t(data[i]) | std::uint16_t(data[i + 1]) << 8))));
    return magnitudes;
}

} // namespace

SyncEnvelope loadSyncEnvelope(const QString &wavePath)
{
    const QList<int> magnitudes =
        waveMagnitudes(wavePath, qsizetype(SyncEnvelopeMaxLength) * PeaksPerEnvelopeValue);
    SyncEnvelope envelope;
    for (qsizetype group = 0; group + PeaksPerEnvelopeValue <= magnitudes.size(); group += PeaksPerEnvelopeValue)
        envelope.append(float(*std::max_element(magnitudes.begin() + group,
                                                magnitudes.begin() + group + PeaksPerEnvelopeValue)));
    return envelope;
}

SyncEnvelope loadSyncPeaks(const QString &wavePath)
{
    SyncEnvelope peaks;
    for (const int magnitude : waveMagnitudes(wavePath, qsizetype(SyncEnvelopeMaxLength) * PeaksPerEnvelopeValue))
        peaks.append(float(magnitude));
    return peaks;
}

int minimumSyncOverlap(qsizetype referenceLength, qsizetype otherLength, int valuesPerSecond)
{
    const qsizetype half = std::min(referenceLength, otherLength) / 2;
    return int(std::max<qsizetype>(MinOverlap, std::min<qsizetype>(half, qsizetype(MaxOverlapSeconds) * valuesPerSecond)));
}

void normalizeEnvelope(SyncEnvelope &envelope)
{
    if (envelope.isEmpty())
        return;
    const double count = double(envelope.size());
    double sum = 0.0;
    for (float value : std::as_const(envelope))
        sum += value;
    const float mean = float(sum / count);
    double squares = 0.0;
    for (float &value : envelope) {
        value -= mean;
        squares += double(value) * double(value);
    }
    const double deviation = std::sqrt(squares / count);
    for (float &value : envelope)
        value = deviation < 1e-9 ? 0.0f : float(double(value) / deviation);
}

double envelopeCorrelation(const SyncEnvelope &reference, const SyncEnvelope &other, int lag, int minimumOverlap)
{
    const qsizetype first = std::max<qsizetype>(0, -lag);
    const qsizetype last = std::min<qsizetype>(reference.size(), other.size() - lag);
    const qsizetype overlap = last - first;
    if (overlap < std::max(MinOverlap, minimumOverlap))
        return 0.0;
    double sum = 0.0;
    for (qsizetype i = first; i < last; ++i)
        sum += double(reference.at(i)) * double(other.at(i + lag));
    return sum / double(overlap);
}

SyncEstimate estimateSyncOffset(SyncEnvelope reference, SyncEnvelope other, Tick maxOffset)
{
    if (reference.isEmpty() || other.isEmpty())
        return {};
    normalizeEnvelope(reference);
    normalizeEnvelope(other);

    const double seconds = double(std::llabs(maxOffset)) / TicksPerSecond;
    const qsizetype longest = std::max(reference.size(), other.size());
    const int maxLag = int(std::min<double>(std::trunc(seconds * SyncEnvelopeRate), double(longest)));
    if (maxLag <= 0)
        return {};

    const int overlap = minimumSyncOverlap(reference.size(), other.size(), SyncEnvelopeRate);
    int bestLag = 0;
    double best = -2.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        const double value = envelopeCorrelation(reference, other, lag, overlap);
        if (value > best) {
            best = value;
            bestLag = lag;
        }
    }
    if (best <= 0.0)
        return {};

    double second = 0.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        if (std::abs(lag - bestLag) > RunnerUpDistance)
            second = std::max(second, envelopeCorrelation(reference, other, lag, overlap));
    }

    SyncEstimate estimate;
    estimate.offset = std::llround(double(bestLag) / SyncEnvelopeRate * TicksPerSecond);
    estimate.confidence = std::min(best, 1.0);
    estimate.peakRatio = second > 0.000001 ? best / second : 99.0;
    estimate.reliable = estimate.confidence >= 0.3 && estimate.peakRatio >= 1.5;
    return estimate;
}

Tick refineSyncOffset(SyncEnvelope referencePeaks, SyncEnvelope otherPeaks, Tick coarseOffset)
{
    normalizeEnvelope(referencePeaks);
    normalizeEnvelope(otherPeaks);
    const int overlap = minimumSyncOverlap(referencePeaks.size(), otherPeaks.size(), SyncPeakRate);
    const int coarseLag = int(std::llround(double(coarseOffset) / TicksPerSecond * SyncPeakRate));
    int bestLag = coarseLag;
    double best = 0.0;
    for (int lag = coarseLag - RefineReach; lag <= coarseLag + RefineReach; ++lag) {
        const double value = envelopeCorrelation(referencePeaks, otherPeaks, lag, overlap);
        if (value > best) {
            best = value;
            bestLag = lag;
        }
    }
    if (best <= 0.0)
        return coarseOffset;
    return std::llround(double(bestLag) / SyncPeakRate * TicksPerSecond);
}

Tick alignedClipStart(Tick refStart, Tick refSourceIn, Tick clipSourceIn, Tick offset)
{
    return refStart - refSourceIn + clipSourceIn - offset;
}

} // namespace vvs
