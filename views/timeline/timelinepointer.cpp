// TimelineWidget: mouse and keys. A press picks the hit's clip and zone; a
// move or trim edits the clips in place while the pointer moves, inside one
// undo scope held open from the press to the release.

#include "views/timeline/timelinewidget.h"

#include "views/timeline/timelineheadercells.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

using namespace timelineheader;

// Cuts toward zero for either sign, so a scaled trim distance never grows by rounding: 2.7 gives 2
// and -2.7 gives -2.
Tick truncated(double value)
{
    return Tick(std::trunc(value));
}

// Clips with no usable speed are trimmed as if played at normal speed.
double usableSpeed(const Clip &clip)
{
    return clip.speed > 0 ? clip.speed : 1.0;
}

} // namespace

// The length of one frame in ticks, which are microseconds: 25 frames per second gives 40000.
// Without a frame rate it is 0, so callers must supply their own minimum length.
Tick TimelineWidget::frameTicks() const
{
    return m_project->frameRate > 0 ? std::llround(1e6 / m_project->frameRate) : 0;
}

// ---- Press -------------------------------------------------------------------

void TimelineWidget::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const TimelineHit hit = hitTest(pos);
    m_pressClipId = hit.clipId;
    m_pressTrackIndex = hit.trackIndex;
    m_dragMode = hit.zone;
    m_pressPos = pos;

    // A scrub leaves the selection and the undo scope alone; until the release, mouseMoveEvent
    // goes by m_scrubbing.
    if (hit.zone == TimelineDragMode::Scrub) {
        m_scrubbing = true;
        setPlayhead(std::max<Tick>(0, xToTime(pos.x(), false)));
        return;
    }

    const int row = trackAt(pos.y());
    if (row >= 0)
        selectTrack(m_project->tracks.at(row).id);

    // A press in the header column keeps the clip selection and returns before a drag is prepared.
    if (pos.x() < m_headerWidth) {
        if (row >= 0)
            pressHeader(row, pos);
        return;
    }

    m_currentClipId = hit.clipId;
    // With Ctrl only the pressed clip is toggled, not its group. A press on empty space has a null
    // id, which must not get into the selection.
    if (event->modifiers() & Qt::ControlModifier) {
        if (m_selection.contains(m_currentClipId))
            m_selection.remove(m_currentClipId);
        else if (!m_currentClipId.isNull())
            m_selection.insert(m_currentClipId);
    } else if (!m_selection.contains(m_currentClipId)) {
        // Only an unselected hit replaces the selection, so pressing one of several selected clips
        // can drag them all. On empty space no clip is found and the selection stays empty.
        m_selection.clear();
        if (const Clip *clip = m_project->findClip(m_currentClipId)) {
            m_selection.insert(clip->id);
            // Ungrouped clips share the null group id; without this test, pressing one would
            // select all of them.
            if (!clip->groupId.isNull()) {
                const QUuid group = clip->groupId;
                for (const Track &track : m_project->tracks) {
                    for (const Clip &other : track.clips) {
                        if (other.groupId == group)
                            m_selection.insert(other.id);
                    }
                }
            }
        }
    }
    emit selectionChanged(m_currentClipId);

    // Has to follow the selection changes above, because it notes the start times of the clips
    // selected now.
    prepareDrag(row);
    Track *track = nullptr;
    if (const Clip *current = m_project->findClip(m_currentClipId, &track)) {
        // Every drag step is computed from these press values, not from the clip's current ones,
        // so rounding does not add up and moving the pointer back restores the clip. The release
        // compares against them too.
        m_pressStart = current->timelineStart;
        m_pressSourceIn = current->sourceIn;
        m_pressSourceOut = current->sourceOut;
        m_pressFreezeDuration = current->freezeDuration;
        // With the mode at None, startPendingEdit opens no scope and later pointer moves are
        // ignored.
        if (track && track->locked)
            m_dragMode = TimelineDragMode::None;
        startPendingEdit(m_dragMode);
    }
    update();
}

void TimelineWidget::pressHeader(int row, QPoint pos)
{
    // Opened before the flag flips and closed on return. A press beside the toggles leaves the
    // flag pointer null, so nothing is changed or announced.
    ProjectEditScope scope(m_project, m_undoStack, vvs::tr("レイヤー設定"));
    Track &track = m_project->tracks[row];
    bool *flag = nullptr;
    switch (headerToggleAt(pos.x(), pos.y(), trackTop(row), track.height)) {
    case HeaderToggle::Solo:
        flag = &track.solo;
        break;
    case HeaderToggle::Visible:
        flag = &track.visible;
        break;
    case HeaderToggle::Muted:
        flag = &track.muted;
        break;
    case HeaderToggle::Locked:
        flag = &track.locked;
        break;
    case HeaderToggle::None:
        break;
    }
    if (flag) {
        *flag = !*flag;
        announceEdit();
    }
    update();
}

