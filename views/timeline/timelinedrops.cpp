// TimelineWidget: drops of assets and of transition, layout, audio and mask
// presets. A whole drop is one undo step.

#include "views/timeline/timelinewidget.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"
#include "document/transitionpresets.h"
#include "views/timeline/timelinedragpayloads.h"

#include <QDropEvent>
#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

// Ticks are millionths of a second, as timeToX() divides by 1e6, so this is half a second.
constexpr Tick DefaultTransitionLength = 500000;
// Three quarters of a second, and a floor only: a longer opening transition keeps its length when
// a crossfade is dropped on it.
constexpr Tick ShortestDroppedCrossfade = 750000;

// An id missing from the preset list gives false, so dropTransition() treats it as an opening
// transition.
bool isClosingOnlyTransition(const QString &id)
{
    for (const TransitionPreset &preset : transitionPresets()) {
        if (preset.id == id)
            return preset.closingOnly;
    }
    return false;
}

} // namespace

// Shared by the enter and move handlers. The answer depends on the payload alone, not on the
// pointer, so a drag may look welcome over empty space and still be turned down by dropEvent().
void TimelineWidget::acceptDragOffer(QDragMoveEvent *event)
{
    if (event->mimeData() && offersTimelineDrop(*event->mimeData()))
        event->acceptProposedAction();
}

void TimelineWidget::dragEnterEvent(QDragEnterEvent *event)
{
    acceptDragOffer(event);
}

void TimelineWidget::dragMoveEvent(QDragMoveEvent *event)
{
    acceptDragOffer(event);
}

void TimelineWidget::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data)
        return;
    // Opened before the first branch and alive until the method returns, so a new track and
    // several clips made by one drop fall into the same step.
    ProjectEditScope scope(m_project, m_undoStack, vvs::tr("タイムラインへドロップ"));
    const QPointF position = event->position();
    bool accepted = false;
    // One branch runs per drop. A payload with several formats is taken as a clip preset first,
    // then as a transition, then as assets.
    if (data->hasFormat(QString::fromLatin1(MaskPresetMimeType))
        || data->hasFormat(QString::fromLatin1(AudioPresetMimeType))
        || data->hasFormat(QString::fromLatin1(OverlayPresetMimeType))) {
        accepted = dropPreset(data, position);
    } else if (data->hasFormat(QString::fromLatin1(TransitionMimeType))) {
        accepted = dropTransition(presetIdFromDragData(*data, TransitionMimeType), position);
    } else if (data->hasFormat(QString::fromLatin1(AssetIdsMimeType))) {
        // dropAssets() reports no result, so an asset payload counts as accepted however many
        // clips it made.
        dropAssets(assetIdsFromDragData(*data), position);
        accepted = true;
    }
    if (accepted)
        event->acceptProposedAction();
}

// Mask, audio or layout preset onto the clip under the pointer.
bool TimelineWidget::dropPreset(const QMimeData *data, QPointF position)
{
    const TimelineHit hit = hitTest(position.toPoint());
    bool applied = false;
    if (data->hasFormat(QString::fromLatin1(MaskPresetMimeType)))
        applied = m_project->applyMaskShape(hit.clipId, presetIdFromDragData(*data, MaskPresetMimeType));
    else if (data->hasFormat(QString::fromLatin1(AudioPresetMimeType)))
        applied = m_project->applyAudioPreset(hit.clipId, presetIdFromDragData(*data, AudioPresetMimeType));
    else
        applied = m_project->applyLayoutPreset(hit.clipId, presetIdFromDragData(*data, OverlayPresetMimeType));
    // A refused preset leaves selection and current clip as they were.
    if (!applied)
        return false;
    makeSoleSelection(hit);
    emit selectionChanged(hit.clipId);
    return true;
}

