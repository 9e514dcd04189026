// Cost of whole-project snapshot undo and of the project file for 100, 1,000,
// 10,000 and 20,000 clips: one edit step (scope open, a one-clip edit, scope
// close), one undo, save and load, plus the memory a stored step holds and
// that of a history of 100 steps.

#include "benchmain.h"
#include "document/project.h"
#include "document/snapshotundo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <functional>
#include <memory>

using namespace vvs;
using namespace Qt::StringLiterals;

namespace {

// Clips as an edited project holds them: on four tracks, each with a name,
// an effect with three parameters and a keyed volume.
std::unique_ptr<Project> projectWithClips(int clipCount)
{
    auto project = std::make_unique<Project>();
    project->addTrack(TrackKind::Video);
    project->addTrack(TrackKind::Audio);
    MediaAsset asset;
    asset.path = u"/nonexistent/bench/source.mp4"_s;
    asset.kind = MediaKind::Video;
    asset.duration = 60 * TicksPerSecond;
    project->addAsset(asset);

    Effect effect;
    effect.type = u"color.basic"_s;
    effect.name = u"Colour"_s;
    effect.parameters = {{u"brightness"_s, 0.1}, {u"contrast"_s, 1.1}, {u"saturation"_s, 1.2}};
    for (int i = 0; i < clipCount; ++i) {
        Clip clip;
        clip.assetId = asset.id;
        clip.name = u"source.mp4"_s;
        clip.timelineStart = Tick(i / 4) * 5 * TicksPerSecond;
        clip.effects = {effect};
        clip.volume.keyframes = {{0, 1.0, Interpolation::Linear}, {TicksPerSecond, 0.5, Interpolation::EaseOut}};
        project->tracks[i % 4].clips.append(clip);
    }
    project->markModified();
    return project;
}

// Heap in use, big blocks included: glibc serves those (a whole snapshot of a
// big project) by mmap, which mallinfo2's uordblks leaves out.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

void setClipCounts(benchmark::internal::Benchmark *bench)
{
    bench->Arg(100)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
}

void editOneClip(Project &project, int step)
{
    Clip &clip = project.tracks[0].clips[step % project.tracks[0].clips.size()];
    clip.timelineStart += 1000;
    project.markModified();
}

void BM_EditStep(benchmark::State &state)
{
    const auto project = projectWithClips(int(state.range(0)));
    QUndoStack stack;
    int step = 0;
    for (auto _ : state) {
        {
            ProjectEditScope scope(project.get(), &stack, u"Move clip"_s);
            editOneClip(*project, step++);
        }
        if (stack.count() >= 16) {
            state.PauseTiming();
            stack.clear();
            state.ResumeTiming();
        }
    }
    state.counters["snapshot_bytes"] = double(projectSnapshot(*project).size());
}

// The snapshot alone, and the same text through a QJsonDocument, for
// comparison.
void BM_Snapshot(benchmark::State &state)
{
    const auto project = projectWithClips(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(projectSnapshot(*project));
}

void BM_SnapshotThroughQJsonDocument(benchmark::State &state)
{
    const auto project = projectWithClips(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(project->toJson()).toJson(QJsonDocument::Compact));
}

// Each iteration is one restore: undo and redo alternate.
void BM_Undo(benchmark::State &state)
{
    const auto project = projectWithClips(int(state.range(0)));
    QUndoStack stack;
    {
        ProjectEditScope scope(project.get(), &stack, u"Move clip"_s);
        editOneClip(*project, 0);
    }
    for (auto _ : state) {
        if (stack.canUndo())
            stack.undo();
        else
            stack.redo();
    }
}

void BM_Save(benchmark::State &state)
{
    const auto project = projectWithClips(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bench.vvp"_s);
    for (auto _ : state) {
        if (!project->save(path))
            state.SkipWithError("save failed");
    }
}

void BM_Load(benchmark::State &state)
{
    const auto project = projectWithClips(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bench.vvp"_s);
    if (!project->save(path)) {
        state.SkipWithError("save failed");
        return;
    }
    Project loaded;
    for (auto _ : state) {
        if (!loaded.load(path))
            state.SkipWithError("load failed");
    }
}

// Heap held by the undo history per step, against the snapshot's size.
void BM_MemoryPerStep(benchmark::State &state)
{
    constexpr int steps = 32;
    const auto project = projectWithClips(int(state.range(0)));
    const double snapshotBytes = double(projectSnapshot(*project).size());
    double bytesPerStep = 0;
    for (auto _ : state) {
        QUndoStack stack;
        {
            ProjectEditScope warmUp(project.get(), &stack, u"Move clip"_s);
        }
        const double before = heapInUse();
        for (int i = 0; i < steps; ++i) {
            ProjectEditScope scope(project.get(), &stack, u"Move clip"_s);
            editOneClip(*project, i);
        }
        bytesPerStep = (heapInUse() - before) / steps;
    }
    state.counters["snapshot_bytes"] = snapshotBytes;
    state.counters["bytes_per_step"] = bytesPerStep;
    state.counters["step_per_snapshot"] = bytesPerStep / snapshotBytes;
}

// A history of 100 one-clip steps: the heap it holds (what clearing it gives
// back), and the slowest of ten undos and ten redos.
void BM_HundredSteps(benchmark::State &state)
{
    constexpr int steps = 100;
    constexpr int timedUndos = 10;
    const auto project = projectWithClips(int(state.range(0)));
    double historyBytes = 0;
    double slowestUndoMs = 0;
    for (auto _ : state) {
        QUndoStack stack;
        for (int i = 0; i < steps; ++i) {
            ProjectEditScope scope(project.get(), &stack, u"Move clip"_s);
            editOneClip(*project, i);
        }
        const auto timed = [&slowestUndoMs](const std::function<void()> &action) {
            QElapsedTimer timer;
            timer.start();
            action();
            slowestUndoMs = std::max(slowestUndoMs, double(timer.nsecsElapsed()) / 1e6);
        };
        for (int i = 0; i < timedUndos; ++i)
            timed([&stack] { stack.undo(); });
        for (int i = 0; i < timedUndos; ++i)
            timed([&stack] { stack.redo(); });
        malloc_trim(0);
        const double withHistory = heapInUse();
        stack.clear();
        malloc_trim(0);
        historyBytes = withHistory - heapInUse();
    }
    state.counters["history_bytes"] = historyBytes;
    state.counters["slowest_undo_ms"] = slowestUndoMs;
}

} // namespace

BENCHMARK(BM_HundredSteps)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EditStep)->Apply(setClipCounts);
BENCHMARK(BM_Snapshot)->Apply(setClipCounts);
BENCHMARK(BM_SnapshotThroughQJsonDocument)->Apply(setClipCounts);
BENCHMARK(BM_Undo)->Apply(setClipCounts);
BENCHMARK(BM_Save)->Apply(setClipCounts);
BENCHMARK(BM_Load)->Apply(setClipCounts);
BENCHMARK(BM_MemoryPerStep)->Apply(setClipCounts)->Iterations(1);

int main(int argc, char **argv)
{
    return benchmedia::runInCoreApplication(argc, argv);
}
