/*
 * Keeps the edited project in memory, with its assets, tracks, clips and markers, and offers
 * lookups and edits on them. Clip and asset lookups go through two indexes that are rebuilt on
 * demand, and a hit counts only if the list still holds that id there. An edit checks its
 * conditions first; when it refuses, it returns false or a null id and leaves the project as it
 * was. Otherwise it changes the lists, mends or drops the index if positions moved, stamps
 * modifiedUtc and emits its signals last, so listeners see the finished state. Reads use at(), so
 * lists shared with a snapshot are copied only when a write follows.
 */
#include "document/project.h"

#include "app/text/translation.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <utility>

namespace vvs {

namespace {

QString trackKindWord(TrackKind kind)
{
    switch (kind) {
    case TrackKind::Video:
        return tr("ビデオ");
    case TrackKind::Audio:
        return tr("音声");
    case TrackKind::Title:
        return tr("タイトル");
    case TrackKind::Subtitle:
        return tr("字幕");
    case TrackKind::Effect:
        break;
    }
    return tr("エフェクト");
}

// Position of the first effect with this id, or -1. Callers search the const list with it and
// detach only once they know there is something to change.
qsizetype effectIndex(const Clip &clip, const QUuid &effectId)
{
    for (qsizetype i = 0; i < clip.effects.size(); ++i) {
        if (clip.effects.at(i).id == effectId)
            return i;
    }
    return -1;
}

} // namespace

Project::Project(QObject *parent)
    : QObject(parent)
{
    createdUtc = QDateTime::currentDateTimeUtc();
    modifiedUtc = createdUtc;
    // Also creates the two default tracks, so a new project is never without a video and an audio
    // track.
    clear();
}

// ---- Queries ---------------------------------------------------------------

void Project::reindex()
{
    // Only marks the indexes; the next lookup pays for the rebuild, so several edits in a row cost
    // one rebuild.
    m_clipIndexStale = true;
    m_assetIndexStale = true;
}

// Const, yet it writes the index. Even const lookups can therefore change state, and lookups on
// one project must not run at the same time on several threads.
void Project::rebuildClipIndex() const
{
    m_clipIndex.clear();
    for (qsizetype t = 0; t < tracks.size(); ++t) {
        const QList<Clip> &clips = tracks.at(t).clips;
        for (qsizetype c = 0; c < clips.size(); ++c) {
            // The first clip with an id wins, as it does in the ordered scan of locateClip.
            if (!m_clipIndex.contains(clips.at(c).id))
                m_clipIndex.insert(clips.at(c).id, ClipSlot{t, c});
        }
    }
    m_clipIndexStale = false;
}

void Project::rebuildAssetIndex() const
{
    m_assetIndex.clear();
    for (qsizetype i = 0; i < assets.size(); ++i) {
        if (!m_assetIndex.contains(assets.at(i).id))
            m_assetIndex.insert(assets.at(i).id, i);
    }
    m_assetIndexStale = false;
}

// Finds the track and clip position of an id. The slot is written only on success, so callers must
// test the result before reading it.
bool Project::locateClip(const QUuid &clipId, ClipSlot *slot) const
{
    if (clipId.isNull())
        return false;
    if (m_clipIndexStale)
        rebuildClipIndex();
    // Bounds come before the id check because the lists may have shrunk since the index was built.
    const auto holds = [this, &clipId](const ClipSlot &s) {
        return s.track < tracks.size() && s.clip < tracks.at(s.track).clips.size()
            && tracks.at(s.track).clips.at(s.clip).id == clipId;
    };
    const auto hit = m_clipIndex.constFind(clipId);
    if (hit != m_clipIndex.cend() && holds(*hit)) {
        *slot = *hit;
        return true;
    }
    // The lists were changed behind the index (direct writes, a load, an
    // undo restore): fall back to the ordered scan and refresh on a find.
    for (qsizetype t = 0; t < tracks.size(); ++t) {
        const QList<Clip> &clips = tracks.at(t).clips;
        for (qsizetype c = 0; c < clips.size(); ++c) {
            if (clips.at(c).id == clipId) {
                // Brings the whole index up to date, so the next lookups hit again. An id that is
                // nowhere costs a full scan on each call.
                rebuildClipIndex();
                *slot = ClipSlot{t, c};
                return true;
            }
        }
    }
    return false;
}

// Same scheme as locateClip for the asset list: a checked index hit, then a scan that refreshes
// the index on a find, and -1 when there is none.
qsizetype Project::locateAsset(const QUuid &assetId) const
{
    if (assetId.isNull())
        return -1;
    if (m_assetIndexStale)
        rebuildAssetIndex();
    const auto hit = m_assetIndex.constFind(assetId);
    if (hit != m_assetIndex.cend() && *hit < assets.size() && assets.at(*hit).id == assetId)
        return *hit;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        if (assets.at(i).id == assetId) {
            rebuildAssetIndex();
            return i;
        }
    }
    return -1;
}

