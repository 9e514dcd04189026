/*
 * Edits timing around cuts on one track: moving a cut, moving a clip between its neighbours,
 * shifting which source a clip shows, and adding or removing an overlapping crossfade. Roll and
 * slide share one path: a finder picks the two touching clips, cutRange works out how far the cut
 * may go, and moveCut checks the delta against that before it changes anything. A caller therefore
 * need not ask for the range first. Edits on a locked track are refused, and a successful edit
 * announces itself once, after the last clip has changed.
 */
#include "document/project.h"

#include "document/cutrules.h"

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

// Marks a clip that overlaps the one before it. applyCrossfade refuses a clip that already has it,
// and removeCrossfade shifts clips only when it is set.
const QString Crossfade = QStringLiteral("crossfade");
constexpr Tick DefaultTransitionLength = 500000;

// A clip that can give or take time at a cut: on a track, not a still, with
// a positive speed and an asset of positive duration. Text clips cannot.
bool isTrimmable(const Project &project, const Clip &clip)
{
    if (clip.freezeFrame || clip.speed <= 0.0)
        return false;
    const MediaAsset *media = project.asset(clip.assetId);
    return media && media->duration > 0;
}

Tick assetDuration(const Project &project, const Clip &clip)
{
    const MediaAsset *media = project.asset(clip.assetId);
    return media ? media->duration : 0;
}

// How far the cut between `left` and `right` may move: left by giving up
// the left clip's time (down to one frame) while the right clip has source
// before its start, right likewise the other way round.
void cutRange(const Project &project, const Clip &left, const Clip &right, Tick *lowest,
              Tick *highest)
{
    // The clip that shrinks keeps at least one frame. With a frame of 10, a left clip of 100 and
    // 30 available before the right clip's start, lowest is -min(30, 90) = -30; a left clip of 25
    // would limit it to -15.
    const Tick frame = oneFrameTicks(project.frameRate);
    const Tick rightEarlier = reserveAllowance(startReserve(right, assetDuration(project, right)), right.speed);
    const Tick leftLater = reserveAllowance(endReserve(left, assetDuration(project, left)), left.speed);
    *lowest = -std::min(rightEarlier, std::max<Tick>(0, clipDuration(left) - frame));
    *highest = std::min(std::max<Tick>(0, clipDuration(right) - frame), leftLater);
}

// Turns a timeline distance into a source distance, rounding toward zero so both directions behave
// alike: 5 at speed 1.5 gives 7, and -5 gives -7.
Tick scaledBySpeed(Tick delta, double speed)
{
    return static_cast<Tick>(std::trunc(static_cast<double>(delta) * speed));
}

// The left clip's end moves by delta on the timeline.
void moveEnd(Clip &clip, Tick delta)
{
    // A reversed clip ends on the timeline at its sourceIn. Moving the end later by 10 at speed 2
    // lowers sourceIn by 20, where a forward clip raises sourceOut by 20.
    const Tick source = scaledBySpeed(delta, clip.speed);
    if (clip.reverse)
        clip.sourceIn -= source;
    else
        clip.sourceOut += source;
    // Must follow the source change, since markers are pruned against the new duration.
    pruneClipMarkers(clip.clipMarkers, clipDuration(clip));
}

// The right clip's start moves by delta on the timeline; its end stays.
void moveStart(Clip &clip, Tick delta)
{
    const Tick source = scaledBySpeed(delta, clip.speed);
    if (clip.reverse)
        clip.sourceOut -= source;
    else
        clip.sourceIn += source;
    clip.timelineStart += delta;
    // Marker times count from the clip's start, so they shift the other way to keep their place on
    // the timeline: start 100 with a marker at 40 becomes 115 with 25 after a delta of 15, still
    // 140.
    for (Marker &m : clip.clipMarkers)
        m.time -= delta;
    pruneClipMarkers(clip.clipMarkers, clipDuration(clip));
}

// Index of the first (or last) clip of the list, other than `except`, that
// satisfies the predicate; -1 when none does.
template<typename Predicate>
qsizetype firstClipWhere(const QList<Clip> &clips, const QUuid &except, Predicate predicate)
{
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (clips.at(i).id != except && predicate(clips.at(i)))
            return i;
    }
    return -1;
}

template<typename Predicate>
qsizetype lastClipWhere(const QList<Clip> &clips, const QUuid &except, Predicate predicate)
{
    for (qsizetype i = clips.size() - 1; i >= 0; --i) {
        if (clips.at(i).id != except && predicate(clips.at(i)))
            return i;
    }
    return -1;
}

