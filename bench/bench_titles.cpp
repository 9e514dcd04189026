// What titles cost: a 60 s timeline at 1920x1080 (the default canvas) or
// 640x360 with 200 text clips (100 titles, typewriter or plain, and 100
// subtitles) against the same timeline without them, and against plain
// ffmpeg encoding the same 1080p source; 1,500 subtitles
// over 300 s at 640x360 against ffmpeg's own subtitles filter with the same
// cues; ten typewriter titles of 120 steps each.
// Build cases report the graph's size; export cases run once each and report
// the highest memory of their ffmpeg runs (peak_MB).
// Run by hand: ./bench/bench_titles [--benchmark_filter=...]; VVS_BENCH_LOG=1
// shows when each ffmpeg run of an export starts.
#include "benchsupport.h"
#include "childmemory.h"
#include "runlog.h"
#include "document/project.h"
#include "media/export/encoderargs.h"
#include "media/export/exportservice.h"
#include "media/render/rendergraph.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vvs;
using namespace benchsupport;
using namespace benchmemory;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int TimelineSeconds = 60;
constexpr int TitleCount = 200;

QTemporaryDir *workDir = nullptr;
QString sourceClip;      // 1080p30
QString smallSourceClip; // 640x360, made when a case first needs it

// The source clip of a canvas 1080 or 360 lines high.
QString sourceFor(int height)
{
    if (height == 1080)
        return sourceClip;
    if (smallSourceClip.isEmpty()) {
        const QString path = workDir->filePath(QStringLiteral("source-360p.mp4"));
        if (makeSourceClip(path, QStringLiteral("640x360"), TimelineSeconds))
            smallSourceClip = path;
    }
    return smallSourceClip;
}

// Which text clips the timeline holds besides its picture.
enum Titles : int64_t { NoTitles = 0, PlainTitles = 1, HalfTypewriter = 2 };

// The source clip over the whole timeline and the text clips: titles and
// subtitles in turns, one every 0.3 s, each 0.6 s long; with HalfTypewriter
// the titles type themselves in over 0.4 s.
void fillTimeline(Project &project, Titles titles, int height)
{
    project.width = height == 1080 ? 1920 : 640;
    project.height = height;
    const MediaAsset asset = sourceAsset(sourceFor(height), project.width, project.height, TimelineSeconds);
    project.addAsset(asset);
    Clip *clip = project.findClip(project.addClip(firstTrack(project, TrackKind::Video), asset.id, 0));
    clip->sourceOut = TimelineSeconds * Second;
    if (titles == NoTitles)
        return;

    const QUuid titleTrack = project.addTrack(TrackKind::Title);
    const QUuid subtitleTrack = project.addTrack(TrackKind::Subtitle);
    const Tick every = TimelineSeconds * Second / TitleCount;
    for (int i = 0; i < TitleCount; ++i) {
        const bool title = i % 2 == 0;
        const QUuid id = project.addTextClip(title ? titleTrack : subtitleTrack, i * every, 2 * every,
                                             title ? QStringLiteral("Chapter %1: the title").arg(i)
                                                   : QStringLiteral("字幕の行 %1").arg(i));
        Clip *text = project.findClip(id);
        text->outlineWidth = 2;
        if (title && titles == HalfTypewriter) {
            text->textAnimation = QStringLiteral("typewriter");
            text->textAnimationDuration = 400000;
        } else {
            text->textAnimation = QStringLiteral("fade");
            text->backgroundColor = QColor(0, 0, 0, 128);
        }
    }
}

