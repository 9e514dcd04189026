/*
 * Lines up clips of the same event by their sound, and switches between clips stacked at the
 * playhead. The sync works in two passes: it first measures every selected clip against the
 * current one and collects the starts found, then moves the clips together, so no measurement sees
 * a half-moved timeline. Both edits run inside a ProjectEditScope on the window's undo stack, and
 * their outcome is told in the status bar. The angle viewer is a separate window that follows the
 * timeline's playhead.
 */
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "document/snapshotundo.h"
#include "mainwindow/angleviewer.h"
#include "media/services/anglesync.h"
#include "media/services/cachefilerestorer.h"
#include "views/timeline/timelinewidget.h"

#include <QHash>
#include <QStatusBar>

#include <algorithm>

namespace vvs {

namespace {

// Puts every angle found at its start beside the reference. An angle whose
// recording began before the reference's would start before the timeline
// does: the reference then moves later instead, with the clips grouped with
// it, so that the earliest angle starts at 0 and every offset stays exact.
void placeAngles(Project &project, const QUuid &referenceId, const QHash<QUuid, Tick> &starts)
{
    // Starting from 0 means that only negative starts cause a shift. With starts -300 and 200 and
    // the reference at 100, the shift is 300: the angles land at 0 and 500 and the reference at
    // 400, so the distances between them are unchanged.
    Tick earliest = 0;
    for (const Tick start : starts)
        earliest = std::min(earliest, start);
    const Tick shift = -earliest;
    if (shift > 0) {
        const Clip *reference = project.findClip(referenceId);
        const QUuid group = reference ? reference->groupId : QUuid();
        for (Track &track : project.tracks) {
            for (Clip &clip : track.clips) {
                // Ungrouped clips all carry the null group id; without the isNull test an
                // ungrouped reference would drag every other ungrouped clip along.
                const bool withReference = clip.id == referenceId || (!group.isNull() && clip.groupId == group);
                // Clips in the reference's group that were matched themselves are left out here,
                // as the loop below sets their final place.
                if (withReference && !starts.contains(clip.id))
                    clip.timelineStart += shift;
            }
        }
    }
    // The result of findClip is used unchecked, so each key must be the id of a clip in the
    // project; the caller inserts only ids it has just looked up.
    for (auto it = starts.cbegin(); it != starts.cend(); ++it)
        project.findClip(it.key())->timelineStart = it.value() + shift;
}

} // namespace

// The current clip is the reference the others are measured against. A clip without a reliable
// match stays where it is and is only counted.
void MainWindow::syncAnglesByAudio()
{
    const QUuid referenceId = timeline->currentClipId();
    const QList<QUuid> selected = timeline->selectedClipIds();
    const Clip *reference = project.findClip(referenceId);
    if (!reference || selected.size() < 2) {
        statusBar()->showMessage(vvs::tr("合わせたいクリップを2つ以上選んでください"), 4000);
        return;
    }
    const MediaAsset *referenceAsset = project.asset(reference->assetId);
    if (!referenceAsset || !(referenceAsset->hasAudio || referenceAsset->kind == MediaKind::Audio)) {
        statusBar()->showMessage(vvs::tr("基準にするクリップに音が入っていません"), 4000);
        return;
    }
    // One envelope step for every recording of this sync, from the longest.
    qint64 longestWave = syncWaveValueCount(referenceAsset->waveformPath);
    for (const QUuid &id : selected) {
        const Clip *clip = project.findClip(id);
        if (const MediaAsset *asset = clip ? project.asset(clip->assetId) : nullptr)
            longestWave = std::max(longestWave, syncWaveValueCount(asset->waveformPath));
    }
    const int step = syncEnvelopeStep(longestWave);
    const SyncEnvelope referenceEnvelope = loadSyncEnvelope(referenceAsset->waveformPath, step);
    if (referenceEnvelope.isEmpty()) {
        // Waveform files gone with the cache are made again for the next try.
        for (const QUuid &id : selected) {
            const Clip *clip = project.findClip(id);
            if (const MediaAsset *asset = clip ? project.asset(clip->assetId) : nullptr)
                cacheFileRestorer->request(*asset);
        }
        // Asked after the requests above, so that the user is told to wait and try again only when
        // the reference's sound is really being read again.
        statusBar()->showMessage(cacheFileRestorer->isRestoring(referenceAsset->id)
                                     ? vvs::tr("基準にするクリップの音を読み直しています。少し待ってからもう一度お試しください")
                                     : vvs::tr("基準にするクリップの音を読めませんでした"),
                                 4000);
        return;
    }

    ProjectEditScope scope(&project, undoStack, vvs::tr("音でアングルを合わせる"));
    const Tick referenceStart = reference->timelineStart;
    const Tick referenceIn = reference->sourceIn;
    const QUuid referenceAssetId = referenceAsset->id;
    const QString referenceWave = referenceAsset->waveformPath;
    const Tick referenceDuration = referenceAsset->duration;
    QHash<QUuid, Tick> placedStarts; // where each angle found belongs, before any shift
    int notFound = 0;
    for (const QUuid &id : selected) {
        if (id == referenceId)
            continue;
        const Clip *clip = project.findClip(id);
        const MediaAsset *asset = clip ? project.asset(clip->assetId) : nullptr;
        bool done = false;
        // A clip cut from the reference's own asset is not compared; it ends up among those not
        // found.
        if (asset && asset->id != referenceAssetId) {
            const SyncEnvelope envelope = loadSyncEnvelope(asset->waveformPath, step);
            if (!envelope.isEmpty()) {
                const SyncEstimate estimate = estimateSyncOffset(
                    referenceEnvelope, envelope, std::max(referenceDuration, asset->duration), step);
                // The envelopes give a coarse offset, which is refined on the waveform files with
                // the same step. An unreliable estimate is dropped rather than refined, since a
                // wrong match would move the clip to a wrong place.
                if (estimate.reliable) {
                    const Tick offset = refineSyncOffset(referenceWave, asset->waveformPath, estimate.offset, step);
                    placedStarts.insert(id, alignedClipStart(referenceStart, referenceIn, clip->sourceIn, offset));
                    done = true;
                }
            } else {
                cacheFileRestorer->request(*asset);
            }
        }
        // This also counts clips whose waveform could not be loaded, even though it was just
        // requested again for a later try.
        if (!done)
            ++notFound;
    }
    const int aligned = int(placedStarts.size());
    if (aligned == 0) {
        // No clip has been moved yet, so the edit can be dropped before the message.
        scope.dismiss();
        statusBar()->showMessage(vvs::tr("音が合う場所を見つけられませんでした。手で合わせてください"), 6000);
        return;
    }
    placeAngles(project, referenceId, placedStarts);
    // placeAngles writes the clips' starts directly, so the change is announced here, once for all
    // angles.
    project.markModified();
    emit project.structureChanged();
    statusBar()->showMessage(notFound == 0 ? vvs::tr("%1本を音で合わせました").arg(aligned)
                                           : vvs::tr("%1本を音で合わせました。%2本は合う場所が見つかりません")
                                                 .arg(aligned)
                                                 .arg(notFound),
                             6000);
}

void MainWindow::switchAngle()
{
    const QUuid clipId = timeline->currentClipId();
    if (clipId.isNull()) {
        statusBar()->showMessage(vvs::tr("切り替え先のクリップを選んでください"), 4000);
        return;
    }
    // Counted before the switch, so the success message gives the number of clips there were to
    // choose from.
    const int stacked = int(project.videoClipsAt(timeline->playhead()).size());
    if (stacked <= 1) {
        statusBar()->showMessage(vvs::tr("再生位置に重なっているクリップが2つ以上必要です"), 4000);
        return;
    }
    ProjectEditScope scope(&project, undoStack, vvs::tr("アングルを切り替え"));
    if (project.switchAngle(timeline->playhead(), clipId))
        statusBar()->showMessage(vvs::tr("%1本のうち、選んだものだけを使います").arg(stacked), 4000);
    else
        statusBar()->showMessage(vvs::tr("ここでは切り替えられません"), 4000);
}

void MainWindow::showAngleList()
{
    // The viewer is made on first use and kept. Connecting inside this block keeps it to one
    // connection however often the list is opened.
    if (!angleViewer) {
        angleViewer = new AngleViewer(&project, undoStack, this);
        connect(timeline, &TimelineWidget::playheadChanged, angleViewer, &AngleViewer::setPlayhead);
    }
    // The signal reports only later moves, so the current position is handed over at each opening.
    angleViewer->setPlayhead(timeline->playhead());
    angleViewer->show();
    angleViewer->raise();
    angleViewer->activateWindow();
}

} // namespace vvs
