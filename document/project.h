#pragma once

#include "document/colormeasurement.h"
#include "document/model.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace vvs {

// The open document: settings, media assets, tracks (each owning its clips)
// and timeline markers. Every operation names its targets by id. A refused
// operation changes nothing and emits nothing; a successful one sets
// modifiedUtc, then emits changed(), then structureChanged().
//
// The fields are public on purpose: views and services may write them
// directly, then call markModified() and, when they changed times, order or
// membership, emit structureChanged() themselves.
class Project : public QObject
{
    Q_OBJECT

public:
    explicit Project(QObject *parent = nullptr);

    // ---- Settings and content ------------------------------------------
    QString name;
    QString filePath; // where it was loaded from or saved to; not stored
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    double frameRate = 30.0;
    QString watermarkPath;
    QString watermarkCorner = QStringLiteral("bottom-right");
    double watermarkScale = 0.15;   // fraction of the canvas width
    double watermarkOpacity = 0.65;
    double watermarkMargin = 0.03;  // fraction of the canvas width
    std::int32_t audioSampleRate = 48000;
    QDateTime createdUtc;
    QDateTime modifiedUtc;
    QList<MediaAsset> assets;
    QList<Track> tracks;
    QList<Marker> markers; // absolute times, not sorted

    // ---- Queries (no change, no signal) --------------------------------
    // Pointers stay valid until the list that holds the record changes.
    MediaAsset *asset(const QUuid &assetId);
    const MediaAsset *asset(const QUuid &assetId) const;
    Track *track(const QUuid &trackId);
    const Track *track(const QUuid &trackId) const;
    Clip *findClip(const QUuid &clipId, Track **track = nullptr);
    const Clip *findClip(const QUuid &clipId, const Track **track = nullptr) const;

    QList<QUuid> clipsInRange(Tick a, Tick b) const;
    QList<QUuid> videoClipsAt(Tick t) const;
    Tick duration() const;
    bool canPlaceClip(const Track &track, const Clip &clip) const;

    // ---- Whole-project and structural operations -----------------------
    // Emits structureChanged() then changed(); keeps the watermark settings.
    void clear();
    // Sets modifiedUtc and emits changed() only.
    void markModified();

    bool addAsset(MediaAsset asset);
    QUuid addClip(const QUuid &trackId, const QUuid &assetId, Tick start);
    QUuid addTextClip(const QUuid &trackId, Tick start, Tick duration, const QString &text);
    QUuid addTrack(TrackKind kind, const QString &name = QString());
    QUuid addMarker(Tick time, const QString &name);
    QUuid addClipMarker(const QUuid &clipId, Tick timelineTime, const QString &name);
    bool moveClipToTrack(const QUuid &clipId, const QUuid &trackId);
    bool moveTrack(const QUuid &trackId, int direction);
    bool moveEffect(const QUuid &clipId, const QUuid &effectId, int direction);
    bool removeClips(const QList<QUuid> &clipIds); // true when at least one clip went
    bool removeTrack(const QUuid &trackId);
    bool removeEffect(const QUuid &clipId, const QUuid &effectId);
    bool removeMarker(const QUuid &markerId);
    bool renameMarker(const QUuid &markerId, const QString &name);
    bool setEffectEnabled(const QUuid &clipId, const QUuid &effectId, bool on);

    // Operations of other parts of the document are declared below in their
    // own sections and implemented in their own source files.

    // ---- Presets, looks and automatic colour (project_presets.cpp) -----
    // Preset ids are compared exactly; an unknown id changes nothing.
    bool applyAudioPreset(const QUuid &clipId, const QString &presetId);
    bool applyLayoutPreset(const QUuid &clipId, const QString &placementId);
    bool applyMaskShape(const QUuid &clipId, const QString &shapeId);
    bool applyFormatPreset(const QString &formatId); // rescales every clip's position
    bool applySpeedRamp(const QUuid &clipId, const QString &rampId);
    // Replaces the clip's look and automatic-colour effects.
    bool applyLook(const QUuid &clipId, const QString &lookId);
    bool applyAutoColor(const QUuid &clipId, const ColorMeasurement &measurement);
    // ---- end of presets section ----------------------------------------

    // ---- Project file (projectfile.cpp) --------------------------------
    // The whole project as the file's top-level object.
    QJsonObject toJson() const;
    // Replaces the content with the object's; on refusal returns false with
    // the project untouched and, when given, the refusal message in *error.
    bool fromJson(const QJsonObject &object, QString *error = nullptr);
    // As fromJson, but each track's clips are `clipsByTrack` (by track, in
    // order) instead of what the object's clip arrays hold: undo restores a
    // big project without parsing the clips it already has.
    bool fromJson(const QJsonObject &object, const QList<QList<Clip>> &clipsByTrack);
    // Neither sets filePath nor modifiedUtc on saving; load sets filePath.
    bool load(const QString &path, QString *error = nullptr);
    bool save(const QString &path, QString *error = nullptr) const;
    // ---- end of project file section -----------------------------------

