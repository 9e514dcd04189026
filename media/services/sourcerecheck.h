#pragma once

#include "document/model.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

namespace vvs {

class Project;

// One wait for the facts of some sources, made by SourceRecheck::check. It
// ends with finished() once every probe it waits for has been taken (the
// records are corrected by then), or never, when cancelled.
class SourceCheck : public QObject
{
    Q_OBJECT

public:
    // Stops waiting: finished() does not come. The probes themselves run on
    // and are taken as background ones.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isWaiting() const { return !m_cancelled && !m_waiting.isEmpty(); }

signals:
    // Share of the awaited probes that are in, 0..100.
    void progress(int percent);
    void finished();

private:
    friend class SourceRecheck;
    SourceCheck(const QSet<QUuid> &waiting, QObject *parent);
    void taken(const QUuid &assetId);

    QSet<QUuid> m_waiting;
    qsizetype m_total = 0;
    bool m_cancelled = false;
};

// Notices source files replaced by another file at the same path. For this
// run only it remembers each source's size and modification time as of its
// last probe, with what that probe read; a source never probed in this run,
// or whose size or time has changed since, is probed again with ffprobe. The
// facts come first; a file that is not the one its record describes then
// gets its own thumbnail and waveform in the background, as at import.
// Nothing of it is stored in the project.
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
        bool needsPictures = false;
    };

    explicit SourceRecheck(QObject *parent = nullptr);

    // False: no pictures are made after the facts (a batch, which shows none).
    void setMakesPictures(bool on) { m_makesPictures = on; }

    // A newly opened project: every source is probed again at the next check.
    void forget();
    // The import's own probe of this file, taken as it is now.
    void remember(const MediaAsset &probed);

    // Probes in the background every source that is there and needs it.
    void recheck(const QList<MediaAsset> &assets);
    // The same, for an action that needs the facts first (an export, whose
    // graph must not ask for a stream the file lacks): a wait for the probes
    // of these assets, those already under way included, owned by `parent`.
    // Null when there is nothing to wait for.
    SourceCheck *check(const QList<MediaAsset> &assets, QObject *parent);

    // What the last probe in this run read of the asset's file, as of the
    // last look; null when none is known or the file could not be used.
    const MediaAsset *confirmed(const MediaAsset &asset) const;

    bool isBusy() const { return !m_running.isEmpty(); }
    bool isMakingPictures() const { return !m_picturing.isEmpty(); }

    // True when the record's thumbnail (or, for sound, waveform) was made
    // from a file of another size or time than the one probed now: its
    // cache names carry the file's size and time.
    static bool picturesOfAnotherFile(const MediaAsset &record, const MediaAsset &probed);

signals:
    // A usable record of the file as it is now, under the asset's id. The
    // pictures are the record's when they show this file, else none until
    // picturesMade.
    void probed(const QUuid &assetId, const vvs::MediaAsset &fresh);
    // The file is there but is no medium the editor can use any more.
    void unusable(const QUuid &assetId, const QString &path, const QString &reason);
    // The thumbnail and waveform of a file probed anew, for the record that
    // probed gave (empty where none could be made).
    void picturesMade(const QUuid &assetId, const vvs::MediaAsset &fresh);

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
    void makePictures(const Result &result);

    QHash<QUuid, Seen> m_seen;
    // The background probes under way, by asset.
    QHash<QUuid, QFutureWatcher<Result> *> m_running;
    QSet<QUuid> m_picturing;
    QList<QPointer<SourceCheck>> m_checks;
    bool m_makesPictures = true;
};

} // namespace vvs