void BM_Build(benchmark::State &state)
{
    Project project;
    fillTimeline(project, Titles(state.range(0)), int(state.range(1)));
    RenderGraph graph;
    for (auto _ : state) {
        QString error;
        if (!buildRenderGraph(project, graph, &error, -1, false, false)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["graph_kB"] = double(graph.filterGraph.toUtf8().size()) / 1024.0;
    state.counters["drawtext_steps"] = double(graph.filterGraph.count(QLatin1String("drawtext=")));
}

void exportProject(benchmark::State &state, const Project &project)
{
    const QString output = workDir->filePath(QStringLiteral("export.mp4"));
    for (auto _ : state) {
        ExportService service;
        const auto runs = benchlog::countRuns(service);
        QObject::connect(&service, &ExportService::finished, [&state](bool ok, const QString &message) {
            if (!ok)
                state.SkipWithError(qPrintable(message));
        });
        QString error;
        if (!service.start(project, output, &error, projectPreset())) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        reportMemory(state, waitSampling(&service, &ExportService::finished));
        state.counters["ffmpeg_runs"] = double(*runs);
    }
}

void BM_Export(benchmark::State &state)
{
    Project project;
    fillTimeline(project, Titles(state.range(0)), int(state.range(1)));
    exportProject(state, project);
}

// The cues of the subtitle cases: 1,500 of 0.2 s, one after another.
constexpr int CueCount = 1500;
constexpr int CueSeconds = 300;
constexpr Tick CueLength = CueSeconds * Second / CueCount;

QString cueText(int i)
{
    return QStringLiteral("Line %1 of the subtitles").arg(i);
}

// A 640x360 canvas with nothing but the subtitles.
void BM_ExportSubtitles(benchmark::State &state)
{
    Project project;
    project.width = 640;
    project.height = 360;
    const QUuid track = project.addTrack(TrackKind::Subtitle);
    for (int i = 0; i < CueCount; ++i)
        project.addTextClip(track, i * CueLength, CueLength, cueText(i));
    exportProject(state, project);
}

QString srtTime(Tick t)
{
    const qint64 ms = t / 1000;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// The same cues through ffmpeg's subtitles filter on a black canvas.
void BM_PlainSubtitlesFilter(benchmark::State &state)
{
    QByteArray srt;
    for (int i = 0; i < CueCount; ++i)
        srt += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                   .arg(i + 1)
                   .arg(srtTime(i * CueLength), srtTime((i + 1) * CueLength), cueText(i))
                   .toUtf8();
    const QString srtPath = workDir->filePath(QStringLiteral("cues.srt"));
    QFile file(srtPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(srt) != srt.size()) {
        state.SkipWithError("cannot write the cues");
        return;
    }
    file.close();
    const QString output = workDir->filePath(QStringLiteral("plain-subtitles.mp4"));
    const QStringList args = QStringList{"-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i",
                                         QStringLiteral("color=c=black:s=640x360:r=30:d=%1").arg(CueSeconds), "-vf",
                                         QStringLiteral("subtitles=%1").arg(srtPath)}
                             + videoEncoderArgs(projectPreset(), true) + QStringList{output};
    runSampledFfmpeg(state, args);
}

// Ten titles of 130 letters, each typing itself in over 5 s of its 6 s:
// 120 steps apiece on a 60 s 640x360 canvas.
void BM_ExportTypewriters(benchmark::State &state)
{
    Project project;
    project.width = 640;
    project.height = 360;
    const QUuid track = project.addTrack(TrackKind::Title);
    QString text;
    while (text.size() < 130)
        text += QStringLiteral("typed ");
    for (int i = 0; i < 10; ++i) {
        Clip *title = project.findClip(project.addTextClip(track, i * 6 * Second, 6 * Second, text.left(130)));
        title->fontSize = 14;
        title->textAnimation = QStringLiteral("typewriter");
        title->textAnimationDuration = 5 * Second;
    }
    exportProject(state, project);
}

void BM_PlainFfmpeg(benchmark::State &state)
{
    const QString output = workDir->filePath(QStringLiteral("plain.mp4"));
    const QStringList args = QStringList{"-nostdin", "-y", "-v", "error", "-i", sourceClip}
                             + videoEncoderArgs(projectPreset(), true) + QStringList{output};
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        ffmpeg.waitForFinished(-1);
        if (ffmpeg.exitCode() != 0)
            state.SkipWithError(ffmpeg.readAllStandardError().constData());
    }
}

bool makeSource()
{
    sourceClip = workDir->filePath(QStringLiteral("source-1080p.mp4"));
    return makeSourceClip(sourceClip, QStringLiteral("1920x1080"), TimelineSeconds);
}

} // namespace

// Arguments: 0 no titles, 1 plain titles, 2 half of them typewriter titles;
// the canvas height, 1080 (1920x1080) or 360 (640x360).
BENCHMARK(BM_Build)->ArgsProduct({{NoTitles, PlainTitles, HalfTypewriter}, {1080}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)
    ->ArgsProduct({{NoTitles, PlainTitles, HalfTypewriter}, {1080, 360}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_PlainFfmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportSubtitles)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlainSubtitlesFilter)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportTypewriters)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Text widths need a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, workDir, makeSource);
}
