#include "media/services/sourcerecheck.h"

#include "document/sourcefacts.h"

#include "media/services/mediacache.h"
#include "media/services/mediapool.h"
#include "media/services/mediaprobe.h"
#include "media/services/mediarefusal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace vvs {
namespace {

SourceRecheck::FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// The facts only: the thumbnail and waveform of a file that is not the one
// the record describes are made afterwards, so an export waits for ffprobe
// alone. An unchanged file keeps the record's pictures (the cache restorer
// makes them again when their files are gone).
SourceRecheck::Result probeSource(const MediaAsset &asset)
{
    SourceRecheck::Result result;
    result.assetId = asset.id;
    result.stamp = stampOf(asset.path);
    result.fresh = MediaProbe::probeStreams(asset.path);
    result.fresh.id = asset.id;
    const bool otherPictures = SourceRecheck::picturesOfAnotherFile(asset, result.fresh);
    if (!otherPictures) {
        result.fresh.thumbnailPath = asset.thumbnailPath;
        result.fresh.waveformPath = asset.waveformPath;
    }
    result.needsPictures =
        mediaRefusal(result.fresh).isEmpty() && (otherPictures || !sameSourceFacts(asset, result.fresh));
    return result;
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

SourceRecheck::SourceRecheck(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<vvs::MediaAsset>();
}

void SourceRecheck::forget()
{
    m_seen.clear();
}

void SourceRecheck::remember(const MediaAsset &probed)
{
    m_seen.insert(probed.id, Seen{probed.path, stampOf(probed.path), true, probed});
}

bool SourceRecheck::needsProbe(const MediaAsset &asset) const
{
    if (asset.missing || asset.path.isEmpty() || m_running.contains(asset.id))
        return false;
    const FileStamp now = stampOf(asset.path);
    if (now.size < 0)
        return false; // gone: the presence check shows it as offline
    const auto seen = m_seen.constFind(asset.id);
    return seen == m_seen.constEnd() || seen->path != asset.path || seen->stamp != now;
}

void SourceRecheck::recheck(const QList<MediaAsset> &assets)
{
    for (const MediaAsset &asset : assets) {
        if (!needsProbe(asset))
            continue;
        auto *watcher = new QFutureWatcher<Result>(this);
        m_running.insert(asset.id, watcher);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            const Result result = watcher->result();
            watcher->deleteLater();
            if (m_running.value(result.assetId) != watcher)
                return;
            m_running.remove(result.assetId);
            take(result);
            // After take(), so the records are corrected before a check ends.
            // A copy: a check's end may start another one.
            const QList<QPointer<SourceCheck>> checks = m_checks;
            for (const QPointer<SourceCheck> &check : checks) {
                if (check)
                    check->taken(result.assetId);
            }
            m_checks.removeIf([](const QPointer<SourceCheck> &check) { return !check || !check->isWaiting(); });
        });
        watcher->setFuture(QtConcurrent::run(sourceCheckPool(), probeSource, asset));
    }
}

SourceCheck *SourceRecheck::check(const QList<MediaAsset> &assets, QObject *parent)
{
    recheck(assets);
    QSet<QUuid> waiting;
    for (const MediaAsset &asset : assets) {
        if (m_running.contains(asset.id))
            waiting.insert(asset.id);
    }
    if (waiting.isEmpty())
        return nullptr;
    auto *check = new SourceCheck(waiting, parent);
    m_checks.append(check);
    return check;
}

SourceCheck::SourceCheck(const QSet<QUuid> &waiting, QObject *parent)
    : QObject(parent)
    , m_waiting(waiting)
    , m_total(waiting.size())
{
}

void SourceCheck::cancel()
{
    m_cancelled = true;
}

void SourceCheck::taken(const QUuid &assetId)
{
    if (m_cancelled || !m_waiting.remove(assetId))
        return;
    emit progress(int((m_total - m_waiting.size()) * 100 / m_total));
    if (m_waiting.isEmpty())
        emit finished();
}

void SourceRecheck::take(const Result &result)
{
    const QString refusal = mediaRefusal(result.fresh);
    const bool usable = refusal.isEmpty();
    const auto before = m_seen.constFind(result.assetId);
    // Said once per change of the file, not at every look.
    const bool toldAlready = before != m_seen.constEnd() && !before->usable && before->path == result.fresh.path
                             && before->stamp == result.stamp;
    m_seen.insert(result.assetId, Seen{result.fresh.path, result.stamp, usable, result.fresh});
    if (usable) {
        emit probed(result.assetId, result.fresh);
        if (result.needsPictures && m_makesPictures)
            makePictures(result);
    } else if (!toldAlready && result.stamp.size >= 0)
        emit unusable(result.assetId, result.fresh.path, refusal);
}

void SourceRecheck::makePictures(const Result &result)
{
    if (m_picturing.contains(result.assetId))
        return; // the run under way ends first; the next look starts another
    m_picturing.insert(result.assetId);
    auto *watcher = new QFutureWatcher<MediaAsset>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, stamp = result.stamp] {
        const MediaAsset made = watcher->result();
        watcher->deleteLater();
        m_picturing.remove(made.id);
        // Only for the file as it was probed: a later change is probed anew.
        const auto seen = m_seen.find(made.id);
        if (seen == m_seen.end() || !seen->usable || seen->path != made.path || seen->stamp != stamp)
            return;
        seen->fresh.thumbnailPath = made.thumbnailPath;
        seen->fresh.waveformPath = made.waveformPath;
        emit picturesMade(made.id, made);
    });
    // With the import's own work.
    watcher->setFuture(QtConcurrent::run(mediaWorkPool(), &MediaProbe::makeCacheFiles, result.fresh));
}

const MediaAsset *SourceRecheck::confirmed(const MediaAsset &asset) const
{
    const auto seen = m_seen.constFind(asset.id);
    if (seen == m_seen.constEnd() || !seen->usable || seen->path != asset.path)
        return nullptr;
    return &seen->fresh;
}

bool SourceRecheck::picturesOfAnotherFile(const MediaAsset &record, const MediaAsset &probed)
{
    if (!record.thumbnailPath.isEmpty())
        return fileName(record.thumbnailPath) != fileName(thumbnailCachePath(probed.path));
    if (record.waveformPath.isEmpty())
        return false;
    // A sound's waveform, in its current form or the older one of the same file.
    const QString name = fileName(record.waveformPath);
    return name != fileName(waveformCachePath(probed.path))
           && name != cacheFileKey(fileIdentityKeyText(probed.path)) + QStringLiteral(".wave");
}

} // namespace vvs
