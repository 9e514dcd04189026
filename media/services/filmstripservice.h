#pragma once

#include "document/model.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace vvs {

class ProcessRunner;

struct FilmstripJob
{
    QUuid assetId;
    QString source;
    QString target;
    Tick duration = 0;
    int width = 0;  // the picture as shown: pixel aspect and rotation applied
    int height = 0; // (0 when unknown: the decoded frame's own shape counts)
};

// Makes one strip picture per video asset on request: 60 tiles of 64 x 36
// in one row, spread over the whole asset, which the timeline draws inside
// its clips. One ffmpeg at a time; requests queue behind it. The strip is
// written under a partial name and renamed into place only when it opens,
// so a strip cut short (a full disk) never stands under its final name.
class FilmstripService : public QObject
{
    Q_OBJECT

public:
    explicit FilmstripService(QObject *parent = nullptr);
    ~FilmstripService() override;

    void request(const MediaAsset &asset, const QString &folder);

    // Where the strip of an asset's file as it is now lives in `folder`:
    // named by the file's identity, so a replaced file never shows the
    // strip of the one before it.
    static QString stripPathFor(const MediaAsset &asset, const QString &folder);

    // A strip that failed is asked for again only after this long: the
    // timeline asks at every paint, and the cause (a full disk) may last.
    static constexpr qint64 RetryAfterMs = 60000;

signals:
    void ready(const QUuid &assetId, const QString &stripPath);
    void failed(const QUuid &assetId, const QString &reason);

private:
    void runNext();
    void onRunFinished(bool ok, const QString &reason);

    ProcessRunner *runner = nullptr;
    QList<FilmstripJob> queue;
    FilmstripJob current; // null assetId while idle
    QHash<QUuid, QElapsedTimer> failedAt;
};

constexpr int FilmstripTileCount = 60;
constexpr int FilmstripTileWidth = 64;
constexpr int FilmstripTileHeight = 36;

// From this many seconds of video per tile on, only key frames are decoded:
// the tiles keep their time slots and show the key frame at or before each
// (so at most one key frame interval early), at a fraction of the cost of
// decoding every frame. Shorter clips decode every frame, so each tile
// shows its own instant. Slots after the last picture repeat it.
constexpr double FilmstripKeyFramesFromSecondsPerTile = 2.0;

// The ffmpeg arguments that make a job's strip.
QStringList filmstripArguments(const FilmstripJob &job);

} // namespace vvs
