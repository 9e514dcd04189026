// Export speed and memory against plain ffmpeg runs on the same 1080p clip,
// and the cost of a short transition or a keyframed opacity against the
// same clip without it (BM_ExportTransition/0, BM_ExportKeyframedOpacity/N/0).
// Every case runs once (exports take seconds); wall time is what counts,
// and child_cpu_s, the processor time of the ffmpeg runs, where the machine
// is shared and the wall time swings.
// peak_MB is the highest resident set of any single ffmpeg run of the case;
// together_MB the most that the runs going at the same moment held.
// Run by hand: ./bench/bench_export [--benchmark_filter=...]
// The cases come in pairs, the editor's export and the plain ffmpeg command
// doing the same work with the same encoder arguments; divide the two times.
// VVS_BENCH_SECONDS sets the length of the source clip (20 by default, at
// least 12 for the crossfades). VVS_BENCH_KEEP names a folder that keeps a
// copy of each export, to compare the frames of two builds.
#include "benchmain.h"

#include "document/project.h"
#include "media/export/encoderargs.h"
#include "media/export/exportformats.h"
#include "media/export/exportservice.h"

#include "benchtimeline.h"
#include "childmemory.h"
#include "runlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace vvs;
using namespace benchmemory;

namespace {

constexpr Tick Second = TicksPerSecond;
const int SourceSeconds = std::max(12, qEnvironmentVariableIntValue("VVS_BENCH_SECONDS") > 0
                                          ? qEnvironmentVariableIntValue("VVS_BENCH_SECONDS")
                                          : 20);

QTemporaryDir *workDir = nullptr;
QString sourceClip;

ExportSettings projectPreset()
{
    const ExportPreset &preset = exportPresets().first(); // "project"
    const VideoExportFormat &format = videoExportFormats().at(preset.formatIndex);
    ExportSettings settings;
    settings.codec = format.codec;
    settings.container = format.container;
    settings.crf = preset.crf > 0 ? preset.crf : format.defaultCrf;
    return settings;
}

// Clips of the source placed one after another: {sourceIn, sourceOut} pairs.
void fillTimeline(Project &project, const QList<std::pair<Tick, Tick>> &pieces)
{
    MediaAsset asset;
    asset.path = sourceClip;
    asset.displayName = QStringLiteral("source");
    asset.kind = MediaKind::Video;
    asset.duration = SourceSeconds * Second;
    asset.width = 1920;
    asset.height = 1080;
    asset.frameRate = 30;
    asset.hasAudio = true;
    bench::placePieces(project, asset, pieces);
}

// A copy of the finished export in the VVS_BENCH_KEEP folder, when set.
void keepExport(const QString &output, const QString &name)
{
    const QString folder = qEnvironmentVariable("VVS_BENCH_KEEP");
    if (folder.isEmpty() || name.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(name + QStringLiteral(".mp4"));
    QFile::remove(copy);
    QFile::copy(output, copy);
}

void runProject(benchmark::State &state, const Project &project, qsizetype clips, const QString &keepAs = {})
{
    const QString output = workDir->filePath(QStringLiteral("export.mp4"));
    for (auto _ : state) {
        ExportService service;
        bool ok = false;
        const auto runs = benchlog::countRuns(service);
        QObject::connect(&service, &ExportService::finished, [&](bool success, const QString &message) {
            ok = success;
            if (!success)
                state.SkipWithError(qPrintable(message));
        });
        QString error;
        if (!service.start(project, output, &error, projectPreset())) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        reportMemory(state, waitSampling(&service, &ExportService::finished));
        state.counters["clips"] = double(clips);
        state.counters["ffmpeg_runs"] = double(*runs);
        if (!ok)
            return;
        keepExport(output, keepAs);
    }
}

void runExport(benchmark::State &state, const QList<std::pair<Tick, Tick>> &pieces)
{
    Project project;
    fillTimeline(project, pieces);
    runProject(state, project, pieces.size());
}

void runPlain(benchmark::State &state, const QStringList &inputSide)
{
    const QString output = workDir->filePath(QStringLiteral("plain.mp4"));
    const QStringList args = QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-v"),
                                         QStringLiteral("error")}
                             + inputSide + videoEncoderArgs(projectPreset(), true) + QStringList{output};
    runSampledFfmpeg(state, args);
}

const QList<std::pair<Tick, Tick>> ThreeCuts{{0, 3 * Second}, {4 * Second, 7 * Second}, {7500000, 10 * Second}};

// One-second pieces of the source, as many as asked.
QList<std::pair<Tick, Tick>> secondPieces(qint64 count)
{
    QList<std::pair<Tick, Tick>> pieces;
    for (qint64 i = 0; i < count; ++i)
        pieces.append({(i % (SourceSeconds - 1)) * Second, (i % (SourceSeconds - 1) + 1) * Second});
    return pieces;
}

void BM_ExportOneClip(benchmark::State &state)
{
    runExport(state, {{0, SourceSeconds * Second}});
}

void BM_PlainOneClip(benchmark::State &state)
{
    runPlain(state, {QStringLiteral("-i"), sourceClip});
}

void BM_ExportThreeCuts(benchmark::State &state)
{
    runExport(state, ThreeCuts);
}

void BM_PlainThreeCuts(benchmark::State &state)
{
    // The same three pieces joined by ffmpeg's own trim and concat.
    QStringList parts;
    QString joined;
    for (int i = 0; i < ThreeCuts.size(); ++i) {
        const double in = double(ThreeCuts[i].first) / Second;
        const double out = double(ThreeCuts[i].second) / Second;
        parts << QStringLiteral("[0:v]trim=%1:%2,setpts=PTS-STARTPTS[v%3];[0:a]atrim=%1:%2,asetpts=PTS-STARTPTS[a%3]")
                     .arg(in)
                     .arg(out)
                     .arg(i);
        joined += QStringLiteral("[v%1][a%1]").arg(i);
    }
    const QString graph = parts.join(QLatin1Char(';')) + QLatin1Char(';') + joined
                          + QStringLiteral("concat=n=3:v=1:a=1[v][a]");
    runPlain(state, {QStringLiteral("-i"), sourceClip, QStringLiteral("-filter_complex"), graph, QStringLiteral("-map"),
                     QStringLiteral("[v]"), QStringLiteral("-map"), QStringLiteral("[a]")});
}

void BM_ExportManyClips(benchmark::State &state)
{
    runExport(state, secondPieces(state.range(0)));
}

// The same pieces through the concat demuxer, ffmpeg's cheapest join.
void BM_PlainManyClips(benchmark::State &state)
{
    QByteArray list("ffconcat version 1.0\n");
    for (const auto &[in, out] : secondPieces(state.range(0)))
        list += QStringLiteral("file '%1'\ninpoint %2\noutpoint %3\n")
                    .arg(sourceClip, QString::number(double(in) / Second), QString::number(double(out) / Second))
                    .toUtf8();
    const QString listPath = workDir->filePath(QStringLiteral("pieces.ffconcat"));
    QFile file(listPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size()) {
        state.SkipWithError("cannot write the concat list");
        return;
    }
    file.close();
    runPlain(state, {QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"),
                     QStringLiteral("-i"), listPath});
}

// Three 4 s clips, each opening with a 1 s crossfade over the one before.
void BM_ExportCrossfades(benchmark::State &state)
{
    Project project;
    fillTimeline(project, {{0, 4 * Second}, {4 * Second, 8 * Second}, {8 * Second, 12 * Second}});
    QList<Clip> &clips = project.tracks.first().clips;
    for (qsizetype i = 1; i < clips.size(); ++i) {
        clips[i].timelineStart = clips[i - 1].timelineStart + 3 * Second;
        clips[i].transitionIn = QStringLiteral("crossfade");
        clips[i].transitionInDuration = Second;
    }
    runProject(state, project, clips.size());
}

void BM_PlainCrossfades(benchmark::State &state)
{
    QString graph;
    for (int i = 0; i < 3; ++i)
        graph += QStringLiteral("[0:v]trim=%1:%2,setpts=PTS-STARTPTS[v%3];[0:a]atrim=%1:%2,asetpts=PTS-STARTPTS[a%3];")
                     .arg(4 * i)
                     .arg(4 * i + 4)
                     .arg(i);
    graph += QStringLiteral("[v0][v1]xfade=transition=fade:duration=1:offset=3[x1];"
                            "[x1][v2]xfade=transition=fade:duration=1:offset=6[v];"
                            "[a0][a1]acrossfade=d=1[y1];[y1][a2]acrossfade=d=1[a]");
    runPlain(state, {QStringLiteral("-i"), sourceClip, QStringLiteral("-filter_complex"), graph, QStringLiteral("-map"),
                     QStringLiteral("[v]"), QStringLiteral("-map"), QStringLiteral("[a]")});
}

// The whole source with a smaller copy of it over the corner, its opacity
// keyframed, and a title across the middle.
void BM_ExportPictureInPicture(benchmark::State &state)
{
    Project project;
    fillTimeline(project, {{0, SourceSeconds * Second}});
    Clip inset = project.tracks.first().clips.first();
    inset.id = QUuid::createUuid();
    inset.transform.scaleX.value = 0.3;
    inset.transform.scaleY.value = 0.3;
    inset.transform.x.value = 600;
    inset.transform.y.value = -300;
    inset.transform.opacity.keyframes = {Keyframe{0, 0.2, Interpolation::Linear},
                                         Keyframe{SourceSeconds * Second, 1.0, Interpolation::Linear}};
    project.track(project.addTrack(TrackKind::Video))->clips << inset;
    Clip title;
    title.text = QStringLiteral("Benchmark");
    title.fontFamily = QStringLiteral("DejaVu Sans");
    title.fontSize = 72;
    title.sourceOut = SourceSeconds * Second;
    project.track(project.addTrack(TrackKind::Title))->clips << title;
    runProject(state, project, 3, QStringLiteral("pip"));
}

// 0: the rising opacity as an expression per pixel; 1: a fixed opacity
// through a table, the least any way of drawing it can cost.
void BM_PlainPictureInPicture(benchmark::State &state)
{
    const QString alpha = state.range(0) == 0
                              ? QStringLiteral("geq=lum='p(X,Y)':cb='p(X,Y)':cr='p(X,Y)':a='255*(0.2+0.8*T/%1)'")
                                    .arg(SourceSeconds)
                              : QStringLiteral("lutyuv=a=val*0.6");
    const QString graph = QStringLiteral("[0:v]split[main][copy];[copy]scale=576:324,format=yuva420p,%1[inset];"
                                         "[main][inset]overlay=x=1272:y=78[pip];"
                                         "[pip]drawtext=text=Benchmark:fontsize=72:x=(w-tw)/2:y=(h-th)/2:"
                                         "fontcolor=white[v]")
                              .arg(alpha);
    runPlain(state, {QStringLiteral("-i"), sourceClip, QStringLiteral("-filter_complex"), graph, QStringLiteral("-map"),
                     QStringLiteral("[v]"), QStringLiteral("-map"), QStringLiteral("0:a")});
}

// The whole source as one clip with a 0.5 s transition: 0 none; opening
// 1 a wipe, 2 an iris, 3 a box; closing 4 an iris, 5 a box; 6 an opening
// wipe and a closing iris together.
void BM_ExportTransition(benchmark::State &state)
{
    struct Transitions
    {
        QString in;
        QString out;
    };
    static const QList<Transitions> cases{{},
                                          {QStringLiteral("wipe-left"), {}},
                                          {QStringLiteral("iris-in"), {}},
                                          {QStringLiteral("box-out"), {}},
                                          {{}, QStringLiteral("iris-out")},
                                          {{}, QStringLiteral("box-in")},
                                          {QStringLiteral("wipe-left"), QStringLiteral("iris-out")}};
    Project project;
    fillTimeline(project, {{0, SourceSeconds * Second}});
    Clip &clip = project.tracks.first().clips.first();
    const Transitions &transitions = cases.at(state.range(0));
    clip.transitionIn = transitions.in;
    clip.transitionInDuration = Second / 2;
    clip.transitionOut = transitions.out;
    clip.transitionOutDuration = Second / 2;
    runProject(state, project, 1, QStringLiteral("transition-%1").arg(state.range(0)));
}

// A 1080p still taken from the source, made once.
QString stillImage()
{
    static QString path;
    if (path.isEmpty()) {
        const QString still = workDir->filePath(QStringLiteral("still-1080p.png"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-v"),
                                                QStringLiteral("error"), QStringLiteral("-ss"), QStringLiteral("3"),
                                                QStringLiteral("-i"), sourceClip, QStringLiteral("-frames:v"),
                                                QStringLiteral("1"), still});
        if (ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            path = still;
    }
    return path;
}

// The whole source as one clip, or a still as long, whose opacity rises
// from 0.2 to 1 (second argument 1) or stays at 1 (0). First argument: 0 the
// video as it is, 1 the video with a colour effect (drawn in RGB), 2 the still.
void BM_ExportKeyframedOpacity(benchmark::State &state)
{
    Project project;
    const int kind = int(state.range(0));
    if (kind == 2) {
        MediaAsset asset;
        asset.path = stillImage();
        if (asset.path.isEmpty()) {
            state.SkipWithError("cannot make the still");
            return;
        }
        asset.displayName = QStringLiteral("still");
        asset.kind = MediaKind::Image;
        asset.width = 1920;
        asset.height = 1080;
        bench::placePieces(project, asset, {{0, SourceSeconds * Second}});
    } else {
        fillTimeline(project, {{0, SourceSeconds * Second}});
    }
    Clip &clip = project.tracks.first().clips.first();
    if (kind == 1) {
        Effect effect;
        effect.type = QStringLiteral("color.basic");
        effect.parameters.insert(QStringLiteral("contrast"), AnimatedValue{1.1});
        clip.effects << effect;
    }
    if (state.range(1) == 1)
        clip.transform.opacity.keyframes = {Keyframe{0, 0.2, Interpolation::Linear},
                                            Keyframe{SourceSeconds * Second, 1.0, Interpolation::Linear}};
    runProject(state, project, 1, QStringLiteral("opacity-%1-%2").arg(kind).arg(state.range(1)));
}

// The picture of BM_ExportKeyframedOpacity/N/1 by hand: the source over
// black, its alpha rising from 0.2 to 1 through a fade that began 5 s before
// (0 the video, 2 the still). A changing picture costs the encoder more than
// a fixed one whatever draws it: this is the least its alpha can add.
void BM_PlainFadingPicture(benchmark::State &state)
{
    const bool still = state.range(0) == 2;
    if (still && stillImage().isEmpty()) {
        state.SkipWithError("cannot make the still");
        return;
    }
    const QString lead = QString::number(SourceSeconds / 4);
    const QString graph = QStringLiteral("color=c=black:s=1920x1080:r=30:d=%1[base];"
                                         "[0:v]format=yuva420p,setpts=PTS+%2/TB,fade=t=in:st=0:d=%3:alpha=1,"
                                         "setpts=PTS-%2/TB[p];[base][p]overlay=eof_action=pass[v]")
                              .arg(QString::number(SourceSeconds), lead, QString::number(SourceSeconds * 5 / 4));
    QStringList inputSide;
    if (still)
        inputSide << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-t")
                  << QString::number(SourceSeconds) << QStringLiteral("-i") << stillImage();
    else
        inputSide << QStringLiteral("-i") << sourceClip;
    inputSide << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[v]");
    if (!still)
        inputSide << QStringLiteral("-map") << QStringLiteral("0:a");
    runPlain(state, inputSide);
}

} // namespace

BENCHMARK(BM_ExportTransition)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportKeyframedOpacity)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_PlainFadingPicture)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportOneClip)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlainOneClip)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportThreeCuts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlainThreeCuts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportCrossfades)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlainCrossfades)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportPictureInPicture)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlainPictureInPicture)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportManyClips)->Arg(150)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlainManyClips)->Arg(150)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    return benchmedia::runWithTestClip(argc, argv, &workDir, &sourceClip, QStringLiteral("source-1080p.mp4"),
                                       SourceSeconds, true);
}
