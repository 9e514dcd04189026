// Export speed and memory against plain ffmpeg runs on the same 1080p clip.
// Every case runs once (exports take seconds); wall time is what counts.
// peak_MB is the highest resident set of any single ffmpeg run of the case.
// Run by hand: ./bench/bench_export [--benchmark_filter=...]
#include "benchmain.h"

#include "document/project.h"
#include "media/export/encoderargs.h"
#include "media/export/exportformats.h"
#include "media/export/exportservice.h"

#include "benchtimeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace vvs;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int SourceSeconds = 10;

QTemporaryDir *workDir = nullptr;
QString sourceClip;

// Highest resident set (VmHWM, kB) of any child of this process.
qint64 childrenPeakKb()
{
    qint64 peak = 0;
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() < 2 || fields[1] != self)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                peak = std::max(peak, line.mid(6).trimmed().split(' ').first().toLongLong());
        }
    }
    return peak;
}

// Runs the event loop until `done` fires, sampling the children's memory.
template<typename Sender, typename Signal>
qint64 waitSampling(Sender *sender, Signal signal)
{
    QEventLoop loop;
    qint64 peak = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, childrenPeakKb()); });
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    sampler.start(20);
    loop.exec();
    return peak;
}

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

void runExport(benchmark::State &state, const QList<std::pair<Tick, Tick>> &pieces)
{
    Project project;
    fillTimeline(project, pieces);
    const QString output = workDir->filePath(QStringLiteral("export.mp4"));
    for (auto _ : state) {
        ExportService service;
        bool ok = false;
        int runs = 0;
        QObject::connect(&service, &ExportService::logLine, [&runs](const QString &line) {
            runs += line.startsWith(QLatin1String("$ ")) ? 1 : 0;
        });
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
        state.counters["peak_MB"] = double(waitSampling(&service, &ExportService::finished)) / 1024.0;
        state.counters["clips"] = double(pieces.size());
        state.counters["ffmpeg_runs"] = double(runs);
        if (!ok)
            return;
    }
}

void runPlain(benchmark::State &state, const QStringList &inputSide)
{
    const QString output = workDir->filePath(QStringLiteral("plain.mp4"));
    const QStringList args = QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-v"),
                                         QStringLiteral("error")}
                             + inputSide + videoEncoderArgs(projectPreset(), true) + QStringList{output};
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        state.counters["peak_MB"] = double(waitSampling(&ffmpeg, &QProcess::finished)) / 1024.0;
        if (ffmpeg.exitCode() != 0)
            state.SkipWithError(ffmpeg.readAllStandardError().constData());
    }
}

const QList<std::pair<Tick, Tick>> ThreeCuts{{0, 3 * Second}, {4 * Second, 7 * Second}, {7500000, 10 * Second}};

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
    QList<std::pair<Tick, Tick>> pieces;
    for (int i = 0; i < state.range(0); ++i)
        pieces.append({(i % (SourceSeconds - 1)) * Second, (i % (SourceSeconds - 1) + 1) * Second});
    runExport(state, pieces);
}

} // namespace

BENCHMARK(BM_ExportOneClip)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlainOneClip)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportThreeCuts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlainThreeCuts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportManyClips)->Arg(10)->Arg(50)->Arg(150)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    return benchmedia::runWithTestClip(argc, argv, &workDir, &sourceClip, QStringLiteral("source-1080p.mp4"),
                                       SourceSeconds, true);
}
