#pragma once

#include "document/model.h"

#include <QObject>
#include <QSet>
#include <QUuid>

namespace vvs {

// Makes an asset's thumbnail and waveform again when their cache files are
// gone (the cache was emptied) or of an older form, by the probe's own runs
// on the thread pool. Each asset gets one run at a time, and one that failed
// is not tried again in this session. A record whose pictures are
// of another file than the one at its path now is left alone: the file was
// replaced, and reading it again (with its pictures) is another job's.
class CacheFileRestorer : public QObject
{
    Q_OBJECT

public:
    explicit CacheFileRestorer(QObject *parent = nullptr);

    // True when the asset's kind asks for a file that is missing, or its
    // waveform path is not the current cache name for its file.
    static bool needsRestoring(const MediaAsset &asset);

    // Starts a run for every asset not looked at since the last forget()
    // that needs one.
    void check(const QList<MediaAsset> &assets);
    // Starts a run for this asset when it needs one, whether looked at or not.
    void request(const MediaAsset &asset);
    // A newly opened project, or an emptied cache: every asset is looked at
    // afresh, and one whose run was under way is looked at again when the
    // run ends (the cache may have been emptied after it wrote).
    void forget();

    bool isBusy() const { return !m_running.isEmpty(); }
    bool isRestoring(const QUuid &assetId) const { return m_running.contains(assetId); }

signals:
    // The cache file paths of the asset now; empty where none could be made.
    void restored(const QUuid &assetId, const QString &thumbnailPath, const QString &waveformPath);

private:
    QSet<QUuid> m_looked;
    QSet<QUuid> m_running;
    QSet<QUuid> m_failed;
    int m_generation = 0; // counts forget()
};

} // namespace vvs
