// The waveform file of a 10-minute 48 kHz stereo sound, made by the probe
// (full-band window peaks from a streamed WAV run) against the earlier rule,
// FFmpeg resampling to 200 values a second with its whole output read at
// the end (goal: within 1.3x of its time, under 50 MB). Both for AAC and for
// PCM WAV sources. peak_MB is this process's peak resident memory during the
// run; child_MB the largest FFmpeg child so far (run one case alone, with
// --benchmark_filter, for a figure of its own).
// Run by hand: ./bench/bench_waveform [--benchmark_filter=...]
#include "benchmain.h"
#include "document/model.h"
#include "media/services/mediacache.h"
#include "media/services/mediaprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace vvs;

namespace {

// Ten minutes of stereo: a tone on the left, noise on the right.
QString longSound(const QString &suffix, const QStringList &codec)
{
    const QString path = QDir(benchmedia::mediaFolder()).filePath("waveform-source-10min." + suffix);
    if (QFileInfo::exists(path))
        return path;
    QProcess process;
    process.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "aevalsrc=0.5*sin(440*2*PI*t)|0.3*(random(0)-0.5):s=48000:d=600"}
                                + codec + QStringList{path});
    process.waitForFinished(-1);
    return path;
}

// Resets the peak resident size, so that the next reading is this run's.
void resetPeakMemory()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double peakMemoryMb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void reportMemory(benchmark::State &state)
{
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["peak_MB"] = peakMemoryMb();
    state.counters["child_MB"] = double(children.ru_maxrss) / 1024.0;
}

void runProbe(benchmark::State &state, const QString &source)
{
    MediaAsset asset;
    asset.path = source;
    asset.kind = MediaKind::Audio;
    asset.hasAudio = true;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(waveformCachePath(source));
        resetPeakMemory();
        state.ResumeTiming();
        const MediaAsset made = MediaProbe::makeCacheFiles(asset);
        if (made.waveformPath.isEmpty())
            state.SkipWithError("no waveform");
        state.counters["values"] = double(QFileInfo(made.waveformPath).size() / 2);
    }
    reportMemory(state);
}

void runResampled(benchmark::State &state, const QString &source)
{
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        state.ResumeTiming();
        QProcess process;
        process.start("ffmpeg", {"-nostdin", "-v", "error", "-i", source, "-vn", "-ac", "1", "-ar", "200", "-f",
                                 "s16le", "pipe:1"});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
        state.counters["values"] = double(process.readAllStandardOutput().size() / 2);
    }
    reportMemory(state);
}

const QStringList Aac{"-c:a", "aac", "-b:a", "192k"};

void BM_WaveformPeaksAac(benchmark::State &state)
{
    runProbe(state, longSound("m4a", Aac));
}
void BM_WaveformResampledAac(benchmark::State &state)
{
    runResampled(state, longSound("m4a", Aac));
}
void BM_WaveformPeaksWav(benchmark::State &state)
{
    runProbe(state, longSound("wav", {}));
}
void BM_WaveformResampledWav(benchmark::State &state)
{
    runResampled(state, longSound("wav", {}));
}
BENCHMARK(BM_WaveformPeaksAac)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WaveformResampledAac)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WaveformPeaksWav)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WaveformResampledWav)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchmedia::runInCoreApplication(argc, argv);
}
