/*
 * Works out new clip starts for a ripple delete without changing the project. One map of left
 * shifts is built in passes: gaps on each clip's own track, then one agreed shift per group, then
 * the partners that would not have moved by themselves. A last pass looks for overlaps. Starts are
 * filled in only after every check has passed, so a refused plan holds none.
 */
#include "views/timeline/rippleplan.h"

#include "document/project.h"

#include <QList>

namespace vvs {

namespace {

struct Gap
{
    Tick end = 0;
    Tick length = 0;
};

} // namespace

RipplePlan planRippleDelete(const Project &project, const QSet<QUuid> &removed)
{
    RipplePlan plan;
    // Each kept clip of an unlocked track moves left by the removed lengths
    // that end at or before its start.
    QHash<QUuid, Tick> shift;
    for (const Track &track : project.tracks) {
        if (track.locked)
            continue;
        QList<Gap> gaps;
        for (const Clip &clip : track.clips) {
            if (removed.contains(clip.id))
                gaps.append({clipEnd(clip), clipDuration(clip)});
        }
        for (const Clip &clip : track.clips) {
            if (removed.contains(clip.id))
                continue;
            // Removing 0..10 and 20..30 moves a clip at 10 by 10 and a clip at 30 by 20.
            Tick by = 0;
            for (const Gap &gap : std::as_const(gaps)) {
                if (clip.timelineStart >= gap.end)
                    by += gap.length;
            }
            // Zero shifts are left out because the follower pass takes presence in the map to mean
            // that the clip already moves.
            if (by > 0)
                shift.insert(clip.id, by);
        }
    }

    // A group moves as one: by the shift of its moved members, which must agree.
    QHash<QUuid, Tick> groupShift;
    for (const Track &track : project.tracks) {
        for (const Clip &clip : track.clips) {
            // A missing entry reads as 0, so a member that stays put neither sets nor contradicts
            // its group's shift.
            const Tick by = shift.value(clip.id);
            if (clip.groupId.isNull() || removed.contains(clip.id) || by == 0)
                continue;
            const auto known = groupShift.constFind(clip.groupId);
            // Members shifted by 10 and by 20 cannot move as one, so the whole plan is refused.
            if (known != groupShift.cend() && known.value() != by) {
                plan.refused = true;
                return plan;
            }
            groupShift.insert(clip.groupId, by);
        }
    }
    QSet<QUuid> followers; // partners moved only because of their group
    for (const Track &track : project.tracks) {
        for (const Clip &clip : track.clips) {
            if (clip.groupId.isNull() || removed.contains(clip.id) || !groupShift.contains(clip.groupId)
                || shift.contains(clip.id))
                continue;
            const Tick by = groupShift.value(clip.groupId);
            // A follower at 5 with a group shift of 10 would start at -5.
            if (track.locked || clip.timelineStart - by < 0) {
                plan.refused = true;
                return plan;
            }
            shift.insert(clip.id, by);
            followers.insert(clip.id);
        }
    }

    // A follower must land on free space among its track's clips as they end up.
    for (const Track &track : project.tracks) {
        // Both sides are compared at their final places, so a follower may enter space that
        // another clip leaves.
        const auto startOf = [&shift](const Clip &c) { return c.timelineStart - shift.value(c.id); };
        for (const Clip &mover : track.clips) {
            if (!followers.contains(mover.id))
                continue;
            const Tick from = startOf(mover);
            const Tick to = from + clipDuration(mover);
            for (const Clip &other : track.clips) {
                if (other.id == mover.id || removed.contains(other.id))
                    continue;
                const Tick otherFrom = startOf(other);
                // The ranges are half-open: clips that only touch end to end do not collide.
                if (otherFrom < to && from < otherFrom + clipDuration(other)) {
                    plan.refused = true;
                    return plan;
                }
            }
        }
    }

    for (auto it = shift.cbegin(); it != shift.cend(); ++it) {
        const Clip *clip = project.findClip(it.key());
        if (clip)
            plan.starts.insert(it.key(), clip->timelineStart - it.value());
    }
    return plan;
}

} // namespace vvs