// Tracks have no index; this is a plain scan that returns the first match.
qsizetype Project::trackIndex(const QUuid &trackId) const
{
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks.at(i).id == trackId)
            return i;
    }
    return -1;
}

// The writable forms index with operator[] so that a list still shared with
// a snapshot is detached before the caller can write through the pointer.
MediaAsset *Project::asset(const QUuid &assetId)
{
    const qsizetype i = locateAsset(assetId);
    // The pointer goes into the list itself, so adding or removing assets can invalidate it.
    return i < 0 ? nullptr : &assets[i];
}

const MediaAsset *Project::asset(const QUuid &assetId) const
{
    const qsizetype i = locateAsset(assetId);
    return i < 0 ? nullptr : &assets.at(i);
}

Track *Project::track(const QUuid &trackId)
{
    const qsizetype i = trackIndex(trackId);
    return i < 0 ? nullptr : &tracks[i];
}

const Track *Project::track(const QUuid &trackId) const
{
    const qsizetype i = trackIndex(trackId);
    return i < 0 ? nullptr : &tracks.at(i);
}

// The clip and its track are returned as pointers into the lists and hold only until those lists
// change. Writing through them stamps no time and emits no signal. When nothing is found, *track
// keeps its old value.
Clip *Project::findClip(const QUuid &clipId, Track **track)
{
    ClipSlot slot;
    if (!locateClip(clipId, &slot))
        return nullptr;
    // Both steps use operator[]: first the track list is detached, then the clip list of that
    // track.
    Track &owner = tracks[slot.track];
    if (track)
        *track = &owner;
    return &owner.clips[slot.clip];
}

const Clip *Project::findClip(const QUuid &clipId, const Track **track) const
{
    ClipSlot slot;
    if (!locateClip(clipId, &slot))
        return nullptr;
    const Track &owner = tracks.at(slot.track);
    if (track)
        *track = &owner;
    return &owner.clips.at(slot.clip);
}

// Ids of clips that overlap the range, in track order and then list order. The two ends may come
// in either order, and an empty range finds nothing.
QList<QUuid> Project::clipsInRange(Tick a, Tick b) const
{
    const Tick lo = std::min(a, b);
    const Tick hi = std::max(a, b);
    QList<QUuid> ids;
    if (lo >= hi)
        return ids;
    for (const Track &t : tracks) {
        for (const Clip &clip : t.clips) {
            // Touching is not overlapping: for the range 2 s to 5 s, a clip over 0 to 2 s stays
            // out and one over 1 to 3 s is in.
            if (clip.timelineStart < hi && lo < clipEnd(clip))
                ids.append(clip.id);
        }
    }
    return ids;
}

// Clips under time t on unlocked video tracks, in track order. Hidden clips and invisible tracks
// are not filtered out.
QList<QUuid> Project::videoClipsAt(Tick t) const
{
    QList<QUuid> ids;
    for (const Track &track : tracks) {
        if (track.kind != TrackKind::Video || track.locked)
            continue;
        for (const Clip &clip : track.clips) {
            // The end is exclusive, so where two clips meet only the later one is reported.
            if (clip.timelineStart <= t && t < clipEnd(clip))
                ids.append(clip.id);
        }
    }
    return ids;
}

