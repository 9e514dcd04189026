/*
 * Swaps an asset's thumbnail and waveform paths and records each swap per asset, so that old paths
 * coming back with a loaded snapshot can be exchanged for the current ones. A request takes effect
 * at once or, while an edit scope is open, joins a queue that the outermost scope's end replays in
 * order.
 */
#include "document/project.h"

#include <utility>

namespace vvs {

namespace {

// Remembers that `now` took the place of `old`, keeping every chain short:
// a path replaced twice leads to the last replacement at once, and a path
// in use again stands for itself.
void rememberReplacement(QHash<QString, QString> &replacements, const QString &old, const QString &now)
{
    if (old == now)
        return;
    // With a to b stored, replacing b by c turns that entry into a to c and then adds b to c, so
    // one lookup is enough.
    for (QString &later : replacements) {
        if (later == old)
            later = now;
    }
    replacements.remove(now);
    replacements.insert(old, now);
}

bool replace(QString &path, const QHash<QString, QString> &replacements)
{
    const auto found = replacements.constFind(path);
    if (found == replacements.constEnd())
        return false;
    path = *found;
    return true;
}

} // namespace

void Project::replaceCachePictures(const QUuid &assetId, const QString &thumbnailPath, const QString &waveformPath)
{
    const CachePictures pictures{assetId, thumbnailPath, waveformPath};
    if (m_openEditScopes > 0)
        m_waitingPictures.append(pictures);
    else
        takeCachePictures(pictures);
}

void Project::takeCachePictures(const CachePictures &pictures)
{
    // The asset may be gone by the time a queued request runs; the request is then dropped.
    MediaAsset *record = asset(pictures.assetId);
    if (!record)
        return;
    const QString thumbnail = pictures.thumbnailPath.isEmpty() ? record->thumbnailPath : pictures.thumbnailPath;
    const QString waveform = pictures.waveformPath.isEmpty() ? record->waveformPath : pictures.waveformPath;
    if (record->thumbnailPath == thumbnail && record->waveformPath == waveform)
        return;
    // Must come before the record is overwritten, because its present paths become the keys.
    rememberReplacement(m_thumbnailReplacements[record->id], record->thumbnailPath, thumbnail);
    rememberReplacement(m_waveformReplacements[record->id], record->waveformPath, waveform);
    record->thumbnailPath = thumbnail;
    record->waveformPath = waveform;
    emit cachePicturesChanged(record->id);
}

void Project::editScopeClosed()
{
    if (--m_openEditScopes > 0)
        return;
    m_openEditScopes = 0;
    // Emptied before the loop, so a signal receiver that opens and closes a scope cannot replay
    // the same requests.
    const QList<CachePictures> waiting = std::exchange(m_waitingPictures, {});
    for (const CachePictures &pictures : waiting)
        takeCachePictures(pictures);
}

QList<QUuid> Project::bringBackReplacedPictures()
{
    QList<QUuid> changedAssets;
    for (MediaAsset &record : assets) {
        // Two separate calls, since joining them with || would skip the waveform whenever the
        // thumbnail changed.
        const bool thumbnail = replace(record.thumbnailPath, m_thumbnailReplacements.value(record.id));
        const bool waveform = replace(record.waveformPath, m_waveformReplacements.value(record.id));
        if (thumbnail || waveform)
            changedAssets.append(record.id);
    }
    return changedAssets;
}

void Project::forgetReplacedPictures()
{
    m_thumbnailReplacements.clear();
    m_waveformReplacements.clear();
    m_waitingPictures.clear();
}

} // namespace vvs
