// How long the render graph takes to build for long timelines with
// keyframes, how long the composed preview of such a timeline takes to plan
// its windows and start (against one whole build of the same timeline), and
// how probing many files at once compares with one by one.
// Run by hand: ./bench/bench_graphbuild [--benchmark_filter=...]
#include "document/project.h"
#include "media/preview/windowedpreview.h"
#include "media/render/rendergraph.h"
#include "media/services/mediaprobe.h"

#include "benchsupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace vvs;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int ProbeFiles = 64;

QTemporaryDir *workDir = nullptr;
QStringList oneByOneInputs; // two sets: a probe fills caches keyed by path
QStringList atOnceInputs;

// `count` two-second clips one after another, each moving, fading in its
// opacity and changing its volume by keyframes, across two tracks.
void fillKeyframedTimeline(Project &project, int count)
{
    project.width = 1920;
    project.height = 1080;
    project.frameRate = 30;
    MediaAsset asset;
    asset.path = QStringLiteral("/media/source.mp4");
    asset.displayName = QStringLiteral("source");
    asset.kind = MediaKind::Video;
    asset.duration = 60 * Second;
    asset.width = 1920;
    asset.height = 1080;
    asset.frameRate = 30;
    asset.hasAudio = true;
    project.addAsset(asset);
    const QUuid upper = project.addTrack(TrackKind::Video);
    const QUuid lower = project.tracks.first().id;
    for (int i = 0; i < count; ++i) {
        Clip *clip = project.findClip(project.addClip(i % 4 == 3 ? upper : lower, asset.id, i * 2 * Second));
        if (!clip)
            return;
        clip->sourceIn = (i % 20) * Second;
        clip->sourceOut = clip->sourceIn + 2 * Second;
        clip->transform.x.keyframes = {Keyframe{0, 0.0, Interpolation::Linear},
                                       Keyframe{Second, 80.0, Interpolation::EaseInOut},
                                       Keyframe{2 * Second, 0.0, Interpolation::Linear}};
        clip->transform.opacity.keyframes = {Keyframe{0, 0.0, Interpolation::Linear},
                                             Keyframe{Second / 2, 1.0, Interpolation::Linear}};
        clip->volume.keyframes = {Keyframe{0, 0.5, Interpolation::Linear}, Keyframe{Second, 1.0, Interpolation::Linear}};
    }
}

void BM_BuildGraph(benchmark::State &state)
{
    Project project;
    fillKeyframedTimeline(project, static_cast<int>(state.range(0)));
    qsizetype length = 0;
    for (auto _ : state) {
        RenderGraph graph;
        QString error;
        if (!buildRenderGraph(project, graph, &error, -1, false, false)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        length = graph.filterGraph.size();
        benchmark::DoNotOptimize(graph);
    }
    state.counters["graph_kB"] = double(length) / 1024.0;
}

// Planning the windows and starting the first runs of a composed preview
// (stopped at once): the time the window waits after asking to play.
void BM_StartWindowedPreview(benchmark::State &state)
{
    Project project;
    fillKeyframedTimeline(project, static_cast<int>(state.range(0)));
    const QString output = workDir->filePath(QStringLiteral("preview.mp4"));
    for (auto _ : state) {
        WindowedPreview preview;
        QString error;
        if (!preview.start(project, 360, output, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.PauseTiming();
        preview.cancel();
        state.ResumeTiming();
    }
}

// CPU seconds spent so far by the child processes that ended (ffprobe and
// ffmpeg): the work a probe costs, however it is spread over the cores.
double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_ProbeOneByOne(benchmark::State &state)
{
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        for (const QString &path : std::as_const(oneByOneInputs))
            benchmark::DoNotOptimize(MediaProbe::probeFile(path));
    }
    state.counters["files"] = ProbeFiles;
    state.counters["child_cpu_s"] = childCpuSeconds() - cpuBefore;
}

void BM_ProbeAtOnce(benchmark::State &state)
{
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        MediaProbe probe;
        QEventLoop loop;
        QObject::connect(&probe, &MediaProbe::batchFinished, &loop, &QEventLoop::quit);
        probe.probeFiles(atOnceInputs);
        loop.exec();
    }
    state.counters["files"] = ProbeFiles;
    state.counters["child_cpu_s"] = childCpuSeconds() - cpuBefore;
    state.counters["cores"] = QThread::idealThreadCount();
}

// Small files of their own each (a probe also makes the thumbnail and the
// waveform), so no probe finds another's results in the caches.
bool makeProbeInputs()
{
    const QString first = workDir->filePath(QStringLiteral("probe-source.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=1", "-f", "lavfi",
                  "-i", "sine=d=1", "-c:v", "libx264", "-c:a", "aac", first});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return false;
    for (int i = 0; i < 2 * ProbeFiles; ++i) {
        const QString copy = workDir->filePath(QStringLiteral("probe-%1.mp4").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::copy(first, copy))
            return false;
        (i < ProbeFiles ? oneByOneInputs : atOnceInputs) << copy;
    }
    return true;
}

} // namespace

BENCHMARK(BM_BuildGraph)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWindowedPreview)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbeOneByOne)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbeAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runBenchmarks(argc, argv, workDir, makeProbeInputs);
}
