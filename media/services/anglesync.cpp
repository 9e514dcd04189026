/*
 * Finds how far two recordings of one sound are shifted against each other, first roughly and then
 * to one waveform value. Waveform files are reduced to envelopes of peaks, which must share one
 * step; these are normalised and correlated at every allowed lag, and the best lag becomes an
 * offset in ticks with a measure of trust. The refinement reads the waveform values around that
 * offset and tries the few lags near it. Throughout, a positive lag means the sound comes later in
 * the other recording, and lags with too little overlap score 0.
 */
#include "media/services/anglesync.h"

#include "media/services/crosscorrelation.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vvs {

namespace {

// Half a second of envelope at 50 values a second, but only an eighth of a second of waveform
// values at 200.
constexpr int MinOverlap = 25;
constexpr int MaxOverlapSeconds = 10;
constexpr qint64 ReadPiece = 1 << 16; // bytes read at a time
// Lags whose fast estimate is this close to the best are measured exactly,
// so that equal agreements go to the most negative lag as a direct sum would.
constexpr double TieTolerance = 1e-7;
// Flat envelopes tie at every lag, and each exact measurement walks the whole overlap, so their
// number is capped.
constexpr int MostTiesMeasured = 64;

// Calls `take` with the magnitude of `count` waveform values from value
// `first`, reading the file a piece at a time. False when it cannot be read.
template<typename Take>
bool readWaveMagnitudes(const QString &wavePath, qint64 first, qint64 count, Take take)
{
    if (wavePath.isEmpty() || first < 0 || count <= 0)
        return false;
    QFile file(wavePath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(2 * first))
        return false;
    QByteArray piece;
    while (count > 0) {
        // ReadPiece is even, so a full piece does not split a two-byte value.
        piece = file.read(std::min<qint64>(ReadPiece, 2 * count));
        // A file shorter than asked just ends the loop; the result is still true and the caller
        // keeps what it was given.
        if (piece.size() < 2)
            break;
        const auto *data = reinterpret_cast<const unsigned char *>(piece.constData());
        const qsizetype pairs = piece.size() / 2;
        // Low byte first. Widening to int before abs lets -32768 become 32768, which 16 signed
        // bits cannot hold.
        for (qsizetype i = 0; i < pairs; ++i)
            take(std::abs(int(std::int16_t(std::uint16_t(data[2 * i]) | std::uint16_t(data[2 * i + 1]) << 8))));
        count -= pairs;
        if (piece.size() % 2 != 0)
            break; // a file's odd last byte
    }
    return true;
}

// The correlation of a lag from its sum of products, or 0 below the overlap.
double correlationFromSum(double sum, qsizetype referenceLength, qsizetype otherLength, qsizetype lag,
                          int minimumOverlap)
{
    // The range of i for which both i and i + lag are valid: lengths 100 and 80 at lag 30 give 0
    // to 50, at lag -30 they give 30 to 100. Without any overlap the difference is zero or
    // negative and the lag scores 0.
    const qsizetype first = std::max<qsizetype>(0, -lag);
    const qsizetype last = std::min<qsizetype>(referenceLength, otherLength - lag);
    const qsizetype overlap = last - first;
    return overlap < std::max(MinOverlap, minimumOverlap) ? 0.0 : sum / double(overlap);
}

} // namespace

qint64 syncWaveValueCount(const QString &wavePath)
{
    return wavePath.isEmpty() ? 0 : QFile(wavePath).size() / 2;
}

int syncEnvelopeStep(qint64 waveValues)
{
    int step = SyncEnvelopeStep;
    // Two hours are 1,440,000 values: step 4 would give 360,000, over the limit of 262,144, so
    // step 8 is used and gives 180,000.
    while (waveValues / step > SyncEnvelopeMaxLength)
        step *= 2;
    return step;
}

SyncEnvelope loadSyncEnvelope(const QString &wavePath, int step)
{
    SyncEnvelope envelope;
    step = std::max(1, step);
    int inGroup = 0;
    int peak = 0;
    readWaveMagnitudes(wavePath, 0, qint64(SyncEnvelopeMaxLength) * step, [&](int magnitude) {
        peak = std::max(peak, magnitude);
        if (++inGroup == step) {
            envelope.append(float(peak));
            inGroup = 0;
            peak = 0;
        }
    });
    return envelope; // a last incomplete group is left out
}

SyncEnvelope loadSyncPeaks(const QString &wavePath, qint64 first, qint64 count)
{
    SyncEnvelope peaks;
    readWaveMagnitudes(wavePath, first, count, [&peaks](int magnitude) { peaks.append(float(magnitude)); });
    return peaks;
}

