#include "media/export/exportwindowplan.h"

#include "media/export/playbackencoding.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/encoderargs.h"
#include "media/export/exportvalidation.h"
#include "media/export/exportwindows.h"
#include "media/export/windowedsound.h"
#include "media/render/clipspans.h"
#include "media/render/rendergraph.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <limits>

namespace vvs {

namespace {

// Every input keeps its decoder for the whole run; with the default decoder
// threads a 1080p input holds about 100 MB. Above this many inputs each
// decoder gets one thread (about 45 MB) and the filters run on one thread,
// which measured no slower since the inputs then decode side by side.
constexpr qsizetype ManyInputs = 8;

qsizetype inputCount(const QStringList &inputArgs)
{
    return inputArgs.count(QStringLiteral("-i"));
}

// The cores shared out among runs that go side by side. Every run's
// decoders, filters and encoder would otherwise each start a thread per
// core, and so many threads waiting on each other measured half as much
// processor time again for the same frames.
int threadsPerRun(int runs)
{
    return std::max(1, QThread::idealThreadCount() / std::max(runs, 1));
}

// What rendering a part of a playback file takes, counted in seconds of one
// clip's pictures: every clip picture for its time there, and two seconds
// more each for reading up to it and setting up its filters; the canvas, its
// text and the encoder a third of the part's length. A part where two clips
// cross took a fifth longer than one of the same length with one clip.
double playbackWork(const Project &project, const TimelineWindow &window)
{
    const auto seconds = [](Tick t) { return static_cast<double>(t) / TicksPerSecond; };
    double work = seconds(window.end - window.start) / 3;
    for (const Track &track : project.tracks) {
        if (track.kind != TrackKind::Video || !track.visible)
            continue;
        for (const Clip &clip : track.clips) {
            const Tick start = std::max(window.start, clip.timelineStart);
            const Tick end = std::min(window.end, clip.timelineStart + clipDuration(clip));
            if (!clip.hidden && end > start)
                work += seconds(end - start) + 2;
        }
    }
    return work;
}

QStringList sideBySideInputArgs(const QStringList &inputArgs, int runs)
{
    const QString threads = QString::number(threadsPerRun(runs));
    return QStringList{QStringLiteral("-filter_complex_threads"), threads}
           + withDecoderThreads(inputArgs, threadsPerRun(runs));
}

} // namespace

QStringList withDecoderThreads(const QStringList &inputArgs, int count)
{
    QStringList args;
    args.reserve(inputArgs.size() * 2);
    for (qsizetype i = 0; i < inputArgs.size(); ++i) {
        // Every other element after "-i" is a path, never an option.
        if (inputArgs[i] == QLatin1String("-i") && i + 1 < inputArgs.size()) {
            args << QStringLiteral("-threads") << QString::number(count) << inputArgs[i] << inputArgs[i + 1];
            ++i;
            continue;
        }
        args << inputArgs[i];
    }
    return args;
}

QStringList leanInputArgs(const QStringList &inputArgs)
{
    if (inputCount(inputArgs) <= ManyInputs)
        return inputArgs;
    return QStringList{QStringLiteral("-filter_complex_threads"), QStringLiteral("1")}
           + withDecoderThreads(inputArgs, 1);
}

bool wantsWindows(const Project &project, const ExportSettings &settings, const RenderGraph &whole,
                  const WindowPlanLimits &limits)
{
    const TimelineWindow exported = settings.rangeStart >= 0 && settings.rangeEnd > settings.rangeStart
                                        ? TimelineWindow{settings.rangeStart, settings.rangeEnd}
                                        : TimelineWindow{0, std::numeric_limits<Tick>::max()};
    return isWindowable(settings)
           && ((limits.evenWindows && limits.playbackHeight > 0 && !whole.videoLabel.isEmpty())
               || inputCount(whole.inputArgs) > limits.maxInputsPerRun
               || textStepsWithin(textSpans(project), exported) > limits.maxTextStepsPerRun);
}

bool planWindowedRuns(const Project &project, const ExportSettings &settings, const RenderGraph &whole,
                      const WindowPlanPlace &place, const WindowPlanLimits &limits, WindowedRuns *planned,
                      QString *error)
{
    const QFileInfo destination(place.destination);
    const QString &windowsDir = place.windowsFolder;
    std::vector<ExportRun> &runs = planned->runs;
    std::vector<ExportRun> &soundRuns = planned->soundRuns;
    const QString &target = place.target;

    RenderGraph ranged = whole;
    const bool rangeApplies = ranged.applyRange(settings);
    const Tick origin = rangeApplies ? settings.rangeStart : 0;
    const Tick duration = ranged.duration;
    const double fps = settings.fps > 0 ? settings.fps : project.frameRate;
    // The frame-rate change may pick a source frame just outside a window:
    // clips that near it are kept as inputs too.
    const Tick margin = 2 * std::max({framesToTicks(1, fps), framesToTicks(1, project.frameRate), Tick(1)});
    const Tick timelineDuration = project.duration();
    const ClipSpans spans(project);
    const auto clipWindow = [&](const ExportWindow &window) {
        return TimelineWindow{std::max<Tick>(0, origin + window.start - margin), origin + window.end + margin,
                              timelineDuration, &spans};
    };
    // Each window's canvas starts just before the window, so no window pays
    // for the frames before it and the work grows with the timeline's length.
    const auto windowGraph = [&](const ExportWindow &window, RenderGraph &graph) {
        const TimelineWindow clips = clipWindow(window);
        return buildRenderGraph(project, graph, nullptr, -1, false, true, clips, clips.start, limits.playbackHeight);
    };

    std::vector<Tick> cutPoints;
    for (const Track &track : project.tracks) {
        for (const Clip &clip : track.clips) {
            cutPoints.push_back(clip.timelineStart - origin);
            cutPoints.push_back(clip.timelineStart + clipDuration(clip) - origin);
        }
    }
    // A window never opens more inputs than the whole timeline: when that is
    // few enough, the windows are there for the text, whose setting up is
    // the runs' one serial part. As many windows as run at once, with the
    // text shared out evenly: each more would read its sources again from
    // their start up to itself.
    const std::vector<TextSpan> texts = textSpans(project);
    const auto textSteps = [&](const ExportWindow &window) { return textStepsWithin(texts, clipWindow(window)); };
    const bool fewInputs = inputCount(whole.inputArgs) <= limits.maxInputsPerRun;
    const bool evenWindows = fewInputs && limits.evenWindows && limits.playbackHeight > 0;
    const std::vector<ExportWindow> windows =
        evenWindows
            ? planEvenWorkWindows(duration, fps, limits.runsAtOnce,
                                  [&](const ExportWindow &window) { return playbackWork(project, clipWindow(window)); })
        : fewInputs
            ? planBalancedWindows(duration, fps, cutPoints, limits.runsAtOnce, textSteps)
            : planExportWindows(duration, fps, cutPoints, [&](const ExportWindow &window) {
                  if (textSteps(window) > limits.maxTextStepsPerRun)
                      return false;
                  const int count = renderInputCount(project, false, clipWindow(window));
                  return count >= 0 && count <= limits.maxInputsPerRun;
              });

    const QString suffix = QLatin1Char('.') + destination.suffix();
    std::vector<ConcatEntry> windowFiles;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        RenderGraph graph;
        if (!windowGraph(windows[i], graph)) {
            // The whole timeline built, so a part of it builds too; never
            // run a window that did not.
            if (error)
                *error = tr("タイムラインに書き出せる素材がありません");
            return false;
        }
        graph.applyRange(settings);
        shapeRunOutput(graph, settings, limits.playbackHeight);
        applyWindow(graph, windows[i], i + 1 == windows.size());
        const QString file = QStringLiteral("window-%1%2").arg(i + 1, 4, 10, QLatin1Char('0')).arg(suffix);
        // The last window's own length is all there is after it.
        windowFiles.push_back(ConcatEntry{file, i + 1 == windows.size() ? 0 : windows[i].end - windows[i].start});

        ExportRun run;
        run.inputArgs = evenWindows ? sideBySideInputArgs(graph.inputArgs, limits.runsAtOnce)
                                    : leanInputArgs(graph.inputArgs);
        run.filterGraph = graph.filterGraph;
        run.outputArgs << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.videoLabel)
                       << runEncoderArgs(settings, false, limits.playbackHeight);
        if (evenWindows)
            run.outputArgs << QStringLiteral("-threads") << QString::number(threadsPerRun(limits.runsAtOnce));
        run.outputArgs << windowsDir + QLatin1Char('/') + file;
        run.duration = graph.duration;
        runs.push_back(run);
    }

    const QString soundFile = windowsDir + QStringLiteral("/sound") + suffix;
    if (!whole.audioLabel.isEmpty()) {
        WindowedSoundPlan plan;
        plan.folder = windowsDir;
        plan.encodedFile = soundFile;
        plan.rangeStart = origin;
        plan.duration = duration;
        plan.endsWithTimeline = !rangeApplies;
        plan.cutPoints = cutPoints;
        plan.playback = limits.playbackHeight > 0;
        soundRuns = windowedSoundRuns(project, settings, plan);
        for (ExportRun &run : soundRuns)
            run.inputArgs = leanInputArgs(run.inputArgs);
    }
    const bool hasSound = !soundRuns.empty();

    // File names relative to the list, so no path of the user's goes into it.
    const QString listFile = windowsDir + QStringLiteral("/windows.ffconcat");
    QSaveFile list(listFile);
    const QByteArray listText = concatList(windowFiles);
    if (!list.open(QIODevice::WriteOnly) || list.write(listText) != listText.size() || !list.commit()) {
        if (error)
            *error = tr("書き出し用の作業フォルダーを作れませんでした");
        return false;
    }

    ExportRun join;
    join.inputArgs << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0")
                   << QStringLiteral("-i") << listFile;
    if (hasSound)
        join.inputArgs << QStringLiteral("-i") << soundFile;
    join.outputArgs << QStringLiteral("-map") << QStringLiteral("0:v");
    if (hasSound)
        join.outputArgs << QStringLiteral("-map") << QStringLiteral("1:a");
    join.outputArgs << QStringLiteral("-c") << QStringLiteral("copy");
    if (settings.container == ExportContainer::MP4 || settings.container == ExportContainer::MOV)
        join.outputArgs << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    join.outputArgs << target;
    join.checkedOutput = place.checkedOutput;
    join.duration = duration;
    runs.push_back(join);
    return true;
}

} // namespace vvs
