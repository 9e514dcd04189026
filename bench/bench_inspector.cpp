// The clip inspector's two costs the user feels: showing a clip (setClip:
// filling about 80 controls and building the effect rows) for a clip with 20
// effects, and one control change (one write-back with its undo step) in a
// project of 1,000 clips. Both must stay well inside one 60 Hz frame.

#include "document/effectfactories.h"
#include "document/project.h"
#include "views/inspector/inspectorwidget.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vvs;
using namespace Qt::StringLiterals;

namespace {

// A clip with every kind of effect row: parameters, curves, wheels.
QList<Effect> twentyEffects()
{
    QList<Effect> effects;
    for (int i = 0; i < 5; ++i) {
        effects << makeBasicColorEffect(0.1, 1.1, 1.2) << makeGammaEffect(1.2)
                << makeRgbCurveEffect({{0, 0}, {0.4, 0.5}, {1, 1}}, {{0, 0}, {1, 1}}, {{0, 0.1}, {1, 0.9}})
                << makeThreeWayColorEffect(0.05, 0, -0.04, 0.06, 0.01, -0.06, 0.04, 0.01, -0.05);
    }
    return effects;
}

struct Session
{
    Project project;
    QUndoStack undoStack;
    std::unique_ptr<InspectorWidget> panel;
    QUuid shown;

    explicit Session(int clipCount)
    {
        project.clear();
        MediaAsset asset;
        asset.path = u"/nonexistent/bench/source.mp4"_s;
        asset.kind = MediaKind::Video;
        asset.duration = 60 * TicksPerSecond;
        project.addAsset(asset);
        for (int i = 0; i < clipCount; ++i) {
            Clip clip;
            clip.assetId = asset.id;
            clip.name = u"source.mp4"_s;
            clip.timelineStart = Tick(i / 2) * 5 * TicksPerSecond;
            clip.effects = {makeBasicColorEffect(0.1, 1.1, 1.2)};
            project.tracks[i % 2].clips.append(clip);
        }
        project.tracks[0].clips[0].effects = twentyEffects();
        shown = project.tracks[0].clips[0].id;
        panel = std::make_unique<InspectorWidget>(&project, &undoStack);
    }
};

void BM_SetClipWithTwentyEffects(benchmark::State &state)
{
    Session session(2);
    for (auto _ : state) {
        session.panel->setClip(session.shown);
        // What the event loop does next: layout and polish requests of the
        // new rows, deleting the replaced ones.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void BM_ApplyOneChange(benchmark::State &state)
{
    Session session(int(state.range(0)));
    session.panel->setClip(session.shown);
    auto *volume = session.panel->findChild<QDoubleSpinBox *>(u"volume"_s);
    int step = 0;
    for (auto _ : state) {
        volume->setValue(0.5 + 0.01 * (++step % 50)); // one write-back and its undo step
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace

BENCHMARK(BM_SetClipWithTwentyEffects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyOneChange)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