    // ---- SubRip subtitles (project_subtitles.cpp) -----------------------
    // Writes every subtitle-track clip, hidden ones included, as cues in
    // start order (UTF-8, no byte-order mark).
    bool exportSrt(const QString &path, QString *error = nullptr) const;
    // Adds the file's cues as clips on the first subtitle track (made when
    // there is none); true when at least one cue was added.
    bool importSrt(const QString &path, QString *error = nullptr);
    // ---- end of subtitles section --------------------------------------

    // ---- Timeline edits, trims and crossfades ---------------------------
    // (project_timelineedits.cpp, project_trimedits.cpp; arithmetic in
    // document/cutrules.h). The clip that is cut keeps its id and becomes the
    // first piece; new pieces are appended to the track's clip list.
    bool splitClip(const QUuid &clipId, Tick at);
    int splitClipAt(const QUuid &clipId, QList<Tick> times); // splits made
    QUuid insertFreezeFrame(const QUuid &clipId, Tick at, Tick duration); // the still's id
    int cutRanges(const QUuid &clipId, const QList<std::pair<Tick, Tick>> &ranges); // pieces removed
    QUuid detachAudio(const QUuid &clipId); // the new sound clip's id
    // Refused after splitting keeps the splits already made.
    bool switchAngle(Tick at, const QUuid &clipId);
    // The cut between the clip and the one starting exactly at its end.
    bool rollEditRange(const QUuid &clipId, Tick *lowest, Tick *highest);
    bool rollEdit(const QUuid &clipId, Tick delta);
    // The clip between the ones ending at its start and starting at its end.
    bool slideEditRange(const QUuid &clipId, Tick *lowest, Tick *highest);
    bool slideEdit(const QUuid &clipId, Tick delta);
    bool slipClip(const QUuid &clipId, Tick delta);
    bool applyCrossfade(const QUuid &clipId, Tick overlap);
    bool removeCrossfade(const QUuid &clipId); // true on any clip of an unlocked track

private:
    // splitClip that hands back the new second piece's id (null on refusal).
    QUuid splitOff(const QUuid &clipId, Tick at);

public:
    // ---- end of timeline edits section ----------------------------------

    // ---- Cache pictures (project_cachepictures.cpp) ---------------------
    // Puts a thumbnail and a waveform made again for an asset's file (after
    // the cache was emptied, say) in place of the paths its record names; an
    // empty path leaves the one named. This is no edit: it pushes no undo
    // step and marks nothing modified, and an undo or redo that brings back a
    // replaced path brings the new one instead, so undo never names a file
    // that is gone. While an edit scope is open (a drag, say) the change
    // waits for the scope's end, which so sees no change it did not make.
    // Emits cachePicturesChanged() once the record changed.
    void replaceCachePictures(const QUuid &assetId, const QString &thumbnailPath, const QString &waveformPath);
    // ---- end of cache pictures section ----------------------------------

signals:
    void changed();
    void structureChanged();
    // Only the asset's thumbnail or waveform path changed.
    void cachePicturesChanged(const QUuid &assetId);

private:
    friend class ProjectEditScope;

    struct CachePictures
    {
        QUuid assetId;
        QString thumbnailPath;
        QString waveformPath;
    };
    void takeCachePictures(const CachePictures &pictures);
    // For ProjectEditScope: changes wait while a scope is open.
    void editScopeOpened() { ++m_openEditScopes; }
    void editScopeClosed();
    // After a snapshot was loaded back: the replaced paths give way to their
    // replacements. The assets changed so.
    QList<QUuid> bringBackReplacedPictures();
    void forgetReplacedPictures();

    // Per asset, each replaced path and the path that replaced it.
    QHash<QUuid, QHash<QString, QString>> m_thumbnailReplacements;
    QHash<QUuid, QHash<QString, QString>> m_waveformReplacements;
    QList<CachePictures> m_waitingPictures;
    int m_openEditScopes = 0;

    // Rule for every successful operation: modifiedUtc = now, changed(),
    // structureChanged().
    void announceStructuralEdit();
    bool readJson(const QJsonObject &object, QString *error, const QList<QList<Clip>> *clipsByTrack);

    // Call after adding, removing or reordering clips, tracks or assets
    // outside this class's own add/remove code: the id lookups rebuild their
    // index at the next call. (A stale index is also detected on lookup, so
    // forgetting this costs a scan, never a wrong answer.)
    void reindex();

    struct ClipSlot
    {
        qsizetype track = -1;
        qsizetype clip = -1;
    };
    bool locateClip(const QUuid &clipId, ClipSlot *slot) const;
    qsizetype locateAsset(const QUuid &assetId) const;
    qsizetype trackIndex(const QUuid &trackId) const;
    void rebuildClipIndex() const;
    void rebuildAssetIndex() const;

    // Id -> position caches; first occurrence wins, as the ordered scans do.
    mutable QHash<QUuid, ClipSlot> m_clipIndex;
    mutable QHash<QUuid, qsizetype> m_assetIndex;
    mutable bool m_clipIndexStale = true;
    mutable bool m_assetIndexStale = true;
};

} // namespace vvs