// The latest clip end over all tracks, whatever their kind or visibility; 0 without clips. Markers
// do not lengthen the project.
Tick Project::duration() const
{
    Tick end = 0;
    for (const Track &t : tracks) {
        for (const Clip &clip : t.clips)
            end = std::max(end, clipEnd(clip));
    }
    return end;
}

bool Project::canPlaceClip(const Track &track, const Clip &clip) const
{
    // A null assetId is what makes a clip a text clip.
    if (clip.assetId.isNull())
        return track.kind == TrackKind::Title || track.kind == TrackKind::Subtitle;
    const MediaAsset *media = asset(clip.assetId);
    if (!media)
        return false;
    if (media->kind == MediaKind::Audio)
        return track.kind == TrackKind::Audio;
    // Images and assets of unknown kind go with video. Effect tracks accept no clip at all.
    return track.kind == TrackKind::Video;
}

// ---- Whole-project operations ---------------------------------------------

void Project::announceStructuralEdit()
{
    // The stamp comes first so that listeners to either signal read the new time.
    modifiedUtc = QDateTime::currentDateTimeUtc();
    emit changed();
    emit structureChanged();
}

void Project::markModified()
{
    modifiedUtc = QDateTime::currentDateTimeUtc();
    emit changed();
}

void Project::clear()
{
    name = tr("タイトルなし");
    filePath.clear();
    width = 1920;
    height = 1080;
    frameRate = 30.0;
    audioSampleRate = 48000;
    modifiedUtc = QDateTime::currentDateTimeUtc();
    createdUtc = modifiedUtc;
    assets.clear();
    tracks.clear();
    markers.clear();
    forgetReplacedPictures();
    // The lists were emptied directly, so the indexes still describe the old project until this
    // call.
    reindex();
    addTrack(TrackKind::Video, tr("ビデオ 1"));
    addTrack(TrackKind::Audio, tr("音声 1"));
    // A cleared project is unmodified since its creation; the two track
    // additions above must not leave their own time behind.
    modifiedUtc = createdUtc;
    // Each addTrack has already sent its own signals, the first with only one track in place. This
    // last pair reports the finished project with its final times.
    emit structureChanged();
    emit changed();
}

// ---- Structural operations ------------------------------------------------

bool Project::addAsset(MediaAsset asset)
{
    // Duplicates are recognised by file, not by id, so two spellings of one path count as the same
    // asset.
    for (const MediaAsset &existing : std::as_const(assets)) {
        if (isSameFile(existing.path, asset.path))
            return false;
    }
    if (asset.displayName.isEmpty())
        asset.displayName = QFileInfo(asset.path).fileName();
    assets.append(std::move(asset));
    // Appending moves no other asset, so a fresh index is extended in place instead of being
    // rebuilt; a stale one is left for the next lookup. An id already present keeps its first
    // position.
    if (!m_assetIndexStale && !m_assetIndex.contains(assets.constLast().id))
        m_assetIndex.insert(assets.constLast().id, assets.size() - 1);
    announceStructuralEdit();
    return true;
}

QUuid Project::addClip(const QUuid &trackId, const QUuid &assetId, Tick start)
{
    const qsizetype t = trackIndex(trackId);
    // as_const picks the const overload; the writable one would detach the asset list from a
    // snapshot just for reading.
    const MediaAsset *media = std::as_const(*this).asset(assetId);
    if (t < 0 || !media || tracks.at(t).locked)
        return QUuid();

    Clip clip;
    clip.assetId = assetId;
    clip.name = media->displayName;
    clip.timelineStart = std::max<Tick>(0, start);
    if (media->duration > 0)
        clip.sourceOut = media->duration;
    else
        clip.sourceOut = (media->kind == MediaKind::Image ? 5 : 10) * TicksPerSecond;

    QList<Clip> &clips = tracks[t].clips;
    clips.append(std::move(clip));
    // The id was created with the clip and survives the move, so it is read back from the list.
    const QUuid id = clips.constLast().id;
    if (!m_clipIndexStale && !m_clipIndex.contains(id))
        m_clipIndex.insert(id, ClipSlot{t, clips.size() - 1});
    markModified();
    emit structureChanged();
    return id;
}

