#include "media/export/windowedsound.h"

#include "document/project.h"
#include "media/export/encoderargs.h"
#include "media/export/exportsettings.h"
#include "media/export/exportwindows.h"
#include "media/export/playbackencoding.h"
#include "media/render/clipspans.h"
#include "media/render/rendergraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vvs {

namespace {

// The sample a cut of the finished sound falls on, rounded as atrim rounds
// a time.
qint64 cutSample(Tick t, qint64 rate)
{
    return static_cast<qint64>(std::llround(static_cast<long double>(t) * rate / TicksPerSecond));
}

} // namespace

std::vector<ExportRun> windowedSoundRuns(const Project &project, const ExportSettings &settings,
                                         const WindowedSoundPlan &plan)
{
    const qint64 rate = project.audioSampleRate > 0 ? project.audioSampleRate : 48000;
    // Clips a little past either end are kept too: a clip's sound starts on
    // a whole millisecond, which may fall on the near side of a piece's cut.
    const Tick margin = 2000;
    const Tick timelineDuration = project.duration();
    const ClipSpans spans(project);
    const auto clips = [&](const ExportWindow &window) {
        return TimelineWindow{std::max<Tick>(0, plan.rangeStart + window.start - margin),
                              plan.rangeStart + window.end + margin, timelineDuration, &spans};
    };
    const auto build = [&](const ExportWindow &window, RenderGraph &graph) {
        const TimelineWindow part = clips(window);
        return buildRenderGraph(project, graph, nullptr, -1, true, false, part, part.start);
    };
    // Any frame rate keeps the pieces on whole milliseconds of the cut points.
    const std::vector<ExportWindow> windows =
        planExportWindows(plan.duration, 1000.0, plan.cutPoints, plan.maxInputs, [&](const ExportWindow &window) {
            const int count = renderInputCount(project, true, clips(window));
            return count < 0 ? std::numeric_limits<int>::max() : count;
        });

    std::vector<ExportRun> runs;
    bool anySound = false;
    QStringList pieces;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const ExportWindow &window = windows[i];
        const Tick from = plan.rangeStart + window.start;
        const Tick to = plan.rangeStart + window.end;
        RenderGraph graph;
        build(window, graph);
        ExportRun run;
        const QString label = graph.audioLabel;
        if (label.isEmpty()) {
            // Nothing sounds here: silence of the piece's length.
            run.inputArgs << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                          << QStringLiteral("anullsrc=r=%1:cl=stereo").arg(rate);
            run.filterGraph = QStringLiteral("[0:a]atrim=end_sample=%1[piece]")
                                  .arg(cutSample(to, rate) - cutSample(from, rate));
        } else {
            anySound = true;
            // The graph's first sample is the one its start falls on.
            const qint64 first = soundSampleAt(graph.soundFrom, rate);
            run.inputArgs = graph.inputArgs;
            // The timeline's own end is where the graph's mix ends it, as in one run.
            const bool openEnd = plan.endsWithTimeline && i + 1 == windows.size();
            QString trim = QStringLiteral("atrim=start_sample=%1").arg(cutSample(from, rate) - first);
            if (!openEnd)
                trim += QStringLiteral(":end_sample=%1").arg(cutSample(to, rate) - first);
            run.filterGraph = graph.filterGraph
                              + QStringLiteral(";[%1]%2,asetpts=N/SR/TB[piece]").arg(label, trim);
        }
        const QString piece = plan.folder + QStringLiteral("/sound-%1.wav").arg(i + 1, 4, 10, QLatin1Char('0'));
        run.outputArgs << QStringLiteral("-map") << QStringLiteral("[piece]") << QStringLiteral("-c:a")
                       << QStringLiteral("pcm_f32le") << piece;
        run.duration = window.end - window.start;
        runs.push_back(run);
        pieces << piece;
    }
    if (!anySound)
        return {};

    ExportRun encode;
    QString joined;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        encode.inputArgs << QStringLiteral("-i") << pieces[i];
        joined += QStringLiteral("[%1:a]").arg(i);
    }
    encode.filterGraph = joined + QStringLiteral("concat=n=%1:v=0:a=1").arg(pieces.size())
                         + (plan.playback ? QLatin1Char(',') + previewSoundStep() : QString()) + QStringLiteral("[sound]");
    encode.outputArgs << QStringLiteral("-map") << QStringLiteral("[sound]")
                      << audioArgsForContainer(settings.container, settings.audioBitrateKbps) << plan.encodedFile;
    encode.duration = plan.duration;
    runs.push_back(encode);
    return runs;
}

} // namespace vvs