// Puts a transition on the clip under the pointer: a crossfade goes through the project, a
// closing-only preset to the clip's end, and the rest to its start. Lengths already set are kept.
bool TimelineWidget::dropTransition(const QString &transitionId, QPointF position)
{
    const TimelineHit hit = hitTest(position.toPoint());
    Clip *clip = m_project->findClip(hit.clipId);
    if (!clip)
        return false;
    const QString crossfade = QStringLiteral("crossfade");
    if (transitionId == crossfade) {
        // With 500000 ticks on the clip the crossfade asks for 750000; with 1200000 it keeps
        // 1200000.
        if (!m_project->applyCrossfade(hit.clipId,
                                       std::max(clip->transitionInDuration, ShortestDroppedCrossfade)))
            return false;
    } else if (isClosingOnlyTransition(transitionId)) {
        clip->transitionOut = transitionId;
        if (clip->transitionOutDuration <= 0)
            clip->transitionOutDuration = DefaultTransitionLength;
    } else {
        // The crossfade has to go before transitionIn is overwritten, since that field is what
        // tells that there is one.
        if (clip->transitionIn == crossfade)
            m_project->removeCrossfade(hit.clipId);
        // Looked up again because the pointer may not outlive the project's change; the id does.
        clip = m_project->findClip(hit.clipId);
        if (!clip)
            return false;
        clip->transitionIn = transitionId;
    }
    clip = m_project->findClip(hit.clipId); // the operations above may have moved it
    if (!clip)
        return false;
    if (clip->transitionInDuration <= 0)
        clip->transitionInDuration = DefaultTransitionLength;

    makeSoleSelection(hit);
    announceEdit();
    emit selectionChanged(hit.clipId);
    return true;
}

// Makes the hit clip current and the only one selected, and selects its track. It does not emit
// selectionChanged; the callers do that afterwards.
void TimelineWidget::makeSoleSelection(const TimelineHit &hit)
{
    m_currentClipId = hit.clipId;
    m_selection = {hit.clipId};
    // The index was taken before the edit, so it is checked against the present track list.
    if (hit.trackIndex >= 0 && hit.trackIndex < m_project->tracks.size())
        selectTrack(m_project->tracks.at(hit.trackIndex).id);
    update();
}

// The assets follow each other in time from the drop point, each on a track
// of its kind: the row under the pointer when it fits, else the first
// unlocked one of that kind, else a new one.
void TimelineWidget::dropAssets(const QList<QUuid> &assetIds, QPointF position)
{
    // Goes through the usual frame rounding and, when enabled, snapping, so a drop near a clip
    // edge lands on it.
    Tick start = xToTime(int(position.x()));
    const int row = trackAt(int(position.y()));
    for (const QUuid &assetId : assetIds) {
        const MediaAsset *asset = m_project->asset(assetId);
        if (!asset)
            continue;
        // Anything that is not pure audio, stills included, goes to a video track.
        const TrackKind kind = asset->kind == MediaKind::Audio ? TrackKind::Audio : TrackKind::Video;
        QUuid trackId;
        if (row >= 0 && row < m_project->tracks.size()) {
            const Track &rowTrack = m_project->tracks.at(row);
            if (rowTrack.kind == kind && !rowTrack.locked)
                trackId = rowTrack.id;
        }
        // Does nothing when the pointer's row fitted, and stops at the first match. The id is
        // carried out, not a reference, so it stays usable after addTrack().
        for (int i = 0; trackId.isNull() && i < m_project->tracks.size(); ++i) {
            const Track &track = m_project->tracks.at(i);
            if (track.kind == kind && !track.locked)
                trackId = track.id;
        }
        if (trackId.isNull())
            trackId = m_project->addTrack(kind, QString());
        const QUuid clipId = m_project->addClip(trackId, assetId, start);
        // Advances by the clip as stored, not by what was asked for. Clips of 3 s and 4 s dropped
        // at 2 s start at 2000000 and 5000000. When no clip was made, start stays put and the next
        // asset takes that place.
        if (const Clip *clip = m_project->findClip(clipId))
            start = clip->timelineStart + clipDuration(*clip);
    }
}

} // namespace vvs
