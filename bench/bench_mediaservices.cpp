// Background media jobs against plain ffmpeg runs in the same process:
// - a proxy of a 10-second 1080p clip through ProxyService against ffmpeg
//   with the very same arguments (goal: within 1.05x);
// - the filmstrip of a 10-minute 1080p clip (key frames every 2 s) and of a
//   150 s 1080p clip with sparse key frames (every 10 s, what x264 gives by
//   default at 25 fps) through FilmstripService, against decoding the whole
//   clip and against the strip made by decoding every frame (goal: a quarter
//   of the full decode or less). The sparse clip's picture carries its time
//   as a brightness in its middle; its cases report how far each tile is
//   from its slot (worst_early_s, worst_late_s) and how many are black.
// Every case runs once; wall time is what counts. The test media are made
// on the first run and kept in the temporary folder for later runs.
// Run by hand: ./bench/bench_mediaservices [--benchmark_filter=...]
#include "benchmain.h"
#include "document/project.h"
#include "media/services/filmstripservice.h"
#include "media/services/proxyservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace vvs;

namespace {

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// 10 s of 1080p at 25 fps with sound.
QString proxySource()
{
    const QString path = QDir(benchmedia::mediaFolder()).filePath("proxy-source-1080p.mp4");
    if (!QFileInfo::exists(path))
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=10", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-c:a", "aac",
                "-shortest", path});
    return path;
}

// 10 minutes of 1080p at 25 fps, a key frame every 2 s: 30 s encoded once
// and joined twenty times by stream copy.
QString longSource()
{
    const QString path = QDir(benchmedia::mediaFolder()).filePath("filmstrip-source-10min-1080p.mp4");
    if (QFileInfo::exists(path))
        return path;
    const QString piece = QDir(benchmedia::mediaFolder()).filePath("piece-30s.mp4");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=30", "-c:v", "libx264", "-preset",
            "veryfast", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", piece});
    const QString list = QDir(benchmedia::mediaFolder()).filePath("pieces.txt");
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    for (int i = 0; i < 20; ++i)
        file.write("file 'piece-30s.mp4'\n");
    file.close();
    ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", path});
    return path;
}

// 150 s of 1080p at 25 fps, a key frame every 10 s (-g 250): the test
// picture with a patch in the middle whose brightness rises from 40 at 0 s
// to 240 at the end, so that a tile tells which instant it shows.
constexpr int SparseSeconds = 150;
constexpr int SparseGopSeconds = 10;

QString sparseSource()
{
    const QString path = QDir(benchmedia::mediaFolder()).filePath("filmstrip-source-150s-gop10-1080p.mp4");
    if (!QFileInfo::exists(path))
        ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=%1").arg(SparseSeconds),
                "-f", "lavfi", "-i",
                QStringLiteral("color=black:size=480x270:rate=25:duration=%1,format=gray,geq=lum='40+T*200/%1'")
                    .arg(SparseSeconds),
                "-filter_complex", "[0:v][1:v]overlay=(W-w)/2:(H-h)/2:format=auto,format=yuv420p", "-c:v",
                "libx264", "-preset", "veryfast", "-g", "250", "-sc_threshold", "0", path});
    return path;
}

// The two filmstrip sources: 0 the 10-minute clip, 1 the sparse one.
QString filmstripSource(int64_t which)
{
    return which == 0 ? longSource() : sparseSource();
}

Tick filmstripSourceDuration(int64_t which)
{
    return (which == 0 ? 600 : SparseSeconds) * TicksPerSecond;
}

