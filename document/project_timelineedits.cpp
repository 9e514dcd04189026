#include "document/project.h"

#include "app/text/translation.h"
#include "document/cutrules.h"

#include <QSet>

#include <algorithm>

namespace vvs {

namespace {

// The six transform channels in their fixed order.
QList<QList<Keyframe> *> transformKeyframes(ClipTransform &transform)
{
    return {&transform.x.keyframes,        &transform.y.keyframes,
            &transform.scaleX.keyframes,   &transform.scaleY.keyframes,
            &transform.rotation.keyframes, &transform.opacity.keyframes};
}

// Index of the last clip of the list, among `candidates`, that satisfies
// the predicate; -1 when none does.
template<typename Predicate>
qsizetype lastPieceWhere(const QList<Clip> &clips, const QSet<QUuid> &candidates,
                         Predicate predicate)
{
    for (qsizetype i = clips.size() - 1; i >= 0; --i) {
        if (candidates.contains(clips.at(i).id) && predicate(clips.at(i)))
            return i;
    }
    return -1;
}

} // namespace

QUuid Project::splitOff(const QUuid &clipId, Tick at)
{
    Track *owner = nullptr;
    Clip *clip = findClip(clipId, &owner);
    if (!clip || !owner || owner->locked)
        return {};
    const Tick end = clipEnd(*clip);
    if (at <= clip->timelineStart || at >= end)
        return {};

    const Tick offset = at - clip->timelineStart;
    Clip second = *clip;
    second.id = QUuid::createUuid();
    second.timelineStart = at;
    // Each piece goes on showing and sounding what the clip did there: the
    // animations are cut at the offset, the head keeps the opening
    // transition and fade, the tail the closing ones.
    const Tick rampPoint = splitClipAnimationsAtCut(offset, *clip, second);
    clip->transitionOut = QStringLiteral("none");
    clip->audioFadeOut = 0;
    second.transitionIn = QStringLiteral("none");
    second.audioFadeIn = 0;
    if (clip->freezeFrame) {
        clip->freezeDuration = offset;
        second.freezeDuration = end - at;
    } else {
        const Tick point = rampPoint >= 0 ? rampPoint : sourcePointAt(*clip, offset);
        if (clip->reverse) {
            clip->sourceIn = point;
            second.sourceOut = point;
        } else {
            clip->sourceOut = point;
            second.sourceIn = point;
        }
    }
    divideClipMarkers(offset, clip->clipMarkers, second.clipMarkers);

    const QUuid secondId = second.id;
    owner->clips.append(std::move(second));
    reindex();
    announceStructuralEdit();
    return secondId;
}

bool Project::splitClip(const QUuid &clipId, Tick at)
{
    return !splitOff(clipId, at).isNull();
}

int Project::splitClipAt(const QUuid &clipId, QList<Tick> times)
{
    // Latest first: the head keeps the id, so every earlier time still lies
    // inside the clip that has it.
    std::sort(times.begin(), times.end());
    int made = 0;
    for (auto it = times.crbegin(); it != times.crend(); ++it) {
        if (splitClip(clipId, *it))
            ++made;
    }
    return made;
}

QUuid Project::insertFreezeFrame(const QUuid &clipId, Tick at, Tick duration)
{
    Track *owner = nullptr;
    Clip *clip = findClip(clipId, &owner);
    if (!clip || !owner || owner->locked || owner->kind != TrackKind::Video || clip->freezeFrame)
        return {};
    const Tick end = clipEnd(*clip);
    if (at <= clip->timelineStart || at >= end)
        return {};
    const MediaAsset *media = asset(clip->assetId);
    if (!media || media->kind != MediaKind::Video)
        return {};

    const Tick frame = oneFrameTicks(frameRate);
    const Tick stillLength = std::max(frame, duration);
    const Tick offset = at - clip->timelineStart;

    // The cut point in the source, kept so that the tail keeps at least one
    // frame: the tail follows the cut toward sourceOut on a forward clip and
    // toward sourceIn on a reversed one.
    Tick cut = sourcePointAt(*clip, offset);
    if (clip->reverse)
        cut = std::clamp(cut, std::min(clip->sourceOut, clip->sourceIn + frame), clip->sourceOut);
    else
        cut = std::clamp(cut, clip->sourceIn, std::max(clip->sourceIn, clip->sourceOut - frame));

    Clip still = *clip;
    still.id = QUuid::createUuid();
    still.name = clip->name + tr("（静止画）");
    still.timelineStart = at;
    still.sourceIn = clip->reverse ? std::max(clip->sourceIn, cut - frame) : cut;
    still.sourceOut = std::min(still.sourceIn + frame, clip->sourceOut);
    still.speed = 1.0;
    still.reverse = false;
    still.freezeFrame = true;
    still.freezeFrameAt = still.sourceIn;
    still.freezeDuration = stillLength;
    still.transitionIn = QStringLiteral("none");
    still.audioFadeIn = 0;
    still.audioFadeOut = 0;
    still.clipMarkers.clear();

    Clip tail = *clip;
    tail.id = QUuid::createUuid();
    tail.timelineStart = at + stillLength;
    if (clip->reverse)
        tail.sourceOut = cut;
    else
        tail.sourceIn = cut;
    tail.transitionIn = QStringLiteral("none");
    tail.audioFadeIn = 0;

    if (clip->reverse)
        clip->sourceIn = cut;
    else
        clip->sourceOut = cut;
    divideClipMarkers(offset, clip->clipMarkers, tail.clipMarkers);

    const QList<QList<Keyframe> *> headKeys = transformKeyframes(clip->transform);
    const QList<QList<Keyframe> *> tailKeys = transformKeyframes(tail.transform);
    const QList<QList<Keyframe> *> stillKeys = transformKeyframes(still.transform);
    for (qsizetype i = 0; i < headKeys.size(); ++i)
        splitKeyframesAtCut(offset, *headKeys.at(i), *tailKeys.at(i), *stillKeys.at(i));

    // Make room for the still; the pieces are not in the list yet.
    const QUuid headId = clip->id;
    for (Clip &other : owner->clips) {
        if (other.id != headId && other.timelineStart >= end)
            other.timelineStart += stillLength;
    }

    const QUuid stillId = still.id;
    owner->clips.append(std::move(still));
    owner->clips.append(std::move(tail));
    reindex();
    announceStructuralEdit();
    return stillId;
}

int Project::cutRanges(const QUuid &clipId, const QList<std::pair<Tick, Tick>> &ranges)
{
    Track *owner = nullptr;
    const Clip *clip = findClip(clipId, &owner);
    if (!clip || !owner || owner->locked || ranges.isEmpty())
        return 0;

    const Tick start = clip->timelineStart;
    const Tick end = clipEnd(*clip);
    QList<std::pair<Tick, Tick>> kept;
    for (const auto &[from, to] : ranges) {
        const Tick lo = std::max(from, start);
        const Tick hi = std::min(to, end);
        if (lo < hi)
            kept.append({lo, hi});
    }
    if (kept.isEmpty())
        return 0;
    std::sort(kept.begin(), kept.end());

    // Only pieces of this clip are cut, never a neighbour that overlaps it
    // (a crossfade, a clip moved onto it).
    QSet<QUuid> pieces{clipId};
    const auto splitPiece = [this, &pieces](const QUuid &id, Tick at) {
        const QUuid made = splitOff(id, at);
        if (!made.isNull())
            pieces.insert(made);
    };

    // Each split and removal signals; a receiver may copy the track list, so
    // the track is looked up afresh after every one of them.
    const QUuid trackId = owner->id;
    const auto clipsOfTrack = [this, &trackId]() -> QList<Clip> & { return track(trackId)->clips; };

    int removed = 0;
    // Latest first, so the earlier ranges keep their timeline positions.
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        // Named copies, not a structured binding: the lambda below captures lo.
        const Tick lo = it->first;
        const Tick hi = it->second;
        qsizetype index = lastPieceWhere(clipsOfTrack(), pieces, [lo](const Clip &c) {
            return c.timelineStart <= lo && lo < clipEnd(c);
        });
        if (index < 0)
            continue;
        if (clipsOfTrack().at(index).timelineStart < lo)
            splitPiece(clipsOfTrack().at(index).id, lo);

        index = lastPieceWhere(clipsOfTrack(), pieces,
                               [lo](const Clip &c) { return c.timelineStart == lo; });
        if (index < 0)
            continue;
        if (hi < clipEnd(clipsOfTrack().at(index)))
            splitPiece(clipsOfTrack().at(index).id, hi);

        const Tick pieceEnd = std::min(clipEnd(clipsOfTrack().at(index)), hi);
        const Tick gap = pieceEnd - lo;
        pieces.remove(clipsOfTrack().at(index).id);
        clipsOfTrack().removeAt(index);
        reindex();
        announceStructuralEdit();
        ++removed;

        // Close the gap from the removed piece's end, not from hi: when the
        // ranges overlap, an already shifted piece may start before hi.
        for (Clip &other : clipsOfTrack()) {
            if (other.timelineStart >= pieceEnd)
                other.timelineStart -= gap;
        }
    }
    if (removed > 0)
        announceStructuralEdit();
    return removed;
}

