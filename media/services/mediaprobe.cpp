#include "media/services/mediaprobe.h"

#include "media/export/ffmpeglogscan.h"
#include "media/export/outputcommit.h"
#include "media/services/imagefilename.h"
#include "media/services/mediacache.h"
#include "media/services/mediapool.h"
#include "media/services/mediarefusal.h"
#include "media/services/mediasuffixes.h"
#include "media/services/probeoutput.h"
#include "media/services/processrunner.h"
#include "media/services/toollocator.h"
#include "media/services/waveformpeaks.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>

namespace vvs {
namespace {

constexpr int ProbeTimeoutMs = 15000;
constexpr int ThumbnailTimeoutMs = 30000;
constexpr int WaveformTimeoutMs = 120000;
constexpr Tick ImageDuration = 5000000;

QStringList pictureNameOptions(const MediaAsset &asset)
{
    return asset.kind == MediaKind::Image ? literalImageNameOptions(asset.path) : QStringList();
}

// Returns false when ffprobe did not end in time (or never started).
bool runProbe(MediaAsset &asset)
{
    // Its error output is only kept short: with no input watched, a run of
    // decode errors never stops a probe that may still finish.
    ProcessRunner runner;
    runner.setOutputMode(ProcessRunner::OutputMode::Keep);
    if (!runToEnd(runner, ffprobeExecutable(),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                              probeShowEntries(), QStringLiteral("-of"), QStringLiteral("json")}
                      + pictureNameOptions(asset) + QStringList{asset.path},
                  ProbeTimeoutMs))
        return false;
    // The exit code does not matter: whatever JSON came out is used.
    applyProbeOutput(asset, runner.output());
    return true;
}

// How many probes run at this moment, in any thread. Their FFmpeg runs share
// the cores: alone, a run may use them all; side by side, each gets a share,
// as FFmpeg would otherwise start a decoder, filter and encoder thread per
// core in every run (dozens of threads for one small picture).
std::atomic<int> probesRunning{0};

class RunningProbe
{
public:
    RunningProbe() { ++probesRunning; }
    ~RunningProbe() { --probesRunning; }
    RunningProbe(const RunningProbe &) = delete;
    RunningProbe &operator=(const RunningProbe &) = delete;
};

// 0 leaves FFmpeg's own choice (one thread per core).
int threadsPerRun()
{
    const int running = probesRunning.load();
    if (running <= 1)
        return 0;
    return std::max(1, QThread::idealThreadCount() / running);
}

// The options that bound the threads of a run's filter graphs (once per
// run), and of the decoder of the input they precede or the encoder of the
// output they belong to.
QStringList filterThreadArguments(int threads)
{
    if (threads <= 0)
        return {};
    return {QStringLiteral("-filter_threads"), QString::number(threads)};
}

QStringList codecThreadArguments(int threads)
{
    if (threads <= 0)
        return {};
    return {QStringLiteral("-threads"), QString::number(threads)};
}

// The full arguments of an ffmpeg run, whose inputs the runner watches. The
// run's output time comes with its error output, which tells a run reading
// past damage from one stuck on it.
QStringList ffmpegArguments(ProcessRunner &runner, int threads, const QStringList &arguments)
{
    const QStringList all = QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                        QStringLiteral("-progress"), QStringLiteral("pipe:2")}
                            + filterThreadArguments(threads) + arguments;
    runner.setWatchedInputs(FfmpegLogScanner::inputPaths(all));
    return all;
}

bool runFfmpeg(ProcessRunner &runner, const QStringList &arguments, int timeoutMs)
{
    return runToEnd(runner, toolExecutable(QStringLiteral("ffmpeg")), arguments, timeoutMs)
           && runner.failure() == ProcessRunner::Failure::None;
}

// True when an earlier probe already made `target`; it is then the result.
bool takeCached(const QString &target, QString &result)
{
    if (!QFileInfo::exists(target))
        return false;
    result = target;
    return true;
}

