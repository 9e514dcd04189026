#pragma once

#include "document/model.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace vvs {

class Project;

// Notices source files replaced by another file at the same path. For this
// run only it remembers each source's size and modification time as of its
// last probe, with what that probe read; a source never probed in this run,
// or whose size or time has changed since, is probed again with ffprobe; a
// file that is not the one its record describes also gets its own thumbnail
// and waveform. Nothing of it is stored in the project.
class SourceRecheck : public QObject
{
    Q_OBJECT

public:
    // A file's size and modification time; -1 when it is not there.
    struct FileStamp
    {
        qint64 size = -1;
        qint64 modifiedMs = -1;
        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };
    // One probe: the file's stamp, taken before it (a change during the
    // probe is seen at the next look), and what it read.
    struct Result
    {
        QUuid assetId;
        FileStamp stamp;
        MediaAsset fresh;
    };

    explicit SourceRecheck(QObject *parent = nullptr);

    // A newly opened project: every source is probed again at the next check.
    void forget();
    // The import's own probe of this file, taken as it is now.
    void remember(const MediaAsset &probed);

    // Probes in the background every source that is there and needs it.
    void recheck(const QList<MediaAsset> &assets);
    // The same, waiting for the probes (before an export, whose graph must
    // not ask for a stream the file lacks); the signals come before it returns.
    void recheckNow(const QList<MediaAsset> &assets);

    // What the last probe in this run read of the asset's file, as of the
    // last look; null when none is known or the file could not be used.
    const MediaAsset *confirmed(const MediaAsset &asset) const;

    bool isBusy() const { return !m_running.isEmpty(); }

    // True when the record's thumbnail (or, for sound, waveform) was made
    // from a file of another size or time than the one probed now: its
    // cache names carry the file's size and time.
    static bool picturesOfAnotherFile(const MediaAsset &record, const MediaAsset &probed);

signals:
    // A usable record of the file as it is now, under the asset's id.
    void probed(const QUuid &assetId, const vvs::MediaAsset &fresh);
    // The file is there but is no medium the editor can use any more.
    void unusable(const QUuid &assetId, const QString &path, const QString &reason);

private:
    struct Seen
    {
        QString path;
        FileStamp stamp;
        bool usable = false;
        MediaAsset fresh;
    };

    bool needsProbe(const MediaAsset &asset) const;
    void take(const Result &result);

    QHash<QUuid, Seen> m_seen;
    // The background probes under way, by asset.
    QHash<QUuid, QFutureWatcher<Result> *> m_running;
};

// For a project exported without being opened in the window (a batch):
// probes each of its sources that is there, waiting, and takes what the
// probes read into the records and their thumbnail and waveform paths.
void readSourcesAgain(Project &project);

} // namespace vvs