QUuid Project::detachAudio(const QUuid &clipId)
{
    Track *owner = nullptr;
    const Clip *clip = findClip(clipId, &owner);
    if (!clip || !owner || owner->locked || owner->kind != TrackKind::Video || clip->muted)
        return {};
    const MediaAsset *media = asset(clip->assetId);
    if (!media || !media->hasAudio)
        return {};

    Clip sound = *clip;
    sound.id = QUuid::createUuid();
    sound.name = clip->name + tr("（音声）");
    sound.effects.clear();
    sound.clipMarkers.clear();
    sound.maskType = QStringLiteral("none");
    sound.transform = ClipTransform();

    // The sound keeps its place in time, so it goes to the first audio track
    // that is free there; laid over another clip it would hide or mix into it.
    const Tick from = clip->timelineStart;
    const Tick to = clipEnd(*clip);
    const auto freeThere = [from, to](const Track &t) {
        return std::none_of(t.clips.cbegin(), t.clips.cend(),
                            [from, to](const Clip &c) { return c.timelineStart < to && from < clipEnd(c); });
    };
    QUuid targetId;
    for (const Track &t : std::as_const(tracks)) {
        if (t.kind == TrackKind::Audio && !t.locked && freeThere(t)) {
            targetId = t.id;
            break;
        }
    }
    if (targetId.isNull())
        targetId = addTrack(TrackKind::Audio); // may move the track list

    Clip *source = findClip(clipId);
    Track *target = track(targetId);
    source->muted = true;
    const QUuid soundId = sound.id;
    target->clips.append(std::move(sound));
    reindex();
    announceStructuralEdit();
    return soundId;
}

bool Project::switchAngle(Tick at, const QUuid &clipId)
{
    const QList<QUuid> angles = videoClipsAt(at);
    if (angles.size() < 2 || !angles.contains(clipId))
        return false;

    struct Run
    {
        QUuid piece; // the part from `at` on
        QUuid angle; // the clip it came from
    };
    QList<Run> runs;
    for (const QUuid &angle : angles) {
        const Clip *clip = findClip(angle);
        if (!clip)
            continue;
        if (clip->timelineStart == at) {
            runs.append({angle, angle});
            continue;
        }
        // The new tail by id: another clip of the track may also start here.
        const QUuid tail = splitOff(angle, at);
        if (!tail.isNull())
            runs.append({tail, angle});
    }
    if (runs.size() < 2)
        return false;

    for (const Run &run : std::as_const(runs)) {
        if (Clip *piece = findClip(run.piece))
            piece->hidden = run.angle != clipId;
    }
    announceStructuralEdit();
    return true;
}

} // namespace vvs
