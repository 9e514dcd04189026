#include "media/services/anglesync.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vvs {

namespace {

constexpr int MinOverlap = 25;
constexpr int RunnerUpDistance = 25; // half a second

} // namespace

SyncEnvelope loadSyncEnvelope(const QString &wavePath)
{
    SyncEnvelope envelope;
    if (wavePath.isEmpty())
        return envelope;
    QFile file(wavePath);
    if (!file.open(QIODevice::ReadOnly))
        return envelope;
    const QByteArray bytes = file.readAll();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype samples = bytes.size() / 2;
    const auto sampleAt = [data](qsizetype i) {
        return int(std::int16_t(std::uint16_t(data[2 * i]) | std::uint16_t(data[2 * i + 1]) << 8));
    };
    for (qsizetype group = 0; group + 4 <= samples && envelope.size() < SyncEnvelopeMaxLength; group += 4) {
        int peak = 0;
        for (qsizetype i = group; i < group + 4; ++i)
            peak = std::max(peak, std::abs(sampleAt(i)));
        envelope.append(float(peak));
    }
    return envelope;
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

double envelopeCorrelation(const SyncEnvelope &reference, const SyncEnvelope &other, int lag)
{
    const qsizetype first = std::max<qsizetype>(0, -lag);
    const qsizetype last = std::min<qsizetype>(reference.size(), other.size() - lag);
    const qsizetype overlap = last - first;
    if (overlap < MinOverlap)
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

    int bestLag = 0;
    double best = -2.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        const double value = envelopeCorrelation(reference, other, lag);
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
            second = std::max(second, envelopeCorrelation(reference, other, lag));
    }

    SyncEstimate estimate;
    estimate.offset = std::llround(double(bestLag) / SyncEnvelopeRate * TicksPerSecond);
    estimate.confidence = std::min(best, 1.0);
    estimate.peakRatio = second > 0.000001 ? best / second : 99.0;
    estimate.reliable = estimate.confidence >= 0.3 && estimate.peakRatio >= 1.5;
    return estimate;
}

Tick alignedClipStart(Tick refStart, Tick refSourceIn, Tick clipSourceIn, Tick offset)
{
    return refStart - refSourceIn + clipSourceIn - offset;
}

} // namespace vvs
