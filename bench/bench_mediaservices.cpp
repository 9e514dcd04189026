// Background media jobs against plain ffmpeg runs in the same process:
// - a proxy of a 10-second 1080p clip through ProxyService against ffmpeg
//   with the very same arguments (goal: within 1.05x);
// - the filmstrip of a 10-minute 1080p clip (key frames every 2 s) through
//   FilmstripService against decoding the whole clip, and against the strip
//   made by decoding every frame (goal: a quarter of the full decode or less).
// Every case runs once; wall time is what counts. The test media are made
// on the first run and kept in the temporary folder for later runs.
// Run by hand: ./bench/bench_mediaservices [--benchmark_filter=...]
#include "document/project.h"
#include "media/services/filmstripservice.h"
#include "media/services/proxyservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vvs;

namespace {

QString mediaFolder()
{
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath("vvs-bench-media");
    QDir().mkpath(folder);
    return folder;
}

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// 10 s of 1080p at 25 fps with sound.
QString proxySource()
{
    const QString path = QDir(mediaFolder()).filePath("proxy-source-1080p.mp4");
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
    const QString path = QDir(mediaFolder()).filePath("filmstrip-source-10min-1080p.mp4");
    if (QFileInfo::exists(path))
        return path;
    const QString piece = QDir(mediaFolder()).filePath("piece-30s.mp4");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=30", "-c:v", "libx264", "-preset",
            "veryfast", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", piece});
    const QString list = QDir(mediaFolder()).filePath("pieces.txt");
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    for (int i = 0; i < 20; ++i)
        file.write("file 'piece-30s.mp4'\n");
    file.close();
    ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", path});
    return path;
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
    asset.path = longSource();
    asset.kind = MediaKind::Video;
    asset.duration = 600 * TicksPerSecond;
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
}
BENCHMARK(BM_FilmstripService)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The strip as first designed: every frame decoded, 60 kept.
void BM_FilmstripEveryFrame(benchmark::State &state)
{
    QTemporaryDir out;
    const QString source = longSource();
    for (auto _ : state) {
        QProcess process;
        process.start("ffmpeg", {"-nostdin", "-y", "-i", source, "-vf",
                                 "fps=0.100000,scale=64:36:force_original_aspect_ratio=decrease,"
                                 "pad=64:36:(ow-iw)/2:(oh-ih)/2:color=black,tile=60x1",
                                 "-frames:v", "1", "-update", "1", out.filePath("strip.png")});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(BM_FilmstripEveryFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FullDecode(benchmark::State &state)
{
    const QString source = longSource();
    for (auto _ : state) {
        QProcess process;
        process.start("ffmpeg", {"-nostdin", "-i", source, "-an", "-f", "null", "-"});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(BM_FullDecode)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