QUuid Project::addTextClip(const QUuid &trackId, Tick start, Tick duration, const QString &text)
{
    const qsizetype t = trackIndex(trackId);
    if (t < 0 || tracks.at(t).locked)
        return QUuid();
    const TrackKind kind = tracks.at(t).kind;
    // Text clips belong on title and subtitle tracks only, the same rule as in canPlaceClip.
    if (kind != TrackKind::Title && kind != TrackKind::Subtitle)
        return QUuid();

    Clip clip;
    clip.name = kind == TrackKind::Subtitle ? tr("字幕") : tr("タイトル");
    clip.text = text;
    clip.timelineStart = std::max<Tick>(0, start);
    clip.sourceIn = 0;
    // At least one frame long, so a zero or negative duration still gives a visible clip: at 30
    // fps the minimum is 33333 ticks.
    clip.sourceOut = std::max(framesToTicks(1, frameRate), duration);

    QList<Clip> &clips = tracks[t].clips;
    clips.append(std::move(clip));
    const QUuid id = clips.constLast().id;
    if (!m_clipIndexStale && !m_clipIndex.contains(id))
        m_clipIndex.insert(id, ClipSlot{t, clips.size() - 1});
    announceStructuralEdit();
    return id;
}

// Tracks of one kind stay together: the new one goes right after the last of its kind, or to the
// end if it is the first. With video and audio present, a second video track lands at index 1 and
// audio moves to 2.
QUuid Project::addTrack(TrackKind kind, const QString &name)
{
    qsizetype sameKind = 0;
    qsizetype lastOfKind = -1;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks.at(i).kind == kind) {
            ++sameKind;
            lastOfKind = i;
        }
    }

    Track track;
    track.kind = kind;
    // The number is the count of that kind plus one, so it can repeat a name after a removal: drop
    // the first of three and the next is again number 3.
    track.name = name.isEmpty()
        ? QStringLiteral("%1 %2").arg(trackKindWord(kind)).arg(sameKind + 1)
        : name;
    const QUuid id = track.id;
    tracks.insert(lastOfKind < 0 ? tracks.size() : lastOfKind + 1, std::move(track));
    // An insertion in the middle shifts the track numbers stored in the clip index, so it cannot
    // be extended in place.
    reindex();
    announceStructuralEdit();
    return id;
}

QUuid Project::addMarker(Tick time, const QString &name)
{
    Marker marker;
    marker.time = std::max<Tick>(0, time);
    marker.name = name.isEmpty() ? tr("マーカー %1").arg(markers.size() + 1) : name;
    const QUuid id = marker.id;
    // Project markers stay in the order they were added, unlike clip markers, which are sorted by
    // time.
    markers.append(std::move(marker));
    announceStructuralEdit();
    return id;
}

QUuid Project::addClipMarker(const QUuid &clipId, Tick timelineTime, const QString &name)
{
    ClipSlot slot;
    if (!locateClip(clipId, &slot) || tracks.at(slot.track).locked)
        return QUuid();
    const Clip &found = tracks.at(slot.track).clips.at(slot.clip);
    const Tick length = clipDuration(found);
    // Both ends count as inside here, so a marker may sit exactly on the clip's end.
    if (timelineTime < found.timelineStart || timelineTime > found.timelineStart + length)
        return QUuid();

    Marker marker;
    // Stored relative to the clip, so it follows when the clip moves: timeline 5 s on a clip
    // starting at 3 s becomes 2000000.
    marker.time = std::clamp<Tick>(timelineTime - found.timelineStart, 0, std::max<Tick>(0, length));
    const QString trimmed = name.trimmed();
    marker.name = trimmed.isEmpty()
        ? tr("クリップマーカー %1").arg(found.clipMarkers.size() + 1)
        : trimmed;
    const QUuid id = marker.id;

    // Name and time are taken from found before this line, because operator[] may detach the lists
    // and leave found on the old copy.
    QList<Marker> &clipMarkers = tracks[slot.track].clips[slot.clip].clipMarkers;
    clipMarkers.append(std::move(marker));
    // Markers at the same time keep the order in which they were added.
    std::stable_sort(clipMarkers.begin(), clipMarkers.end(),
                     [](const Marker &a, const Marker &b) { return a.time < b.time; });
    markModified();
    emit structureChanged();
    return id;
}

