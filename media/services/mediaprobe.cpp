#include "media/services/mediaprobe.h"

#include "app/text/translation.h"
#include "media/services/mediacache.h"
#include "media/services/mediasuffixes.h"
#include "media/services/probeoutput.h"
#include "media/services/toollocator.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

namespace vvs {
namespace {

constexpr int ProbeTimeoutMs = 15000;
constexpr int KillWaitMs = 2000;
constexpr int ThumbnailTimeoutMs = 30000;
constexpr int WaveformTimeoutMs = 120000;
constexpr Tick ImageDuration = 5000000;

bool endedCleanly(const QProcess &process)
{
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Returns false when ffprobe did not end in time (or never started).
bool runProbe(MediaAsset &asset)
{
    QProcess process;
    process.start(toolExecutable(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"),
                   QStringLiteral("-show_entries"), probeShowEntries(),
                   QStringLiteral("-of"), QStringLiteral("json"), asset.path});
    if (!process.waitForFinished(ProbeTimeoutMs)) {
        process.kill();
        process.waitForFinished(KillWaitMs);
        return false;
    }
    // The exit code does not matter: whatever JSON came out is used.
    applyProbeOutput(asset, process.readAllStandardOutput());
    return true;
}

void makeThumbnail(MediaAsset &asset)
{
    const QString target = thumbnailCachePath(asset.path);
    if (QFileInfo::exists(target)) {
        asset.thumbnailPath = target;
        return;
    }
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")};
    if (asset.kind == MediaKind::Video && asset.duration > 0) {
        const double middle = static_cast<double>(asset.duration) / 2.0 / TicksPerSecond;
        arguments << QStringLiteral("-ss") << QString::number(middle, 'f', 3);
    }
    arguments << QStringLiteral("-i") << asset.path << QStringLiteral("-frames:v")
              << QStringLiteral("1") << QStringLiteral("-update") << QStringLiteral("1")
              << QStringLiteral("-vf") << QStringLiteral("scale=192:-2") << QStringLiteral("-y")
              << target;

    QProcess process;
    process.start(toolExecutable(QStringLiteral("ffmpeg")), arguments);
    // A run still going is killed when the process object goes.
    if (process.waitForFinished(ThumbnailTimeoutMs) && endedCleanly(process)
        && QFileInfo::exists(target))
        asset.thumbnailPath = target;
}

void makeWaveform(MediaAsset &asset)
{
    const QString target = waveformCachePath(asset.path);
    if (QFileInfo::exists(target)) {
        asset.waveformPath = target;
        return;
    }
    QProcess process;
    process.start(toolExecutable(QStringLiteral("ffmpeg")),
                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                   QStringLiteral("-i"), asset.path, QStringLiteral("-vn"),
                   QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                   QStringLiteral("200"), QStringLiteral("-f"), QStringLiteral("s16le"),
                   QStringLiteral("pipe:1")});
    if (!process.waitForFinished(WaveformTimeoutMs) || !endedCleanly(process))
        return;
    const QByteArray samples = process.readAllStandardOutput();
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
    watcher->setFuture(QtConcurrent::mapped(QThreadPool::globalInstance(), paths, &MediaProbe::probeFile));
}

MediaAsset MediaProbe::probeFile(const QString &path)
{
    MediaAsset asset;
    const QFileInfo info(path);
    asset.path = info.absoluteFilePath();
    asset.displayName = info.fileName();
    asset.kind = mediaKindForSuffix(info.suffix().toLower());

    if (asset.kind == MediaKind::Image) {
        // Measured like a video so it is fitted by its own aspect; an image
        // stays a still of fixed length whatever its container says.
        runProbe(asset);
        asset.duration = ImageDuration;
        asset.frameRate = 0.0;
        asset.hasAudio = false;
        asset.interlaced = false;
    } else if (!runProbe(asset)) {
        return asset;
    }

    if (asset.kind == MediaKind::Video || asset.kind == MediaKind::Image)
        makeThumbnail(asset);
    if (asset.hasAudio || asset.kind == MediaKind::Audio)
        makeWaveform(asset);
    return asset;
}

void MediaProbe::onResultReady(QFutureWatcher<MediaAsset> *watcher, int index)
{
    const MediaAsset asset = watcher->resultAt(index);
    if (!QFileInfo::exists(asset.path)) {
        emit failed(asset.path, vvs::tr("ファイルが見つかりません"));
        return;
    }
    emit assetReady(asset);
    if (asset.kind != MediaKind::Image && asset.duration <= 0) {
        // Shown as written in both languages.
        emit failed(asset.path,
                    QStringLiteral("再生時間を取得できませんでした。ffprobeが実行フォルダーにあるか、"
                                   "ファイルが壊れていないか確認してください。"));
    }
}

} // namespace vvs