// The input part of the thumbnail run: the picture from the middle.
QStringList thumbnailInput(const MediaAsset &asset, int threads)
{
    QStringList arguments = codecThreadArguments(threads);
    if (asset.kind == MediaKind::Video && asset.duration > 0) {
        const double middle = static_cast<double>(asset.duration) / 2.0 / TicksPerSecond;
        arguments << QStringLiteral("-ss") << QString::number(middle, 'f', 3);
    }
    return arguments + pictureNameOptions(asset);
}

QStringList thumbnailOutput(const MediaAsset &asset, const QString &target, int threads)
{
    return QStringList{QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-update"),
                       QStringLiteral("1"), QStringLiteral("-vf"), thumbnailScale(asset.width, asset.height)}
        + codecThreadArguments(threads) + QStringList{QStringLiteral("-y"), target};
}

void makeThumbnail(MediaAsset &asset, int threads)
{
    const QString target = thumbnailCachePath(asset.path);
    if (takeCached(target, asset.thumbnailPath))
        return;
    // Written under a partial name and put in place only when it opens: a
    // picture cut short (a full disk) would otherwise be taken as made.
    ProcessRunner runner;
    const QString partial = runner.setCommittedOutput(target);
    if (runFfmpeg(runner,
                  ffmpegArguments(runner, threads,
                                  thumbnailInput(asset, threads) + QStringList{QStringLiteral("-i"), asset.path}
                                      + thumbnailOutput(asset, partial, threads)),
                  ThumbnailTimeoutMs))
        asset.thumbnailPath = target;
}

void storeWaveform(MediaAsset &asset, const QString &target, const QByteArray &samples)
{
    if (samples.isEmpty())
        return;
    // Written atomically so a reader never sees half a waveform.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(samples) != samples.size()) {
        file.cancelWriting();
        return;
    }
    if (file.commit())
        asset.waveformPath = target;
}

void makeWaveform(MediaAsset &asset, int threads)
{
    const QString target = waveformCachePath(asset.path);
    if (takeCached(target, asset.waveformPath))
        return;
    ProcessRunner runner;
    const QStringList arguments = ffmpegArguments(
        runner, threads, codecThreadArguments(threads) + QStringList{QStringLiteral("-i"), asset.path} + waveformOutputArguments());
    storeWaveform(asset, target,
                  collectWaveformPeaks(runner, toolExecutable(QStringLiteral("ffmpeg")), arguments, WaveformTimeoutMs));
}

// The thumbnail and the waveform of a video with sound from one FFmpeg run:
// starting FFmpeg costs more than the work on a short clip. The file is
// opened twice, the first time seeked and keeping only its pictures, the
// second keeping only its sound, so that each output picks the very stream
// a run of its own would. Returns false, leaving nothing behind, unless the
// run ended cleanly without a word and made both; the caller then makes
// them one at a time, as a run of their own may still succeed.
bool makeThumbnailAndWaveform(MediaAsset &asset, int threads)
{
    const QString thumbnail = thumbnailCachePath(asset.path);
    const QString waveform = waveformCachePath(asset.path);
    if (QFileInfo::exists(thumbnail) || QFileInfo::exists(waveform))
        return false;
    ProcessRunner runner;
    // The picture goes in place only with the peaks, and only when it opens.
    const QString partial = partialOutputPath(thumbnail);
    runner.setWrittenFile(partial);
    const QStringList arguments = ffmpegArguments(
        runner, threads,
        thumbnailInput(asset, threads)
            + QStringList{QStringLiteral("-discard:a"), QStringLiteral("all"), QStringLiteral("-i"), asset.path}
            + codecThreadArguments(threads)
            + QStringList{QStringLiteral("-discard:v"), QStringLiteral("all"), QStringLiteral("-i"), asset.path}
            + thumbnailOutput(asset, partial, threads) + waveformOutputArguments());
    // Empty unless the run ended cleanly in time.
    const QByteArray samples = collectWaveformPeaks(runner, toolExecutable(QStringLiteral("ffmpeg")), arguments,
                                                    ThumbnailTimeoutMs + WaveformTimeoutMs);
    if (samples.isEmpty() || runner.scan().printedLog() || !QFileInfo::exists(partial)
        || !commitPartialFile(partial, thumbnail)) {
        QFile::remove(partial);
        return false;
    }
    asset.thumbnailPath = thumbnail;
    storeWaveform(asset, waveform, samples);
    return true;
}