// The clips around a roll (left, right) or a slide (before, after).
struct Neighbours
{
    // Used for reading only; the indexes refer to this track's clips and hold while that list
    // keeps its order.
    const Track *track = nullptr;
    qsizetype left = -1;
    qsizetype right = -1;
};

bool rollNeighbours(const Project &project, const QUuid &clipId, Neighbours *found)
{
    if (project.tracks.isEmpty())
        return false;
    const Track *owner = nullptr;
    const Clip *left = project.findClip(clipId, &owner);
    if (!left || !owner || owner->locked || left->freezeFrame)
        return false;
    const Tick end = clipEnd(*left);
    // Touching means equal ticks: a gap of even one tick leaves no cut to roll.
    const qsizetype right = firstClipWhere(owner->clips, clipId,
                                           [end](const Clip &c) { return c.timelineStart == end; });
    if (right < 0 || !isTrimmable(project, *left) || !isTrimmable(project, owner->clips.at(right)))
        return false;
    found->track = owner;
    found->left = left - owner->clips.constData();
    found->right = right;
    return true;
}

// The clip being slid is not tested with isTrimmable, because only its position changes; a text
// clip can slide if both neighbours can give and take time.
bool slideNeighbours(const Project &project, const QUuid &clipId, Neighbours *found)
{
    if (project.tracks.isEmpty())
        return false;
    const Track *owner = nullptr;
    const Clip *clip = project.findClip(clipId, &owner);
    if (!clip || !owner || owner->locked || clip->freezeFrame)
        return false;
    const Tick start = clip->timelineStart;
    const Tick end = clipEnd(*clip);
    const qsizetype before = lastClipWhere(owner->clips, clipId,
                                           [start](const Clip &c) { return clipEnd(c) == start; });
    const qsizetype after = lastClipWhere(owner->clips, clipId,
                                          [end](const Clip &c) { return c.timelineStart == end; });
    if (before < 0 || after < 0)
        return false;
    if (!isTrimmable(project, owner->clips.at(before)) || !isTrimmable(project, owner->clips.at(after)))
        return false;
    found->track = owner;
    found->left = before;
    found->right = after;
    return true;
}

// Zero is refused so that an edit that changes nothing is not announced.
bool inRange(Tick delta, Tick lowest, Tick highest)
{
    return delta != 0 && delta >= lowest && delta <= highest;
}

using NeighbourFinder = bool (*)(const Project &, const QUuid &, Neighbours *);

// The range of a roll or slide; both bounds are 0 when it is refused.
bool cutRangeAround(const Project &project, NeighbourFinder find, const QUuid &clipId, Tick *lowest,
                    Tick *highest, Neighbours *found)
{
    Tick low = 0;
    Tick high = 0;
    const bool ok = find(project, clipId, found);
    if (ok)
        cutRange(project, found->track->clips.at(found->left), found->track->clips.at(found->right), &low,
                 &high);
    if (lowest)
        *lowest = low;
    if (highest)
        *highest = high;
    // A cut pinned on both sides, with low and high both 0, counts as refused even though the
    // neighbours were found.
    return ok && (low < 0 || high > 0);
}

// Moves the cut: the left clip's end and the right clip's start by delta.
bool moveCut(Project &project, NeighbourFinder find, const QUuid &clipId, Tick delta)
{
    Tick lowest = 0;
    Tick highest = 0;
    Neighbours around;
    if (!cutRangeAround(project, find, clipId, &lowest, &highest, &around) || !inRange(delta, lowest, highest))
        return false;
    // The finder gave a const track, so it is fetched again for writing; the indexes still apply.
    // All checks are done by now, so the pair is not left half moved.
    Track *owner = project.track(around.track->id);
    moveEnd(owner->clips[around.left], delta);
    moveStart(owner->clips[around.right], delta);
    return true;
}

} // namespace

bool Project::rollEditRange(const QUuid &clipId, Tick *lowest, Tick *highest)
{
    Neighbours pair;
    return cutRangeAround(*this, rollNeighbours, clipId, lowest, highest, &pair);
}

bool Project::rollEdit(const QUuid &clipId, Tick delta)
{
    if (!moveCut(*this, rollNeighbours, clipId, delta))
        return false;
    announceStructuralEdit();
    return true;
}

bool Project::slideEditRange(const QUuid &clipId, Tick *lowest, Tick *highest)
{
    Neighbours around;
    return cutRangeAround(*this, slideNeighbours, clipId, lowest, highest, &around);
}

