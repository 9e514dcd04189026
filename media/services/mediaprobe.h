#pragma once

#include "document/model.h"

#include <QObject>
#include <QStringList>

template <typename T>
class QFutureWatcher;

namespace vvs {

// Turns media files into asset records on the media work pool, one
// task per file, and hands each record back on the GUI thread.
class MediaProbe : public QObject
{
    Q_OBJECT

public:
    explicit MediaProbe(QObject *parent = nullptr);

    // Starts one batch and returns at once.
    void probeFiles(const QStringList &paths);

    // The work of one task: runs ffprobe and fills the caches. Blocks;
    // touches nothing shared but the cache files.
    static MediaAsset probeFile(const QString &path);

    // The ffprobe part of probeFile alone: no cache files are looked for
    // or made. Blocks.
    static MediaAsset probeStreams(const QString &path);

    // The thumbnail and waveform runs of a probe, for a record already
    // probed: cache files that exist are taken as they are, missing ones
    // made. Blocks, like probeFile.
    static MediaAsset makeCacheFiles(MediaAsset asset);

signals:
    void assetReady(const vvs::MediaAsset &asset);
    void failed(const QString &path, const QString &reason);
    void batchFinished();

private:
    void onResultReady(QFutureWatcher<MediaAsset> *watcher, int index);
};

} // namespace vvs
