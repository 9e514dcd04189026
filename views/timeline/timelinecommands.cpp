// TimelineWidget: clipboard, delete with ripple, groups and the ways to set
// the selection from outside. Each command that changes the project is one
// undo step of its own.

#include "views/timeline/timelinewidget.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"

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
    Tick earliest = std::numeric_limits<Tick>::max();
    for (const QUuid &id : std::as_const(m_selection)) {
        if (const Clip *clip = m_project->findClip(id))
            earliest = std::min(earliest, clip->timelineStart);
    }
    for (const Track &track : m_project->tracks) {
        for (const Clip &clip : track.clips) {
            if (m_selection.contains(clip.id))
                m_clipboard.append({clip, track.kind, track.id, clip.timelineStart - earliest});
        }
    }
}

// Every source track gets a target of its own: the first unlocked track of
// the same kind not used yet in this paste, else a new one.
QUuid TimelineWidget::pasteTargetTrack(const TimelineClipboardEntry &entry, QMap<QUuid, QUuid> &targets,
                                       QSet<QUuid> &used)
{
    const auto found = targets.constFind(entry.sourceTrackId);
    if (found != targets.cend())
        return found.value();
    QUuid target;
    for (const Track &track : m_project->tracks) {
        if (track.kind == entry.sourceTrackKind && !track.locked && !used.contains(track.id)) {
            target = track.id;
            break;
        }
    }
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
        clip.id = QUuid::createUuid();
        clip.timelineStart = m_playhead + entry.offset;
        if (!clip.groupId.isNull()) {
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
    m_currentClipId = pasted;
    emit selectionChanged(m_currentClipId);
    update();
}

void TimelineWidget::duplicateSelection()
{
    copySelection();
    Tick latestEnd = m_playhead;
    for (const QUuid &id : std::as_const(m_selection)) {
        if (const Clip *clip = m_project->findClip(id))
            latestEnd = std::max(latestEnd, clip->timelineStart + clipDuration(*clip));
    }
    setPlayhead(latestEnd);
    paste();
}

void TimelineWidget::deleteSelection()
{
    ProjectEditScope scope(m_project, m_undoStack, vvs::tr("クリップを削除"));
    QList<TimelineRippleRange> ranges;
    if (m_rippleDelete) {
        for (const Track &track : m_project->tracks) {
            if (track.locked)
                continue;
            for (const Clip &clip : track.clips) {
                if (m_selection.contains(clip.id))
                    ranges.append({track.id, clip.timelineStart, clipDuration(clip)});
            }
        }
    }
    m_project->removeClips(m_selection.values());

    if (!ranges.isEmpty()) {
        std::stable_sort(ranges.begin(), ranges.end(), [](const TimelineRippleRange &a, const TimelineRippleRange &b) {
            const QString ta = a.trackId.toString();
            const QString tb = b.trackId.toString();
            return ta != tb ? ta < tb : a.start > b.start;
        });
        for (const TimelineRippleRange &range : std::as_const(ranges)) {
            Track *track = m_project->track(range.trackId);
            if (!track)
                continue;
            for (Clip &clip : track->clips) {
                if (clip.timelineStart >= range.start + range.duration)
                    clip.timelineStart -= range.duration;
            }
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
        m_currentClipId = QUuid();
        m_selection.clear();
    }
    emit selectionChanged(m_currentClipId);
    update();
}

int TimelineWidget::selectInOutRange()
{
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