bool Project::moveClipToTrack(const QUuid &clipId, const QUuid &trackId)
{
    ClipSlot slot;
    const qsizetype target = trackIndex(trackId);
    // Moving to the track the clip is already on counts as a refusal, so it leaves no modification
    // behind.
    if (!locateClip(clipId, &slot) || target < 0 || target == slot.track)
        return false;
    if (tracks.at(slot.track).locked || tracks.at(target).locked)
        return false;
    if (!canPlaceClip(tracks.at(target), tracks.at(slot.track).clips.at(slot.clip)))
        return false;

    // The clip keeps its id and timelineStart and goes to the end of the target list. Overlaps
    // with clips already there are not checked.
    Clip moved = tracks[slot.track].clips.takeAt(slot.clip);
    tracks[target].clips.append(std::move(moved));
    // Taking the clip out shifts those behind it, so their stored positions no longer hold.
    reindex();
    markModified();
    emit structureChanged();
    return true;
}

bool Project::moveTrack(const QUuid &trackId, int direction)
{
    const qsizetype from = trackIndex(trackId);
    if (direction == 0 || from < 0)
        return false;
    // Only the sign of direction counts; a larger number does not move the track further.
    const qsizetype step = direction < 0 ? -1 : 1;
    const TrackKind kind = tracks.at(from).kind;
    qsizetype to = from + step;
    // Tracks of other kinds are skipped, so the track lands on the place of its next sibling. In
    // V1, A1, V2, moving V2 up gives V2, V1, A1.
    while (to >= 0 && to < tracks.size() && tracks.at(to).kind != kind)
        to += step;
    if (to < 0 || to >= tracks.size())
        return false;

    tracks.move(from, to);
    reindex();
    announceStructuralEdit();
    return true;
}

bool Project::moveEffect(const QUuid &clipId, const QUuid &effectId, int direction)
{
    ClipSlot slot;
    if (direction == 0 || !locateClip(clipId, &slot))
        return false;
    const qsizetype from = effectIndex(tracks.at(slot.track).clips.at(slot.clip), effectId);
    if (from < 0)
        return false;
    const qsizetype to = from + (direction < 0 ? -1 : 1);
    if (to < 0 || to >= tracks.at(slot.track).clips.at(slot.clip).effects.size())
        return false;

    // Effects are not in the clip index, so no reindex is needed. The swap moves the effect by one
    // place in the clip's order.
    tracks[slot.track].clips[slot.clip].effects.swapItemsAt(from, to);
    announceStructuralEdit();
    return true;
}

bool Project::removeClips(const QList<QUuid> &clipIds)
{
    // A set keeps the test cheap for long lists and makes repeated ids harmless; ids that match no
    // clip are ignored.
    const QSet<QUuid> doomed(clipIds.cbegin(), clipIds.cend());
    const auto listed = [&doomed](const Clip &clip) { return doomed.contains(clip.id); };
    bool removedAny = false;
    for (qsizetype t = 0; t < tracks.size(); ++t) {
        const Track &current = tracks.at(t);
        // Clips on locked tracks stay even when listed, so true means that at least one clip went,
        // not all of them.
        if (current.locked)
            continue;
        // Look before writing so untouched tracks keep sharing their lists.
        if (std::none_of(current.clips.cbegin(), current.clips.cend(), listed))
            continue;
        tracks[t].clips.removeIf(listed);
        removedAny = true;
    }
    if (!removedAny)
        return false;
    // One reindex and one announcement cover the whole batch.
    reindex();
    announceStructuralEdit();
    return true;
}

