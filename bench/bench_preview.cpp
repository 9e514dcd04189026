// Preview and batch speed against plain ffmpeg runs of the same work, on a
// 120 s 1080p H.264 clip with a key frame every 2 s. Each case alternates
// our run and the plain run several times and reports the medians and their
// ratio, so load from other programs falls on both alike.
// Run by hand: ./bench/bench_preview [repetitions] [stills|composed|edited|batch|save...]
#include "document/project.h"
#include "media/export/batchexportservice.h"
#include "media/export/encoderargs.h"
#include "media/export/exportformats.h"
#include "media/export/exportservice.h"
#include "media/preview/previewrenderer.h"

#include "benchtimeline.h"
#include "childmemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace vvs;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int ClipSeconds = 120;

QTemporaryDir *workDir = nullptr;
QString clipPath;

// Runs the event loop until the signal fires (or ten minutes pass).
template<typename Sender, typename Signal>
void waitFor(Sender *sender, Signal signal)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
}

double runPlain(const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"),
                                                       QStringLiteral("-v"), QStringLiteral("error")}
                                               + args);
    ffmpeg.waitForFinished(600000);
    if (ffmpeg.exitCode() != 0)
        std::fprintf(stderr, "plain ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs `work`; its result, with the processor seconds (user and system) its
// child processes that ended took added to *cpu: on a loaded machine a
// steadier measure of the work than the wall time.
double withChildCpu(const std::function<double()> &work, QList<double> *cpu)
{
    const double before = benchmemory::endedChildrenCpuSeconds();
    const double result = work();
    *cpu << benchmemory::endedChildrenCpuSeconds() - before;
    return result;
}

// Alternates the two, `repetitions` times each, after one unmeasured warm-up
// of each; prints the medians in milliseconds and ours / plain, then the
// medians of their children's processor time and the load average.
void compare(const char *name, int repetitions, const std::function<double()> &ours,
             const std::function<double()> &plain)
{
    ours();
    plain();
    QList<double> oursMs;
    QList<double> plainMs;
    QList<double> oursCpu;
    QList<double> plainCpu;
    for (int i = 0; i < repetitions; ++i) {
        oursMs << withChildCpu(ours, &oursCpu);
        plainMs << withChildCpu(plain, &plainCpu);
    }
    const double a = median(oursMs);
    const double b = median(plainMs);
    std::printf("%-34s ours %9.1f ms   plain %9.1f ms   ratio %.3f\n", name, a, b, a / b);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("%-34s cpu  %9.1f s    plain %9.1f s    ratio %.3f   (load %.2f %.2f %.2f)\n", "", median(oursCpu),
                median(plainCpu), median(oursCpu) / median(plainCpu), load[0], load[1], load[2]);
    std::fflush(stdout);
}

MediaAsset clipAsset()
{
    MediaAsset asset;
    asset.path = clipPath;
    asset.displayName = QStringLiteral("clip");
    asset.kind = MediaKind::Video;
    asset.duration = ClipSeconds * Second;
    asset.width = 1920;
    asset.height = 1080;
    asset.frameRate = 30;
    asset.hasAudio = true;
    return asset;
}

// A 1080p project of the clip's pieces {sourceIn, sourceOut}, one after another.
void fillTimeline(Project &project, const QList<std::pair<Tick, Tick>> &pieces)
{
    bench::placePieces(project, clipAsset(), pieces);
}

double stillLatency(PreviewRenderer &renderer, Tick at)
{
    QElapsedTimer timer;
    bool ok = false;
    const auto connection = QObject::connect(&renderer, &PreviewRenderer::rendered, [&ok] { ok = true; });
    timer.start();
    renderer.requestFrame(at);
    waitFor(&renderer, &PreviewRenderer::rendered);
    QObject::disconnect(connection);
    if (!ok)
        std::fprintf(stderr, "still at %lld failed\n", static_cast<long long>(at));
    // From the end of the debounce, whose timeout starts the render.
    return double(timer.nsecsElapsed()) / 1e6 - PreviewRenderer::DebounceMs;
}

void benchStills(int repetitions)
{
    Project project;
    fillTimeline(project, {{0, ClipSeconds * Second}});
    PreviewRenderer renderer(&project);
    const QString plainStill = workDir->filePath(QStringLiteral("plain.png"));
    for (const int second : {1, 59, 119}) {
        const QByteArray name = QStringLiteral("still at %1 s").arg(second).toUtf8();
        compare(name.constData(), repetitions, [&] { return stillLatency(renderer, second * Second); },
                [&] {
                    return runPlain({QStringLiteral("-ss"), QString::number(second), QStringLiteral("-i"), clipPath,
                                     QStringLiteral("-frames:v"), QStringLiteral("1"), plainStill});
                });
    }
}

const QList<std::pair<Tick, Tick>> ThreeCuts{{10 * Second, 20 * Second}, {50 * Second, 60 * Second},
                                             {90 * Second, 100 * Second}};

void benchComposed(int repetitions)
{
    Project project;
    fillTimeline(project, ThreeCuts);
    PreviewRenderer renderer(&project);
    QStringList plainArgs;
    QString joined;
    for (int i = 0; i < ThreeCuts.size(); ++i) {
        plainArgs << QStringLiteral("-ss") << QString::number(ThreeCuts[i].first / Second) << QStringLiteral("-t")
                  << QString::number((ThreeCuts[i].second - ThreeCuts[i].first) / Second) << QStringLiteral("-i")
                  << clipPath;
        joined += QStringLiteral("[%1:v][%1:a]").arg(i);
    }
    plainArgs << QStringLiteral("-filter_complex")
              << joined + QStringLiteral("concat=n=3:v=1:a=1[v][a];[v]scale=w=-2:h=540:flags=fast_bilinear[pv]")
              << QStringLiteral("-map") << QStringLiteral("[pv]") << QStringLiteral("-map") << QStringLiteral("[a]")
              << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("128k")
              << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-crf") << QStringLiteral("28")
              << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-movflags")
              << QStringLiteral("+faststart") << workDir->filePath(QStringLiteral("plain-preview.mp4"));
    compare("composed preview, three cuts", repetitions,
            [&] {
                QElapsedTimer timer;
                timer.start();
                renderer.renderTimeline();
                waitFor(&renderer, &PreviewRenderer::timelineReady);
                return double(timer.nsecsElapsed()) / 1e6;
            },
            [&] { return runPlain(plainArgs); });
}

// The whole clip as two pieces joined by a 2 s crossfade, both with the
// "cinematic" look, under a title for the whole length.
void fillEditedTimeline(Project &project)
{
    fillTimeline(project, {{0, 61 * Second}, {59 * Second, ClipSeconds * Second}});
    Track &track = project.tracks.first();
    Clip &second = track.clips.last();
    second.timelineStart -= 2 * Second;
    second.transitionIn = QStringLiteral("crossfade");
    second.transitionInDuration = 2 * Second;
    for (const Clip &clip : track.clips)
        project.applyLook(clip.id, QStringLiteral("cinematic"));
    Clip *title = project.findClip(project.addTextClip(project.addTrack(TrackKind::Title), 0, ClipSeconds * Second,
                                                       QStringLiteral("Two minutes of 1080p")));
    title->fontFamily = QStringLiteral("DejaVu Sans");
    title->fontSize = 64;
    title->outlineWidth = 3;
}

// The composed preview of an edited two-minute timeline against plain ffmpeg
// decoding the clip to the null muxer; then, after an edit, the time Play
// waits for the file it plays (the player's own start, about 0.1 s, not
// counted).
void benchEditedTimeline(int repetitions)
{
    Project project;
    fillEditedTimeline(project);
    PreviewRenderer renderer(&project);
    const auto render = [&] {
        QElapsedTimer timer;
        timer.start();
        renderer.renderTimeline();
        waitFor(&renderer, &PreviewRenderer::timelineReady);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    compare("composed preview, look+title+xfade", repetitions, render, [&] {
        return runPlain({QStringLiteral("-i"), clipPath, QStringLiteral("-f"), QStringLiteral("null"),
                         QStringLiteral("-")});
    });

    QList<double> afterEdit;
    for (int i = 0; i < repetitions; ++i) {
        // An edit of the title's text: the same work, a new picture.
        for (Track &track : project.tracks)
            if (track.kind == TrackKind::Title)
                track.clips.first().text = QStringLiteral("Edit %1").arg(i);
        project.markModified();
        afterEdit << render();
    }
    std::printf("%-34s %9.1f ms (median of %d)\n", "play after an edit, file ready", median(afterEdit),
                repetitions);
    std::fflush(stdout);
}

void benchBatch(int repetitions)
{
    // Three saved projects of 5 s each from different parts of the clip.
    QStringList projects;
    for (int i = 0; i < 3; ++i) {
        Project project;
        fillTimeline(project, {{(10 + 40 * i) * Second, (15 + 40 * i) * Second}});
        const QString path = workDir->filePath(QStringLiteral("project%1.vvp").arg(i));
        project.save(path);
        projects << path;
    }
    const QString out = workDir->filePath(QStringLiteral("batch"));
    const auto clearOut = [&] { QDir(out).removeRecursively(); };
    compare("batch of three", repetitions,
            [&] {
                clearOut();
                QList<BatchJob> jobs;
                for (const QString &path : projects) {
                    BatchJob job;
                    job.projectPath = path;
                    job.outputName = QFileInfo(path).baseName();
                    jobs << job;
                }
                BatchExportService service;
                QElapsedTimer timer;
                timer.start();
                if (!service.start(jobs, out))
                    std::fprintf(stderr, "batch refused\n");
                waitFor(&service, &BatchExportService::finished);
                return double(timer.nsecsElapsed()) / 1e6;
            },
            [&] {
                clearOut();
                QDir().mkpath(out);
                QElapsedTimer timer;
                timer.start();
                for (const QString &path : projects) {
                    Project project;
                    project.load(path);
                    ExportService service;
                    service.start(project, out + QLatin1Char('/') + QFileInfo(path).baseName() + QStringLiteral(".mp4"),
                                  nullptr, batchExportSettings(exportPresets().first()));
                    waitFor(&service, &ExportService::finished);
                }
                return double(timer.nsecsElapsed()) / 1e6;
            });
}

bool makeClip()
{
    // Kept between runs: making it takes a while.
    const QString folder = QDir::tempPath() + QStringLiteral("/vvs-bench-preview");
    QDir().mkpath(folder);
    clipPath = folder + QStringLiteral("/clip-120s-1080p-gop60.mp4");
    if (QFileInfo(clipPath).size() > 0)
        return true;
    std::printf("making the 120 s 1080p clip...\n");
    std::fflush(stdout);
    const QString partial = folder + QStringLiteral("/making.mp4");
    runPlain({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("testsrc2=size=1920x1080:rate=30"), QStringLiteral("-f"), QStringLiteral("lavfi"),
              QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000"), QStringLiteral("-t"),
              QString::number(ClipSeconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
              QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-g"), QStringLiteral("60"),
              QStringLiteral("-keyint_min"), QStringLiteral("60"), QStringLiteral("-sc_threshold"), QStringLiteral("0"),
              QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
              partial});
    return QFile::rename(partial, clipPath);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // previews go to a scratch cache
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    workDir = &dir;
    if (!makeClip())
        return 1;
    const QStringList which = app.arguments().mid(2);
    if (which.isEmpty() || which.contains(QStringLiteral("stills")))
        benchStills(repetitions);
    if (which.isEmpty() || which.contains(QStringLiteral("composed")))
        benchComposed(repetitions);
    if (which.isEmpty() || which.contains(QStringLiteral("edited")))
        benchEditedTimeline(repetitions);
    if (which.contains(QStringLiteral("save"))) {
        // The edited timeline as a project, to open in the editor and play.
        Project project;
        fillEditedTimeline(project);
        const QString path = QFileInfo(clipPath).absolutePath() + QStringLiteral("/edited.vvp");
        std::printf("%s %s\n", project.save(path) ? "saved" : "could not save", qPrintable(path));
    }
    if (which.isEmpty() || which.contains(QStringLiteral("batch")))
        benchBatch(std::max(1, repetitions / 2));
    return 0;
}
