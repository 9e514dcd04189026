/*
 * Measures how a project with thousands of clips copes with adding, finding, querying and removing
 * them. One filling routine makes the same layout for every case. The lookups and queries share a
 * single project built on first use and must leave it unchanged, while adding and removing build
 * their own in each iteration.
 */
#include "document/project.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace vvs;

namespace {

// 5000 clips over 4 tracks is 1250 per track; at 2 s each they span 2500 s, so the times queried
// below fall inside the timeline.
constexpr int ClipCount = 5000;
constexpr int TrackCount = 4;
constexpr Tick ClipLength = 2 * TicksPerSecond;

// The ids are in the order of adding, so the clip at index i lies on track i % TrackCount.
struct BigProject
{
    Project project;
    QList<QUuid> clipIds;
};

// 5,000 two-second clips spread round-robin over four tracks, every fifth
// one a speed ramp so the queries pay for the logarithm too.
void fill(BigProject &big)
{
    Project &p = big.project;
    // Tops up whatever tracks a new Project has; an odd count so far adds an audio track, an even
    // one a video track.
    while (p.tracks.size() < TrackCount)
        p.addTrack(p.tracks.size() % 2 ? TrackKind::Audio : TrackKind::Video);
    MediaAsset video;
    video.path = QStringLiteral("/bench/video.mp4");
    video.kind = MediaKind::Video;
    video.duration = ClipLength;
    p.addAsset(video);
    MediaAsset audio;
    audio.path = QStringLiteral("/bench/audio.wav");
    audio.kind = MediaKind::Audio;
    audio.duration = ClipLength;
    p.addAsset(audio);

    big.clipIds.reserve(ClipCount);
    for (int i = 0; i < ClipCount; ++i) {
        const Track &track = p.tracks.at(i % TrackCount);
        const QUuid assetId = track.kind == TrackKind::Audio ? audio.id : video.id;
        // Integer division gives the four clips of a round the same start: i = 4 to 7 all start at
        // 2 s, and i = 4999 at 1249 * 2 = 2498 s.
        const QUuid id = p.addClip(track.id, assetId, Tick(i / TrackCount) * ClipLength);
        // As 5 and 4 share no factor, the ramps reach every track: i = 0, 5, 10, 15 land on tracks
        // 0, 1, 2, 3.
        if (i % 5 == 0)
            p.findClip(id)->speedEnd = 2.0;
        big.clipIds.append(id);
    }
}

// Callers fetch it before their timed loop, which keeps the filling out of their figures.
BigProject &bigProject()
{
    static const std::unique_ptr<BigProject> big = [] {
        auto made = std::make_unique<BigProject>();
        fill(*made);
        return made;
    }();
    return *big;
}

void BM_AddClips(benchmark::State &state)
{
    for (auto _ : state) {
        BigProject big;
        fill(big);
        benchmark::DoNotOptimize(big.project.tracks.constData());
    }
    state.SetItemsProcessed(state.iterations() * ClipCount);
}
BENCHMARK(BM_AddClips)->Unit(benchmark::kMillisecond);

void BM_FindClip(benchmark::State &state)
{
    BigProject &big = bigProject();
    const Project &p = big.project;
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.findClip(big.clipIds.at(i)));
        // 997 shares no factor with 5000, so the walk jumps about yet visits every clip before
        // repeating: 0, 997, ... 4985, then 982.
        i = (i + 997) % big.clipIds.size();
    }
}
BENCHMARK(BM_FindClip);

void BM_FindMissingClip(benchmark::State &state)
{
    const Project &p = bigProject().project;
    const QUuid missing = QUuid::createUuid();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.findClip(missing));
}
BENCHMARK(BM_FindMissingClip)->Unit(benchmark::kMicrosecond);

void BM_ClipsInRange(benchmark::State &state)
{
    const Project &p = bigProject().project;
    // The 60 s window spans 30 two-second slots on each track.
    for (auto _ : state)
        benchmark::DoNotOptimize(p.clipsInRange(600 * TicksPerSecond, 660 * TicksPerSecond));
}
BENCHMARK(BM_ClipsInRange)->Unit(benchmark::kMicrosecond);

void BM_VideoClipsAt(benchmark::State &state)
{
    const Project &p = bigProject().project;
    // 1234 s is where slot 617 starts; the extra 500 ticks move the query off the cut.
    for (auto _ : state)
        benchmark::DoNotOptimize(p.videoClipsAt(1234 * TicksPerSecond + 500));
}
BENCHMARK(BM_VideoClipsAt)->Unit(benchmark::kMicrosecond);

void BM_Duration(benchmark::State &state)
{
    const Project &p = bigProject().project;
    for (auto _ : state)
        benchmark::DoNotOptimize(p.duration());
}
BENCHMARK(BM_Duration)->Unit(benchmark::kMicrosecond);

// Removing a tenth of the clips in one call.
void BM_RemoveClips(benchmark::State &state)
{
    for (auto _ : state) {
        // Removal uses up the project, so each iteration fills a new one with the clock stopped.
        state.PauseTiming();
        BigProject big;
        fill(big);
        QList<QUuid> doomed;
        for (qsizetype i = 0; i < big.clipIds.size(); i += 10)
            doomed.append(big.clipIds.at(i));
        state.ResumeTiming();
        benchmark::DoNotOptimize(big.project.removeClips(doomed));
    }
}
BENCHMARK(BM_RemoveClips)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
