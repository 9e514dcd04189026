#pragma once

#include "document/model.h"
#include "views/timeline/timelinecaches.h"
#include "views/timeline/timelineclipbody.h"
#include "views/timeline/timelinetext.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <memory>

class QMimeData;
class QUndoStack;
class QDragMoveEvent;

namespace vvs {

class Project;
class ProjectEditScope;

// What a pointer drag does, and also the zone a hit test found.
enum class TimelineDragMode : int { None = 0, Move = 1, TrimStart = 2, TrimEnd = 3, Scrub = 4 };

struct TimelineHit
{
    QUuid clipId;        // null when no clip
    int trackIndex = -1; // -1 when no clip
    TimelineDragMode zone = TimelineDragMode::None;
};

// One copied clip in the widget's own clipboard.
struct TimelineClipboardEntry
{
    Clip clip;
    TrackKind sourceTrackKind = TrackKind::Video;
    QUuid sourceTrackId;
    Tick offset = 0; // from the earliest copied clip's start
};

// The hand-painted multi-track timeline. It owns the editor's view state
// (zoom, playhead, in/out range, selected track, clip selection, its own
// clipboard) and edits the project in place, each user action inside one
// undo scope.
//
// The implementation is split by concern: timelinegeometry.cpp (state,
// geometry, snapping, zoom), timelinepainting.cpp, timelineheader.cpp and
// timelinethumbnails.cpp (the picture), timelinepointer.cpp (mouse and keys), timelinedrops.cpp,
// timelinecommands.cpp (clipboard, delete, groups, selection); the caches
// behind the picture are timelinecaches.h and timelinetext.h, the drag
// payloads timelinedragpayloads.h.
class TimelineWidget : public QWidget
{
    Q_OBJECT

public:
    TimelineWidget(Project *project, QUndoStack *undoStack, QWidget *parent = nullptr);
    ~TimelineWidget() override;

    Tick playhead() const { return m_playhead; }
    Tick inPoint() const { return m_inPoint; }
    Tick outPoint() const { return m_outPoint; }
    QUuid currentClipId() const { return m_currentClipId; }
    QUuid selectedTrackId() const { return m_selectedTrackId; }
    QList<QUuid> selectedClipIds() const { return m_selection.values(); }
    double pixelsPerSecond() const { return m_pixelsPerSecond; }
    bool snappingEnabled() const { return m_snappingEnabled; }
    bool rippleDelete() const { return m_rippleDelete; }
    QString filmstripDirectory() const { return m_filmstrips.directory(); }

    // State
    void setPlayhead(Tick t);
    void setInPoint(Tick t);
    bool setOutPoint(Tick t);
    void clearInOut();
    void setPixelsPerSecond(double pps);
    void setSnappingEnabled(bool on);
    void setRippleDelete(bool on);
    void selectTrack(const QUuid &trackId);

    // Thumbnail files
    void setFilmstripDirectory(const QString &folder);
    void invalidateFilmstrip(const QUuid &assetId);
    void invalidateWaveform(const QUuid &assetId);

    // Clip commands and selection
    void copySelection();
    void paste();
    void duplicateSelection();
    void deleteSelection();
    void groupSelection();
    void ungroupSelection();
    void selectAll();
    void selectClip(const QUuid &clipId);
    int selectInOutRange();

    // Bytes held by the strip and waveform caches (for measurements).
    qint64 thumbnailCacheBytes() const;

    QSize minimumSizeHint() const override;

signals:
    void playheadChanged(vvs::Tick value);
    void zoomChanged(double pixelsPerSecond); // by any means, Ctrl+wheel included
    void editRefused(const QString &message);  // why a command changed nothing
    void selectionChanged(QUuid clipId);
    void trackSelectionChanged(QUuid trackId);
    void filmstripNeeded(QUuid assetId);
    void clipDoubleClicked(QUuid clipId);

public slots:
    void onProjectStructureChanged();

protected:
    bool event(QEvent *event) override; // header tool tips (timelineheader.cpp)
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class TimelineWidgetTestAccess; // tests reach the geometry helpers

    // ---- Geometry and snapping (timelinegeometry.cpp) ----
    int timeToX(Tick t) const;
    int trackTop(int trackIndex) const;
    int trackAt(int y) const;
    QRect clipRect(int trackIndex, const Clip &clip) const;
    QRect clipRectInRow(int rowTop, int rowHeight, const Clip &clip) const;
    TimelineHit hitTest(QPoint p) const;
    static Tick snapToFrame(Tick t, double fps);
    // The nearest snap point within 8 pixels of t, or t. Clips in
    // `movingClips` are no candidates, nor is the playhead unless asked for.
    Tick snapTime(Tick t, const QSet<QUuid> &movingClips, bool playheadIsCandidate) const;
    // The frame-rounded, snapped time under x; the playhead is a snap point
    // except for moving the playhead itself.
    Tick xToTime(int x, bool playheadIsCandidate = true) const;
    double clampedZoom(double pps) const;