// Notes where every draggable selected clip starts and on which row it is.
// Clips on locked tracks stay where they are, even when selected.
void TimelineWidget::prepareDrag(int row)
{
    m_dragStartTimes.clear();
    m_dragTrackIndexes.clear();
    m_dragTrackOffset = 0;
    m_dragChangedTracks = false;
    m_pressTrackRow = row;
    for (int i = 0; i < m_project->tracks.size(); ++i) {
        const Track &track = m_project->tracks.at(i);
        if (track.locked)
            continue;
        for (const Clip &clip : track.clips) {
            // Should an id occur twice, the first place found counts.
            if (m_selection.contains(clip.id) && !m_dragStartTimes.contains(clip.id)) {
                m_dragStartTimes.insert(clip.id, clip.timelineStart);
                m_dragTrackIndexes.insert(clip.id, i);
            }
        }
    }
}

// Opens the undo scope for a move or a trim, before the first change to a clip. Other modes return
// early and leave m_pendingEdit untouched.
void TimelineWidget::startPendingEdit(TimelineDragMode mode)
{
    QString text;
    if (mode == TimelineDragMode::Move)
        text = vvs::tr("クリップを移動");
    else if (mode == TimelineDragMode::TrimStart || mode == TimelineDragMode::TrimEnd)
        text = vvs::tr("クリップをトリミング");
    else
        return;
    // A scope left open by a press without release ends after the new one
    // has taken its snapshot.
    std::unique_ptr<ProjectEditScope> earlier = std::move(m_pendingEdit);
    m_pendingEdit = std::make_unique<ProjectEditScope>(m_project, m_undoStack, text);
    earlier.reset();
}

// ---- Move --------------------------------------------------------------------

void TimelineWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_scrubbing) {
        setPlayhead(std::max<Tick>(0, xToTime(pos.x(), false)));
        return;
    }
    if (m_dragMode == TimelineDragMode::None || m_currentClipId.isNull())
        return;
    // Looked up again on each move, since a change of track moves clips into other lists and a
    // pointer kept from the press would dangle.
    Clip *current = m_project->findClip(m_currentClipId);
    if (!current)
        return;

    // The whole distance since the press, not since the last event: 80 pixels at 80 pixels per
    // second are 1000000 ticks, then rounded to a frame.
    const Tick delta = snapToFrame(std::llround((pos.x() - m_pressPos.x()) / m_pixelsPerSecond * 1e6),
                                   m_project->frameRate);
    switch (m_dragMode) {
    case TimelineDragMode::Move:
        dragSelection(delta, pos.y());
        break;
    case TimelineDragMode::TrimStart:
        trimStart(*current, delta);
        break;
    case TimelineDragMode::TrimEnd:
        trimEnd(*current, delta);
        break;
    case TimelineDragMode::None:
    case TimelineDragMode::Scrub:
        break;
    }
    update();
}

void TimelineWidget::dragSelection(Tick delta, int y)
{
    // All clips shift by the same distance, limited so the earliest stops at 0. With starts at 2 s
    // and 5 s, a pull of -3 s becomes -2 s and the gap between them stays.
    Tick earliest = m_pressStart;
    for (const Tick start : std::as_const(m_dragStartTimes))
        earliest = std::min(earliest, start);
    Tick d = std::max(delta, -earliest);
    // Only the pressed clip's start is snapped; the others follow by the same distance. The moving
    // clips are excluded as snap points, or the drag would catch on itself. Snapping can pull
    // further left, hence the second limit at 0.
    if (m_snappingEnabled) {
        QSet<QUuid> moving(m_dragStartTimes.keyBegin(), m_dragStartTimes.keyEnd());
        moving.insert(m_currentClipId);
        d = snapTime(m_pressStart + d, moving, true) - m_pressStart;
        d = std::max(d, -earliest);
    }
    for (auto it = m_dragStartTimes.cbegin(); it != m_dragStartTimes.cend(); ++it) {
        if (Clip *clip = m_project->findClip(it.key()))
            clip->timelineStart = it.value() + d;
    }
    moveSelectionAcrossTracks(y);
}