// How the tiles of the sparse clip's strip sit against their slots: the
// instant each shows, read from the middle patch, against its slot's start.
void reportSparseTiles(benchmark::State &state, const QString &stripPath)
{
    const QImage strip(stripPath);
    if (strip.width() < FilmstripTileCount * FilmstripTileWidth) {
        state.SkipWithError("the strip has the wrong size");
        return;
    }
    const double slot = double(SparseSeconds) / FilmstripTileCount;
    double early = 0;
    double late = 0;
    int black = 0;
    for (int tile = 0; tile < FilmstripTileCount; ++tile) {
        const int level = qGray(strip.pixel(tile * FilmstripTileWidth + FilmstripTileWidth / 2,
                                            FilmstripTileHeight / 2));
        if (level < 30) {
            ++black;
            continue;
        }
        const double shown = (level - 40) * double(SparseSeconds) / 200.0;
        early = std::max(early, tile * slot - shown);
        late = std::max(late, shown - tile * slot);
    }
    state.counters["black_tiles"] = black;
    state.counters["worst_early_s"] = early; // goal: one key frame interval (10 s) or less
    state.counters["worst_late_s"] = late;   // goal: one slot (2.5 s) or less
}

void BM_ProxyService(benchmark::State &state)
{
    QTemporaryDir out;
    Project project;
    MediaAsset asset;
    asset.path = proxySource();
    asset.kind = MediaKind::Video;
    project.assets << asset;
    for (auto _ : state) {
        ProxyService service(&project);
        QEventLoop loop;
        QObject::connect(&service, &ProxyService::finished, &loop, &QEventLoop::quit);
        service.start(out.path());
        loop.exec();
        if (project.assets.first().proxyPath.isEmpty())
            state.SkipWithError("no proxy was made");
    }
}
BENCHMARK(BM_ProxyService)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ProxyPlainFfmpeg(benchmark::State &state)
{
    QTemporaryDir out;
    const QString source = proxySource();
    for (auto _ : state) {
        QProcess process;
        process.start("ffmpeg", ProxyService::proxyArguments(source, out.filePath("plain.mp4")));
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(BM_ProxyPlainFfmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FilmstripService(benchmark::State &state)
{
    QTemporaryDir out;
    MediaAsset asset;
    asset.path = filmstripSource(state.range(0));
    asset.kind = MediaKind::Video;
    asset.duration = filmstripSourceDuration(state.range(0));
    for (auto _ : state) {
        FilmstripService service;
        QEventLoop loop;
        bool made = false;
        QObject::connect(&service, &FilmstripService::ready, &loop, [&] {
            made = true;
            loop.quit();
        });
        service.request(asset, out.path());
        loop.exec();
        if (!made)
            state.SkipWithError("no strip was made");
    }
    if (state.range(0) == 1)
        reportSparseTiles(state, FilmstripService::stripPathFor(asset, out.path()));
}
BENCHMARK(BM_FilmstripService)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The strip as first designed: every frame decoded, 60 kept.
void BM_FilmstripEveryFrame(benchmark::State &state)
{
    QTemporaryDir out;
    const QString source = filmstripSource(state.range(0));
    const double rate = double(FilmstripTileCount) * TicksPerSecond / double(filmstripSourceDuration(state.range(0)));
    for (auto _ : state) {
        QProcess process;
        process.start("ffmpeg", {"-nostdin", "-y", "-i", source, "-vf",
                                 QStringLiteral("fps=%1,scale=64:36:force_original_aspect_ratio=decrease,"
                                                "pad=64:36:(ow-iw)/2:(oh-ih)/2:color=black,tile=60x1")
                                     .arg(rate, 0, 'f', 6),
                                 "-frames:v", "1", "-update", "1", out.filePath("strip.png")});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
    }
    if (state.range(0) == 1)
        reportSparseTiles(state, out.filePath("strip.png"));
}
BENCHMARK(BM_FilmstripEveryFrame)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FullDecode(benchmark::State &state)
{
    const QString source = filmstripSource(state.range(0));
    for (auto _ : state) {
        QProcess process;
        process.start("ffmpeg", {"-nostdin", "-i", source, "-an", "-f", "null", "-"});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
// Argument: 0 the 10-minute clip, 1 the 150 s clip with sparse key frames.
BENCHMARK(BM_FullDecode)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchmedia::runInCoreApplication(argc, argv);
}