    // ---- Painting (timelinepainting.cpp, timelinecaches.cpp) ----
    void paintRuler(QPainter &painter, const QRect &exposed) const;
    void paintTrackRow(QPainter &painter, int index, int top, const QRect &exposed);
    void paintTrackHeader(QPainter &painter, const Track &track, int top, int h); // timelineheader.cpp
    void paintEmptyHint(QPainter &painter, int rowsBottom);
    int nameBandHeight(const QRect &clipRect) const;
    int rangeLabelWidth(const QString &text) const;
    void paintClip(QPainter &painter, const Clip &clip, const QRect &r, const QColor &kindColor,
                   const QRect &exposed);
    void paintClipBadges(QPainter &painter, const Clip &clip, const QRect &r) const;
    void paintOfflineClip(QPainter &painter, const QRect &r);
    void paintMarkersRangeAndPlayhead(QPainter &painter) const;
    int drawFilmstrip(QPainter &painter, const Clip &clip, const MediaAsset &asset, const QRect &rect,
                      const QRect &exposed);
    void drawWaveform(QPainter &painter, const Clip &clip, const MediaAsset &asset, const QRect &area,
                      const QRect &exposed);

    // ---- Pointer (timelinepointer.cpp) ----
    void prepareDrag(int row);
    void startPendingEdit(TimelineDragMode mode);
    void pressHeader(int row, QPoint pos);
    void dragSelection(Tick delta, int y);
    void trimStart(Clip &clip, Tick delta);
    void trimEnd(Clip &clip, Tick delta);
    void moveSelectionAcrossTracks(int y);
    void moveClipsToTracks(const QHash<QUuid, qsizetype> &moves, const QList<int> &targets);
    bool dragChangedClips() const;
    Tick frameTicks() const;

    // ---- Drops (timelinedrops.cpp) ----
    void acceptDragOffer(QDragMoveEvent *event);
    bool dropPreset(const QMimeData *data, QPointF position);
    bool dropTransition(const QString &transitionId, QPointF position);
    void dropAssets(const QList<QUuid> &assetIds, QPointF position);
    void makeSoleSelection(const TimelineHit &hit);

    // ---- Commands (timelinecommands.cpp) ----
    void announceEdit();
    QUuid existingPasteTrack(const TimelineClipboardEntry &entry, const QSet<QUuid> &used) const;
    Tick firstFreePasteStart(Tick from) const;
    QUuid pasteTargetTrack(const TimelineClipboardEntry &entry, QMap<QUuid, QUuid> &targets,
                           QSet<QUuid> &used);

    Project *m_project;
    QUndoStack *m_undoStack;
    double m_pixelsPerSecond = 80.0;
    int m_headerWidth = 140;
    int m_rulerHeight = 28;
    int m_nameBand = 0; // height of a clip's name band, set by each paint
    Tick m_playhead = 0;
    Tick m_inPoint = -1;
    Tick m_outPoint = -1;
    QUuid m_currentClipId;
    QUuid m_selectedTrackId;
    QSet<QUuid> m_selection;
    QList<TimelineClipboardEntry> m_clipboard;
    QUuid m_pressClipId;
    int m_pressTrackIndex = -1;
    TimelineDragMode m_dragMode = TimelineDragMode::None;
    QPoint m_pressPos;
    Tick m_pressStart = 0;
    Tick m_pressSourceIn = 0;
    Tick m_pressSourceOut = 0;
    Tick m_pressFreezeDuration = 0;
    QMap<QUuid, Tick> m_dragStartTimes;
    QMap<QUuid, int> m_dragTrackIndexes;
    int m_dragTrackOffset = 0;
    bool m_dragChangedTracks = false; // some clip changed track during this drag
    int m_pressTrackRow = -1;
    std::unique_ptr<ProjectEditScope> m_pendingEdit;
    bool m_scrubbing = false;
    bool m_snappingEnabled = true;
    bool m_rippleDelete = false;
    TimelineWaveformCache m_waveforms;
    TimelineFilmstripCache m_filmstrips;
    mutable TimelineTextCache m_texts;
    TimelineClipBodyCache m_clipBodies;
};

} // namespace vvs