// The left edge: a still changes its length, a media clip the first source
// frame it plays (sourceIn, or sourceOut when it plays backwards). At least
// one frame stays, and one tick without a frame rate.
void TimelineWidget::trimStart(Clip &clip, Tick delta)
{
    const Tick shortest = std::max<Tick>(1, frameTicks());
    if (clip.freezeFrame) {
        // The right end is held fixed. A still from 1000000 lasting 2000000 ends at 3000000;
        // dragged by 500000 it starts at 1500000 and lasts 1500000.
        const Tick end = m_pressStart + m_pressFreezeDuration;
        const Tick latest = std::max<Tick>(0, end - shortest);
        const Tick start = std::max<Tick>(0, std::min(m_pressStart + delta, latest));
        clip.timelineStart = start;
        clip.freezeDuration = std::max(shortest, end - start);
        return;
    }
    const double speed = usableSpeed(clip);
    // The clip's start cannot go below 0 on the timeline.
    const Tick d = std::max(delta, -m_pressStart);
    if (!clip.reverse) {
        // The start is derived from the limited source position, so both edges stop together. At
        // speed 2 with sourceIn 400000, a drag of -500000 asks for -600000, is held at 0, and
        // moves the start by only -200000.
        const Tick in = std::max<Tick>(0, std::min(m_pressSourceIn + truncated(d * speed), m_pressSourceOut - shortest));
        clip.timelineStart = m_pressStart + truncated((in - m_pressSourceIn) / speed);
        clip.sourceIn = in;
        return;
    }
    // Played backwards, the left edge shows the end of the source, so dragging right lowers
    // sourceOut: from 3000000 by 500000 at speed 1 to 2500000, with the start 500000 later.
    Tick out = std::max(m_pressSourceOut - truncated(d * speed), m_pressSourceIn + shortest);
    const MediaAsset *asset = m_project->asset(clip.assetId);
    if (asset && asset->kind != MediaKind::Image && asset->duration > 0)
        out = std::min(out, asset->duration);
    // Applied after the asset's limit, so that sourceOut stays above sourceIn even if that limit
    // cut deeper than the frame minimum.
    out = std::max(out, m_pressSourceIn + 1);
    clip.timelineStart = m_pressStart + truncated((m_pressSourceOut - out) / speed);
    clip.sourceOut = out;
}

// The right edge: the last source frame played (sourceOut, or sourceIn
// backwards). Images may stretch without limit; other media stop at the
// asset's ends.
void TimelineWidget::trimEnd(Clip &clip, Tick delta)
{
    const Tick frame = frameTicks();
    if (clip.freezeFrame) {
        clip.freezeDuration = std::max(std::max<Tick>(1, frame), m_pressFreezeDuration + delta);
        return;
    }
    const double speed = usableSpeed(clip);
    if (!clip.reverse) {
        // The right edge leaves timelineStart alone. From 0 to 2000000 at speed 2, a drag of
        // 1000000 asks for 4000000; an asset of 3000000 stops it there. The one-tick minimum comes
        // last and also serves when the frame length is 0.
        Tick out = std::max(m_pressSourceIn + frame, m_pressSourceOut + truncated(delta * speed));
        const MediaAsset *asset = m_project->asset(clip.assetId);
        if (asset && asset->kind != MediaKind::Image && asset->duration > 0)
            out = std::min(out, asset->duration);
        clip.sourceOut = std::max(out, m_pressSourceIn + 1);
        return;
    }
    // Backwards, dragging right lowers sourceIn, down to 0 at most; the last step keeps it at
    // least one tick below sourceOut.
    Tick in = std::min(m_pressSourceOut - frame, m_pressSourceIn - truncated(delta * speed));
    in = std::max<Tick>(in, 0);
    clip.sourceIn = std::min(in, m_pressSourceOut - 1);
}

void TimelineWidget::moveSelectionAcrossTracks(int y)
{
    // The move is all or nothing: the loop below only collects targets, and a single clip that
    // cannot go leaves every clip on its present track.
    if (m_pressTrackRow < 0 || m_dragTrackIndexes.isEmpty())
        return;
    const int row = trackAt(y);
    if (row < 0)
        return;
    // Counted from the pressed row, as are the noted track indexes, so a pointer back on that row
    // brings the clips home. An offset already applied needs no work.
    const int offset = row - m_pressTrackRow;
    if (offset == m_dragTrackOffset)
        return;

    QHash<QUuid, qsizetype> moves; // clip id -> place in `targets`
    QList<int> targets;
    for (auto it = m_dragTrackIndexes.cbegin(); it != m_dragTrackIndexes.cend(); ++it) {
        const int target = it.value() + offset;
        // With clips on rows 0 and 2, an offset of -1 would put the first on row -1, so neither
        // moves.
        if (target < 0 || target >= m_project->tracks.size())
            return;
        // The track holding the clip now, which after an earlier step of this drag is no longer
        // the one noted at the press.
        Track *owner = nullptr;
        const Clip *clip = m_project->findClip(it.key(), &owner);
        if (!clip)
            return;
        const Track &targetTrack = m_project->tracks.at(target);
        if (owner && owner->id == targetTrack.id)
            continue;
        if (targetTrack.locked || !m_project->canPlaceClip(targetTrack, *clip))
            return;
        moves.insert(it.key(), targets.size());
        targets.append(target);
    }
    moveClipsToTracks(moves, targets);
    // Reached only when the move was accepted. After a refusal the old offset stands, and the next
    // pointer move tries again.
    m_dragTrackOffset = offset;
}