bool Project::slideEdit(const QUuid &clipId, Tick delta)
{
    if (!moveCut(*this, slideNeighbours, clipId, delta))
        return false;
    // Comes after moveCut, which finds the neighbours by the clip's old start and end. At speed 1,
    // a clip at 100 to 160 slid by 20 then meets them at 120 and 180.
    findClip(clipId)->timelineStart += delta; // its source and markers stay
    announceStructuralEdit();
    return true;
}

bool Project::slipClip(const QUuid &clipId, Tick delta)
{
    Track *owner = nullptr;
    Clip *clip = findClip(clipId, &owner);
    if (!clip || !owner || owner->locked || clip->freezeFrame || clip->assetId.isNull() || delta == 0)
        return false;
    const MediaAsset *media = asset(clip->assetId);
    if (!media || (media->kind != MediaKind::Video && media->kind != MediaKind::Audio)
        || media->duration <= 0)
        return false;
    // Both ends move by the same source time, not scaled by speed, so the clip keeps its duration
    // and place. For a window of 100 to 300 in an asset of 350, a delta of 50 is accepted and 51
    // is refused.
    const Tick in = clip->sourceIn + delta;
    const Tick out = clip->sourceOut + delta;
    if (in < 0 || out > media->duration || in >= out)
        return false;
    clip->sourceIn = in;
    clip->sourceOut = out;
    announceStructuralEdit();
    return true;
}

bool Project::applyCrossfade(const QUuid &clipId, Tick overlap)
{
    Track *owner = nullptr;
    const Clip *clip = findClip(clipId, &owner);
    if (!clip || !owner || owner->locked || clip->freezeFrame || clip->transitionIn == Crossfade)
        return false;
    const Tick start = clip->timelineStart;
    const qsizetype before = firstClipWhere(owner->clips, clipId,
                                            [start](const Clip &c) { return clipEnd(c) == start; });
    if (before < 0 || owner->clips.at(before).freezeFrame)
        return false;

    const Tick frame = oneFrameTicks(frameRate);
    // Each clip keeps a frame outside the overlap, and the overlap needs one too, so clips under
    // two frames are refused. With lengths 100 and 60 and a frame of 10, a request for 80 becomes
    // 50, and zero or less becomes 10.
    const Tick longest = std::min(clipDuration(*clip), clipDuration(owner->clips.at(before))) - frame;
    if (longest < frame)
        return false;
    const Tick length = std::max(frame, std::min(longest, overlap));

    // The clip slides back over the previous one's tail; the rest of the
    // track closes up behind it.
    for (Clip &other : owner->clips) {
        // Includes the clip itself, which is why its old start was saved before the loop.
        if (other.timelineStart >= start)
            other.timelineStart -= length;
    }
    // Looked up again because the writing loop may have detached the list, leaving the earlier
    // pointer on old storage.
    Clip &incoming = *findClip(clipId);
    incoming.transitionIn = Crossfade;
    incoming.transitionInDuration = length;
    Clip &outgoing = owner->clips[before];
    outgoing.transitionOut = QStringLiteral("fade");
    outgoing.transitionOutDuration = length;
    announceStructuralEdit();
    return true;
}

bool Project::removeCrossfade(const QUuid &clipId)
{
    Track *owner = nullptr;
    Clip *clip = findClip(clipId, &owner);
    if (!clip || !owner || owner->locked)
        return false;
    if (clip->transitionIn == Crossfade) {
        const Tick start = clip->timelineStart;
        const Tick overlapEnd = start + clip->transitionInDuration;
        // The previous clip still ends where the overlap ends, which is how it is found again:
        // start 50 and length 50 give the clip ending at 100. If none ends there, nothing moves
        // and only the incoming transition is reset.
        const qsizetype before = firstClipWhere(
            owner->clips, clipId, [overlapEnd](const Clip &c) { return clipEnd(c) == overlapEnd; });
        if (before >= 0) {
            const Tick length = clip->transitionInDuration;
            for (Clip &other : owner->clips) {
                // Reverses the shift made by applyCrossfade: the clip goes from 50 back to 100,
                // and later clips on the track move with it.
                if (other.timelineStart >= start)
                    other.timelineStart += length;
            }
            Clip &outgoing = owner->clips[before];
            outgoing.transitionOut = QStringLiteral("none");
            outgoing.transitionOutDuration = DefaultTransitionLength;
        }
    }
    Clip &incoming = *findClip(clipId);
    incoming.transitionIn = QStringLiteral("none");
    incoming.transitionInDuration = DefaultTransitionLength;
    announceStructuralEdit();
    return true;
}

} // namespace vvs
