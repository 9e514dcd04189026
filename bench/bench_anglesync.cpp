// The search for the offset between two recordings by their loudness
// envelopes, as angle sync runs it on the GUI thread: the whole-recording
// search through the fast Fourier transform, against the direct sum over
// every lag that it replaces (only at lengths the direct sum can finish).

#include "media/services/anglesync.h"

#include <benchmark/benchmark.h>

namespace {

// Loudness that wanders without repeating, `seconds` long at the step's rate.
vvs::SyncEnvelope envelope(qint64 seconds, int step, unsigned seed)
{
    vvs::SyncEnvelope values;
    unsigned state = seed;
    const qint64 count = seconds * vvs::SyncPeakRate / step;
    for (qint64 i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        values.append(float(state >> 17));
    }
    return values;
}

// Two recordings of `seconds` each, the second a copy of the first started
// a quarter of the way in.
void BM_SyncSearch(benchmark::State &state)
{
    const qint64 seconds = state.range(0);
    const int step = vvs::syncEnvelopeStep(seconds * vvs::SyncPeakRate);
    const vvs::SyncEnvelope reference = envelope(seconds, step, 7);
    const vvs::SyncEnvelope other = reference.mid(reference.size() / 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(vvs::estimateSyncOffset(reference, other, seconds * vvs::TicksPerSecond, step));
    state.counters["values"] = double(reference.size());
}
BENCHMARK(BM_SyncSearch)->Arg(120)->Arg(600)->Arg(3600)->Arg(3 * 3600)->Unit(benchmark::kMillisecond);

void BM_SyncSearchDirect(benchmark::State &state)
{
    const qint64 seconds = state.range(0);
    vvs::SyncEnvelope reference = envelope(seconds, vvs::SyncEnvelopeStep, 7);
    vvs::SyncEnvelope other = reference.mid(reference.size() / 4);
    vvs::normalizeEnvelope(reference);
    vvs::normalizeEnvelope(other);
    const int maxLag = int(reference.size());
    for (auto _ : state) {
        double best = -2.0;
        for (int lag = -maxLag; lag <= maxLag; ++lag)
            best = std::max(best, vvs::envelopeCorrelation(reference, other, lag));
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_SyncSearchDirect)->Arg(120)->Arg(600)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