// Every check of a track move has passed: each clip leaves its list and is
// appended to its target's, in the order noted. One pass over the tracks
// instead of one project operation (and one re-index and announcement) per
// clip; the release announces the drag as a whole.
void TimelineWidget::moveClipsToTracks(const QHash<QUuid, qsizetype> &moves, const QList<int> &targets)
{
    if (moves.isEmpty())
        return;
    m_dragChangedTracks = true;
    // One slot per target, filled by the number stored in `moves`, so clip and target stay paired
    // whatever order the tracks are walked in.
    QList<Clip> taken(targets.size());
    for (Track &track : m_project->tracks) {
        const bool losesClips = std::any_of(track.clips.cbegin(), track.clips.cend(),
                                            [&moves](const Clip &clip) { return moves.contains(clip.id); });
        if (!losesClips)
            continue;
        QList<Clip> kept;
        kept.reserve(track.clips.size());
        for (Clip &clip : track.clips) {
            const auto found = moves.constFind(clip.id);
            if (found == moves.cend())
                kept.append(std::move(clip));
            else
                taken[found.value()] = std::move(clip);
        }
        track.clips = std::move(kept);
    }
    // Appending waits until all tracks have been walked; otherwise a clip moved one row down would
    // be met again there and taken out a second time.
    for (qsizetype i = 0; i < targets.size(); ++i)
        m_project->tracks[targets.at(i)].clips.append(std::move(taken[i]));
}

// ---- Release, double-click, keys ---------------------------------------------

bool TimelineWidget::dragChangedClips() const
{
    // Stays true even when the clips return to their first tracks, as appending may have changed
    // their order in the list.
    if (m_dragChangedTracks)
        return true;
    for (auto it = m_dragStartTimes.cbegin(); it != m_dragStartTimes.cend(); ++it) {
        const Clip *clip = m_project->findClip(it.key());
        if (clip && clip->timelineStart != it.value())
            return true;
    }
    // Trims touch only the current clip, so its press values are enough to detect them.
    const Clip *current = m_project->findClip(m_currentClipId);
    return current
        && (current->timelineStart != m_pressStart || current->sourceIn != m_pressSourceIn
            || current->sourceOut != m_pressSourceOut || current->freezeDuration != m_pressFreezeDuration);
}

void TimelineWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_scrubbing = false;
    if (m_pendingEdit) {
        // A click that only chose clips leaves the project as it was, and
        // unsaved changes are not claimed for it.
        const bool changed = dragChangedClips();
        // The comparison above needs the noted start times, so it precedes the clearing below; the
        // scope is closed before the edit is announced.
        m_pendingEdit.reset();
        if (changed)
            announceEdit();
    }
    // Ends the drag but keeps m_currentClipId and the selection, which outlive it.
    m_pressClipId = QUuid();
    m_pressTrackIndex = -1;
    m_dragMode = TimelineDragMode::None;
    m_dragStartTimes.clear();
    m_dragTrackIndexes.clear();
    m_pressTrackRow = -1;
    m_dragTrackOffset = 0;
    m_dragChangedTracks = false;
}

void TimelineWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    const TimelineHit hit = hitTest(event->position().toPoint());
    // Only a clip's body counts as a double-click; its trim edges, the ruler and empty space go on
    // to the base class.
    if (hit.zone == TimelineDragMode::Move && !hit.clipId.isNull()) {
        emit clipDoubleClicked(hit.clipId);
        return;
    }
    QWidget::mouseDoubleClickEvent(event); // handled as a press
}

void TimelineWidget::keyPressEvent(QKeyEvent *event)
{
    // Unhandled keys go to the base class, which lets the parent widget see them.
    if (event->matches(QKeySequence::Copy))
        copySelection();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->key() == Qt::Key_Delete)
        deleteSelection();
    else
        QWidget::keyPressEvent(event);
}

} // namespace vvs