int minimumSyncOverlap(qsizetype referenceLength, qsizetype otherLength, double valuesPerSecond)
{
    const qsizetype half = std::min(referenceLength, otherLength) / 2;
    const auto tenSeconds = qsizetype(MaxOverlapSeconds * valuesPerSecond);
    // Recordings of 60 s and 12 s at 50 values a second: half the shorter is 300, ten seconds are
    // 500, so 300 are needed.
    return int(std::max<qsizetype>(MinOverlap, std::min(half, tenSeconds)));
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
    // Dividing by the deviation of a flat envelope would blow up rounding noise or divide by zero.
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

SyncEstimate estimateSyncOffset(SyncEnvelope reference, SyncEnvelope other, Tick maxOffset, int step)
{
    if (reference.isEmpty() || other.isEmpty())
        return {};
    normalizeEnvelope(reference);
    normalizeEnvelope(other);

    const double rate = double(SyncPeakRate) / std::max(1, step);
    const double seconds = double(std::llabs(maxOffset)) / TicksPerSecond;
    const qsizetype longest = std::max(reference.size(), other.size());
    // Limited while still a double, so that a huge maxOffset cannot overflow the int. With step 4
    // the rate is 50, and 30 s allow 1500 lags each way.
    const int maxLag = int(std::min<double>(std::trunc(seconds * rate), double(longest)));
    if (maxLag <= 0)
        return {};

    // Every lag at once; lags past either end do not overlap at all.
    const std::vector<double> sums = crossCorrelationSums(reference, other);
    const qsizetype nR = reference.size();
    const qsizetype nO = other.size();
    const int overlap = minimumSyncOverlap(nR, nO, rate);
    const auto fastCorrelation = [&](int lag) {
        if (lag <= -nR || lag >= nO)
            return 0.0;
        // The sums start at lag -(nR - 1), so with 100 reference values lag 0 is at index 99.
        return correlationFromSum(sums[std::size_t(lag + nR - 1)], nR, nO, lag, overlap);
    };

    double fastBest = -2.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        fastBest = std::max(fastBest, fastCorrelation(lag));
    int bestLag = 0;
    double best = -2.0;
    int measured = 0;
    // The second pass measures only the lags that tie with the fast best. The strict comparison
    // below keeps the first of equals, the most negative lag.
    for (int lag = -maxLag; lag <= maxLag && measured < MostTiesMeasured; ++lag) {
        if (fastCorrelation(lag) < fastBest - TieTolerance)
            continue;
        ++measured;
        const double value = envelopeCorrelation(reference, other, lag, overlap);
        if (value > best) {
            best = value;
            bestLag = lag;
        }
    }
    // Nothing agrees, as with flat or too short envelopes; the empty estimate is not reliable.
    if (best <= 0.0)
        return {};

    // Lags beside the peak score almost as high and would push the ratio towards 1, so the rival
    // is sought further off: more than 25 lags at rate 50.
    const int runnerUpDistance = std::max(1, int(rate / 2)); // half a second
    double second = 0.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        if (std::abs(lag - bestLag) > runnerUpDistance)
            second = std::max(second, fastCorrelation(lag));
    }

    SyncEstimate estimate;
    estimate.offset = std::llround(double(bestLag) / rate * TicksPerSecond);
    // Envelopes are normalised over their whole length, so the mean product over a louder part can
    // exceed 1.
    estimate.confidence = std::min(best, 1.0);
    // With no real rival the ratio is set to 99. A best of 0.6 against 0.3 gives 2 and is
    // reliable; against 0.45 it gives 1.33 and is not.
    estimate.peakRatio = second > 0.000001 ? best / second : 99.0;
    estimate.reliable = estimate.confidence >= 0.3 && estimate.peakRatio >= 1.5;
    return estimate;
}

Tick refineSyncOffset(SyncEnvelope referencePeaks, SyncEnvelope otherPeaks, Tick coarseOffset, int reach)
{
    normalizeEnvelope(referencePeaks);
    normalizeEnvelope(otherPeaks);
    const int overlap = minimumSyncOverlap(referencePeaks.size(), otherPeaks.size(), SyncPeakRate);
    const int coarseLag = int(std::llround(double(coarseOffset) / TicksPerSecond * SyncPeakRate));
    int bestLag = coarseLag;
    double best = 0.0;
    // A reach of 6 tries 13 lags. Only a positive correlation replaces the coarse lag.
    for (int lag = coarseLag - reach; lag <= coarseLag + reach; ++lag) {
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

Tick refineSyncOffset(const QString &referenceWave, const QString &otherWave, Tick coarseOffset, int step)
{
    // Where the two start to overlap at the coarse lag: the reference's
    // value `from` meets the other's value `from + lag`.
    const qint64 lag = std::llround(double(coarseOffset) / TicksPerSecond * SyncPeakRate);
    // At lag 400 the reference is read from 0 and the other from 400; at lag -400 it is the other
    // way round.
    const qint64 from = std::max<qint64>(0, -lag);
    const qint64 overlap =
        std::min(syncWaveValueCount(referenceWave) - from, syncWaveValueCount(otherWave) - from - lag);
    const qint64 count = std::min<qint64>(overlap, SyncRefineWindow);
    if (count < MinOverlap)
        return coarseOffset;
    // Both windows are already shifted by the lag, so the search is centred on 0 and finds only
    // the remainder. It is added to the lag's own time, not to coarseOffset, whose rounding to a
    // whole value is already in the windows.
    const Tick within = refineSyncOffset(loadSyncPeaks(referenceWave, from, count),
                                         loadSyncPeaks(otherWave, from + lag, count), 0, step * 3 / 2);
    return std::llround(double(lag) / SyncPeakRate * TicksPerSecond) + within;
}

Tick alignedClipStart(Tick refStart, Tick refSourceIn, Tick clipSourceIn, Tick offset)
{
    // Source time t of the reference shows at refStart + t - refSourceIn, and the same sound in
    // the clip at start + t + offset - clipSourceIn; equating them gives this. Starts of 10, 2 and
    // 5 with offset 4 give 9.
    return refStart - refSourceIn + clipSourceIn - offset;
}

} // namespace vvs
