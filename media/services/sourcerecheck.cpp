#include "media/services/sourcerecheck.h"

#include "document/project.h"
#include "document/sourcefacts.h"

#include "media/services/mediacache.h"
#include "media/services/mediaprobe.h"
#include "media/services/mediarefusal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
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

SourceRecheck::Result probeSource(const MediaAsset &asset)
{
    SourceRecheck::Result result;
    result.assetId = asset.id;
    result.stamp = stampOf(asset.path);
    result.fresh = MediaProbe::probeStreams(asset.path);
    result.fresh.id = asset.id;
    // Pictures are made only for a file that is not the one the record
    // describes; an unchanged one keeps the record's (the cache restorer
    // makes them again when their files are gone).
    if (mediaRefusal(result.fresh).isEmpty()
        && (!sameSourceFacts(asset, result.fresh) || SourceRecheck::picturesOfAnotherFile(asset, result.fresh))) {
        result.fresh = MediaProbe::makeCacheFiles(result.fresh);
    } else {
        result.fresh.thumbnailPath = asset.thumbnailPath;
        result.fresh.waveformPath = asset.waveformPath;
    }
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
            // Taken already by recheckNow, which waited for it.
            if (m_running.value(result.assetId) != watcher)
                return;
            m_running.remove(result.assetId);
            take(result);
        });
        watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), probeSource, asset));
    }
}

void SourceRecheck::recheckNow(const QList<MediaAsset> &assets)
{
    QList<MediaAsset> due;
    for (const MediaAsset &asset : assets) {
        // One probed in the background right now is waited for and taken
        // here (the export cannot wait for a signal), not probed a second
        // time at once: both runs would write the same cache files, and the
        // later signal would bring back whatever the other run got.
        if (QFutureWatcher<Result> *running = m_running.take(asset.id))
            take(running->future().result());
        if (needsProbe(asset))
            due.append(asset);
    }
    if (due.isEmpty())
        return;
    // A pool of its own: the shared one may be busy with long imports.
    QThreadPool pool;
    const QList<Result> results = QtConcurrent::blockingMapped<QList<Result>>(&pool, due, probeSource);
    for (const Result &result : results)
        take(result);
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
    if (usable)
        emit probed(result.assetId, result.fresh);
    else if (!toldAlready && result.stamp.size >= 0)
        emit unusable(result.assetId, result.fresh.path, refusal);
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

void readSourcesAgain(Project &project)
{
    SourceRecheck recheck;
    QObject::connect(&recheck, &SourceRecheck::probed, &recheck, [&project](const QUuid &assetId, const MediaAsset &fresh) {
        MediaAsset *asset = project.asset(assetId);
        if (!asset || asset->path != fresh.path || !takeSourceFacts(*asset, fresh))
            return;
        asset->thumbnailPath = fresh.thumbnailPath;
        asset->waveformPath = fresh.waveformPath;
    });
    recheck.recheckNow(project.assets);
}

} // namespace vvs
