// TimelineWidget: clipboard, delete with ripple, groups and the ways to set
// the selection from outside. Each command that changes the project is one
// undo step of its own.

#include "views/timeline/timelinewidget.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"
#include "views/timeline/rippleplan.h"

#include <algorithm>
#include <limits>

namespace vvs {

// After a direct field write: the project learns it was changed and the
// views rebuild.
void TimelineWidget::announceEdit()
{
    m_project->markModified();
    emit m_project->structureChanged();
}

void TimelineWidget::copySelection()
{
    m_clipboard.clear();
    // Offsets count from the earliest selected start, so clips at 30 and 50 are stored with 0 and
    // 20.
    Tick earliest = std::numeric_limits<Tick>::max();
    for (const QUuid &id : std::as_const(m_selection)) {
        if (const Clip *clip = m_project->findClip(id))
            earliest = std::min(earliest, clip->timelineStart);
    }
    // Walks the tracks instead of the selection because a QSet has no stable order, and paste
    // hands out target tracks in clipboard order.
    for (const Track &track : m_project->tracks) {
        for (const Clip &clip : track.clips) {
            if (m_selection.contains(clip.id))
                m_clipboard.append({clip, track.kind, track.id, clip.timelineStart - earliest});
        }
    }
}

QUuid TimelineWidget::existingPasteTrack(const TimelineClipboardEntry &entry, const QSet<QUuid> &used) const
{
    for (const Track &track : m_project->tracks) {
        if (track.kind == entry.sourceTrackKind && !track.locked && !used.contains(track.id))
            return track.id;
    }
    // A null id tells the caller that a new track is needed.
    return {};
}

// The earliest start from `from` on where the clipboard, laid out on the
// tracks a paste would use, covers no clip. A track a paste would add is free.
Tick TimelineWidget::firstFreePasteStart(Tick from) const
{
    // Chooses targets as pasteTargetTrack does, but leaves the project unchanged. Both must follow
    // the same rule, or the free space found here would be on other tracks than the paste uses.
    QMap<QUuid, QUuid> targets;
    QSet<QUuid> used;
    for (const TimelineClipboardEntry &entry : std::as_const(m_clipboard)) {
        if (targets.contains(entry.sourceTrackId))
            continue;
        const QUuid target = existingPasteTrack(entry, used);
        targets.insert(entry.sourceTrackId, target);
        if (!target.isNull())
            used.insert(target);
    }
    Tick start = from;
    // Moving the start shifts every piece, so one that was already clear may now collide and the
    // search begins again. It ends because each move goes to the right: an overlapping clip ends
    // after the piece's start. With start 100, offset 20 and a clip at 110..150, the new start is
    // 130.
    for (bool moved = true; moved;) {
        moved = false;
        for (const TimelineClipboardEntry &entry : std::as_const(m_clipboard)) {
            const Track *track = m_project->track(targets.value(entry.sourceTrackId));
            if (!track)
                continue;
            const Tick pieceFrom = start + entry.offset;
            const Tick pieceTo = pieceFrom + clipDuration(entry.clip);
            for (const Clip &clip : track->clips) {
                if (clip.timelineStart < pieceTo && pieceFrom < clipEnd(clip)) {
                    // Past this clip, then check every piece again.
                    start = clipEnd(clip) - entry.offset;
                    moved = true;
                    break;
                }
            }
            if (moved)
                break;
        }
    }
    return start;
}

// Every source track gets a target of its own: the first unlocked track of
// the same kind not used yet in this paste, else a new one.
QUuid TimelineWidget::pasteTargetTrack(const TimelineClipboardEntry &entry, QMap<QUuid, QUuid> &targets,
                                       QSet<QUuid> &used)
{
    // Clips from one source track stay together, because the first choice is remembered for the
    // rest of the paste.
    const auto found = targets.constFind(entry.sourceTrackId);
    if (found != targets.cend())
        return found.value();
    QUuid target = existingPasteTrack(entry, used);
    if (target.isNull())
        target = m_project->addTrack(entry.sourceTrackKind, QString());
    targets.insert(entry.sourceTrackId, target);
    used.insert(target);
    return target;
}

void TimelineWidget::paste()
{
    if (m_clipboard.isEmpty())
        return;
    // Opened before any target is chosen, since choosing one may add a track that belongs to the
    // same undo step.
    ProjectEditScope scope(m_project, m_undoStack, vvs::tr("貼り付け"));
    m_selection.clear();
    QMap<QUuid, QUuid> targets;
    QMap<QUuid, QUuid> groups;
    QSet<QUuid> used;
    QUuid pasted;
    for (const TimelineClipboardEntry &entry : std::as_const(m_clipboard)) {
        Track *track = m_project->track(pasteTargetTrack(entry, targets, used));
        if (!track)
            continue;
        Clip clip = entry.clip;
        // The clipboard entry keeps its old id and every paste makes a new one, so the same
        // content can be pasted repeatedly.
        clip.id = QUuid::createUuid();
        clip.timelineStart = m_playhead + entry.offset;
        if (!clip.groupId.isNull()) {
            // Each copied group maps to one new group id, so pasted members stay tied to each
            // other but not to the originals.
            auto group = groups.find(clip.groupId);
            if (group == groups.end())
                group = groups.insert(clip.groupId, QUuid::createUuid());
            clip.groupId = group.value();
        }
        track->clips.append(clip);
        m_selection.insert(clip.id);
        pasted = clip.id;
    }
    announceEdit();
    // The last pasted clip becomes the current one, or none if no clip was placed.
    m_currentClipId = pasted;
    emit selectionChanged(m_currentClipId);
    update();
}

void TimelineWidget::duplicateSelection()
{
    // Goes through the clipboard, so whatever was copied before is replaced.
    copySelection();
    // Starting from the playhead means the search never begins before it, even if the selection
    // ends earlier.
    Tick latestEnd = m_playhead;
    for (const QUuid &id : std::as_const(m_selection)) {
        if (const Clip *clip = m_project->findClip(id))
            latestEnd = std::max(latestEnd, clip->timelineStart + clipDuration(*clip));
    }
    // paste lays the clips out from the playhead, so it has to be moved first.
    setPlayhead(firstFreePasteStart(latestEnd));
    paste();
}

void TimelineWidget::deleteSelection()
{
    ProjectEditScope scope(m_project, m_undoStack, vvs::tr("クリップを削除"));
    RipplePlan ripple;
    if (m_rippleDelete) {
        // Planned before the removal because the gaps come from the positions and lengths of the
        // clips about to go.
        ripple = planRippleDelete(*m_project, m_selection);
        if (ripple.refused) {
            // No clip has been touched yet, so the refusal leaves both the project and the
            // selection as they were.
            scope.dismiss();
            emit editRefused(vvs::tr("グループの他のクリップを一緒に詰められないため、リップル削除できません"));
            return;
        }
    }
    m_project->removeClips(m_selection.values());

    if (!ripple.starts.isEmpty()) {
        for (auto it = ripple.starts.cbegin(); it != ripple.starts.cend(); ++it) {
            // The plan holds absolute starts, not distances, so the order of the hash does not
            // matter.
            if (Clip *clip = m_project->findClip(it.key()))
                clip->timelineStart = it.value();
        }
        announceEdit();
    }
    m_selection.clear();
    m_currentClipId = QUuid();
    emit selectionChanged(QUuid());
    update();
}

void TimelineWidget::groupSelection()
{
    if (m_selection.size() < 2)
        return;
    ProjectEditScope scope(m_project, m_undoStack, vvs::tr("グループ化"));
    // Replaces any group the clips had. Members of an old group that are not selected keep the old
    // id.
    const QUuid group = QUuid::createUuid();
    for (const QUuid &id : std::as_const(m_selection)) {
        if (Clip *clip = m_project->findClip(id))
            clip->groupId = group;
    }
    announceEdit();
}

void TimelineWidget::ungroupSelection()
{
    ProjectEditScope scope(m_project, m_undoStack, vvs::tr("グループ解除"));
    for (const QUuid &id : std::as_const(m_selection)) {
        if (Clip *clip = m_project->findClip(id))
            clip->groupId = QUuid();
    }
    announceEdit();
}

void TimelineWidget::selectAll()
{
    m_selection.clear();
    m_currentClipId = QUuid();
    for (const Track &track : m_project->tracks) {
        for (const Clip &clip : track.clips) {
            m_selection.insert(clip.id);
            // The first clip in track order becomes the current one.
            if (m_currentClipId.isNull())
                m_currentClipId = clip.id;
        }
    }
    emit selectionChanged(m_currentClipId);
    update();
}

void TimelineWidget::selectClip(const QUuid &clipId)
{
    Track *track = nullptr;
    if (m_project->findClip(clipId, &track)) {
        m_currentClipId = clipId;
        m_selection = {clipId};
        if (track)
            selectTrack(track->id);
    } else {
        // An unknown or null id clears the selection and still emits the signal.
        m_currentClipId = QUuid();
        m_selection.clear();
    }
    emit selectionChanged(m_currentClipId);
    update();
}

int TimelineWidget::selectInOutRange()
{
    // A negative in point or an empty range, such as 100 to 100, leaves the selection alone. A
    // valid range without clips also returns 0 but clears it.
    if (m_inPoint < 0 || m_outPoint <= m_inPoint)
        return 0;
    const QList<QUuid> ids = m_project->clipsInRange(m_inPoint, m_outPoint);
    m_selection = QSet<QUuid>(ids.cbegin(), ids.cend());
    m_currentClipId = ids.isEmpty() ? QUuid() : ids.first();
    Track *track = nullptr;
    if (!m_currentClipId.isNull() && m_project->findClip(m_currentClipId, &track) && track)
        selectTrack(track->id);
    emit selectionChanged(m_currentClipId);
    update();
    return int(ids.size());
}

} // namespace vvs
