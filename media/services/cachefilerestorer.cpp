/*
 * Finds assets whose cache pictures are gone or outdated and has them remade on the media work
 * pool. check() hands each asset not yet looked at to request(), which starts a run; the finished
 * handler then reports the paths and either asks again or records a failure. forget() moves the
 * generation on, which tells that handler the cache was emptied meanwhile.
 */
#include "media/services/cachefilerestorer.h"

#include "media/services/mediacache.h"
#include "media/services/mediapool.h"
#include "media/services/mediaprobe.h"
#include "media/services/sourcerecheck.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace vvs {

CacheFileRestorer::CacheFileRestorer(QObject *parent)
    : QObject(parent)
{
}

bool CacheFileRestorer::needsRestoring(const MediaAsset &asset)
{
    if (asset.missing || asset.path.isEmpty() || !QFileInfo::exists(asset.path)
        || SourceRecheck::picturesOfAnotherFile(asset, asset))
        return false;
    const bool wantsThumbnail = asset.kind == MediaKind::Video || asset.kind == MediaKind::Image;
    const bool wantsWaveform = asset.hasAudio || asset.kind == MediaKind::Audio;
    if (wantsThumbnail && (asset.thumbnailPath.isEmpty() || !QFileInfo::exists(asset.thumbnailPath)))
        return true;
    // The current name depends on the file's size and modification time, so an outdated path fails
    // here even while its file exists.
    return wantsWaveform
           && (asset.waveformPath != waveformCachePath(asset.path) || !QFileInfo::exists(asset.waveformPath));
}

void CacheFileRestorer::check(const QList<MediaAsset> &assets)
{
    for (const MediaAsset &asset : assets) {
        if (m_looked.contains(asset.id))
            continue;
        m_looked.insert(asset.id);
        request(asset);
    }
}

void CacheFileRestorer::request(const MediaAsset &asset)
{
    // forget() leaves m_failed alone, so a failed asset stays refused.
    if (m_running.contains(asset.id) || m_failed.contains(asset.id) || !needsRestoring(asset))
        return;
    m_running.insert(asset.id);
    auto *watcher = new QFutureWatcher<MediaAsset>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation = m_generation] {
        const MediaAsset made = watcher->result();
        watcher->deleteLater();
        // Must come before request(made) below, which would otherwise return at once.
        m_running.remove(made.id);
        emit restored(made.id, made.thumbnailPath, made.waveformPath);
        if (generation != m_generation)
            request(made); // the cache was emptied while it ran
        else if (needsRestoring(made))
            m_failed.insert(made.id);
    });
    // Set after connecting, so that a quick run's end is not missed.
    watcher->setFuture(QtConcurrent::run(mediaWorkPool(), &MediaProbe::makeCacheFiles, asset));
}

void CacheFileRestorer::forget()
{
    m_looked.clear();
    ++m_generation;
}

} // namespace vvs