// The thumbnail and the waveform the record's kind asks for.
MediaAsset cacheFilesOf(MediaAsset asset)
{
    const bool wantsThumbnail = asset.kind == MediaKind::Video || asset.kind == MediaKind::Image;
    const bool wantsWaveform = asset.hasAudio || asset.kind == MediaKind::Audio;
    const int threads = threadsPerRun();
    if (wantsThumbnail && wantsWaveform && asset.kind == MediaKind::Video
        && makeThumbnailAndWaveform(asset, threads))
        return asset;
    if (wantsThumbnail)
        makeThumbnail(asset, threads);
    if (wantsWaveform)
        makeWaveform(asset, threads);
    return asset;
}

} // namespace

MediaProbe::MediaProbe(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<vvs::MediaAsset>();
}

void MediaProbe::probeFiles(const QStringList &paths)
{
    auto *watcher = new QFutureWatcher<MediaAsset>(this);
    connect(watcher, &QFutureWatcherBase::resultReadyAt, this,
            [this, watcher](int index) { onResultReady(watcher, index); });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        emit batchFinished();
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::mapped(mediaWorkPool(), paths, &MediaProbe::probeFile));
}

namespace {

// The record as ffprobe reads it, without cache files; `probed` is false
// when nothing was read (a file that is not regular, ffprobe not ending).
MediaAsset readStreams(const QString &path, bool &probed)
{
    probed = false;
    MediaAsset asset;
    const QFileInfo info(path);
    asset.path = info.absoluteFilePath();
    asset.displayName = info.fileName();
    asset.kind = mediaKindForSuffix(info.suffix().toLower());
    // Anything else is refused by its result without being opened.
    if (!isProbeableFile(asset.path))
        return asset;
    probed = true;

    if (asset.kind == MediaKind::Image) {
        // Measured like a video so it is fitted by its own aspect; an image
        // stays a still of fixed length whatever its container says.
        runProbe(asset);
        asset.duration = ImageDuration;
        asset.frameRate = 0.0;
        asset.hasAudio = false;
        asset.interlaced = false;
    } else if (!runProbe(asset)) {
        probed = false;
    } else {
        classifyByStreams(asset);
    }
    return asset;
}

} // namespace

MediaAsset MediaProbe::probeFile(const QString &path)
{
    const RunningProbe running;
    bool probed = false;
    const MediaAsset asset = readStreams(path, probed);
    return probed ? cacheFilesOf(asset) : asset;
}

MediaAsset MediaProbe::probeStreams(const QString &path)
{
    bool probed = false;
    return readStreams(path, probed);
}

MediaAsset MediaProbe::makeCacheFiles(MediaAsset asset)
{
    const RunningProbe running;
    // Paths of files gone or of an older form are no result.
    asset.thumbnailPath.clear();
    asset.waveformPath.clear();
    return cacheFilesOf(asset);
}

void MediaProbe::onResultReady(QFutureWatcher<MediaAsset> *watcher, int index)
{
    const MediaAsset asset = watcher->resultAt(index);
    // Nothing without a length or a picture enters the library.
    const QString refusal = mediaRefusal(asset);
    if (!refusal.isEmpty()) {
        emit failed(asset.path, refusal);
        return;
    }
    emit assetReady(asset);
}

} // namespace vvs