bool Project::removeTrack(const QUuid &trackId)
{
    const qsizetype index = trackIndex(trackId);
    if (index < 0)
        return false;
    const TrackKind kind = tracks.at(index).kind;
    // The last video and the last audio track cannot be removed; other kinds may disappear
    // entirely. The clips on a removed track go with it.
    if (kind == TrackKind::Video || kind == TrackKind::Audio) {
        const auto sameKind = std::count_if(tracks.cbegin(), tracks.cend(),
                                            [kind](const Track &t) { return t.kind == kind; });
        if (sameKind < 2)
            return false;
    }
    tracks.removeAt(index);
    reindex();
    announceStructuralEdit();
    return true;
}

bool Project::removeEffect(const QUuid &clipId, const QUuid &effectId)
{
    ClipSlot slot;
    if (!locateClip(clipId, &slot))
        return false;
    const qsizetype index = effectIndex(tracks.at(slot.track).clips.at(slot.clip), effectId);
    if (index < 0)
        return false;
    tracks[slot.track].clips[slot.clip].effects.removeAt(index);
    announceStructuralEdit();
    return true;
}

bool Project::setEffectEnabled(const QUuid &clipId, const QUuid &effectId, bool on)
{
    ClipSlot slot;
    if (!locateClip(clipId, &slot))
        return false;
    const QList<Effect> &effects = tracks.at(slot.track).clips.at(slot.clip).effects;
    for (qsizetype i = 0; i < effects.size(); ++i) {
        // An effect already in the wanted state yields false, like an unknown id, and the project
        // does not count as modified.
        if (effects.at(i).id == effectId && effects.at(i).enabled != on) {
            tracks[slot.track].clips[slot.clip].effects[i].enabled = on;
            announceStructuralEdit();
            return true;
        }
    }
    return false;
}

bool Project::removeMarker(const QUuid &markerId)
{
    if (markerId.isNull())
        return false;
    // Project markers are searched before clip markers, and the search stops at the first hit.
    for (qsizetype i = markers.size() - 1; i >= 0; --i) {
        if (markers.at(i).id == markerId) {
            markers.removeAt(i);
            announceStructuralEdit();
            return true;
        }
    }
    for (qsizetype t = 0; t < tracks.size(); ++t) {
        const QList<Clip> &clips = tracks.at(t).clips;
        for (qsizetype c = 0; c < clips.size(); ++c) {
            const QList<Marker> &clipMarkers = clips.at(c).clipMarkers;
            for (qsizetype m = clipMarkers.size() - 1; m >= 0; --m) {
                if (clipMarkers.at(m).id == markerId) {
                    // clips and clipMarkers may refer to the old lists after this write, so the
                    // function returns without using them again.
                    tracks[t].clips[c].clipMarkers.removeAt(m);
                    announceStructuralEdit();
                    return true;
                }
            }
        }
    }
    return false;
}

bool Project::renameMarker(const QUuid &markerId, const QString &name)
{
    const QString trimmed = name.trimmed();
    // A blank name is refused, so a marker cannot lose its name here.
    if (markerId.isNull() || trimmed.isEmpty())
        return false;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        if (markers.at(i).id == markerId) {
            markers[i].name = trimmed;
            // Announced even when the new name equals the old one.
            announceStructuralEdit();
            return true;
        }
    }
    for (qsizetype t = 0; t < tracks.size(); ++t) {
        const QList<Clip> &clips = tracks.at(t).clips;
        for (qsizetype c = 0; c < clips.size(); ++c) {
            const QList<Marker> &clipMarkers = clips.at(c).clipMarkers;
            for (qsizetype m = 0; m < clipMarkers.size(); ++m) {
                if (clipMarkers.at(m).id == markerId) {
                    tracks[t].clips[c].clipMarkers[m].name = trimmed;
                    announceStructuralEdit();
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace vvs
