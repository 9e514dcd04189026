/*
 * Supplies empty bodies for MainWindow slots and commands, so that the code naming them links and
 * a call returns at once without touching the project or the player. Many are connected to signals
 * in connectServices and the connect functions it calls, so their parameter types must stay
 * compatible with what those signals send. Parameters are unnamed because nothing reads them. A
 * body written elsewhere has to replace the one here, since two definitions of the same member do
 * not link.
 */
#include "mainwindow/mainwindow.h"

#include "document/colormeasurement.h"

#include <QImage>

// Commands whose menu entries, buttons and connections exist but whose work
// is not written yet. Each is removed from here once it is written in its own
// file.

namespace vvs {

// ---- Transport ---------------------------------------------------------------

void MainWindow::onPlayheadChanged(vvs::Tick)
{
}

void MainWindow::previewAsset(const QUuid &)
{
}

void MainWindow::togglePlayback()
{
}

void MainWindow::goToStart()
{
}

void MainWindow::goToEnd()
{
}

void MainWindow::stepFrameBack()
{
}

void MainWindow::stepFrameForward()
{
}

void MainWindow::toggleFullScreenPreview()
{
}

void MainWindow::shuttle(int)
{
}

void MainWindow::stopShuttle()
{
}

void MainWindow::setPlaybackSpeedFromCombo(int)
{
}

void MainWindow::seekFromSlider(int)
{
}

void MainWindow::playComposedPreview()
{
}

void MainWindow::rerenderComposedPreview()
{
}

void MainWindow::setAutoPrepareComposedPreview(bool)
{
}

void MainWindow::onFrameRendered(const QImage &, vvs::Tick)
{
}

void MainWindow::onPreviewFailed(const QString &)
{
}

void MainWindow::onTimelineRenderStarted()
{
}

void MainWindow::onTimelineRenderFailed(const QString &)
{
}

void MainWindow::onTimelineReady(const QString &)
{
}

// Connected to Project::structureChanged. showCachePictures avoids that signal on purpose, so
// restored thumbnails do not lead here.
void MainWindow::refreshStillFrame()
{
}

void MainWindow::onPlayerPositionChanged(qint64)
{
}

void MainWindow::onPlayerDurationChanged(qint64)
{
}

void MainWindow::onPlayerMediaStatusChanged(QMediaPlayer::MediaStatus)
{
}

// Reached from the single-shot autoPreviewTimer and from resumePreparationAfterJob, which clears
// preparationDeferred before calling, so the call itself must not count on that flag.
void MainWindow::prepareComposedPreview()
{
}

// Connected last in connectServices, so on Project::changed it runs after markDirty and once
// autoPreviewTimer has its interval and single-shot mode.
void MainWindow::onProjectChangedForPreview()
{
}

// ---- Clip edit commands ------------------------------------------------------

void MainWindow::splitSelectedClip()
{
}

void MainWindow::slipSelectedClip()
{
}

void MainWindow::slideSelectedClip()
{
}

void MainWindow::rollSelectedClip()
{
}

void MainWindow::insertFreezeFrame()
{
}

void MainWindow::applySpeedRamp()
{
}

void MainWindow::detachSelectedAudio()
{
}

void MainWindow::addAssetToTimeline(const QUuid &)
{
}

void MainWindow::editClipText(const QUuid &)
{
}

void MainWindow::insertTitle()
{
}

void MainWindow::insertSubtitle()
{
}

// ---- Layers, ranges and markers ----------------------------------------------

void MainWindow::addTrackFromMenu(vvs::TrackKind)
{
}

void MainWindow::addVideoTrack()
{
}

void MainWindow::addAudioTrack()
{
}

void MainWindow::renameTrack()
{
}

void MainWindow::deleteTrack()
{
}

void MainWindow::moveTrackBack()
{
}

void MainWindow::moveTrackForward()
{
}

void MainWindow::setRangeStart(bool)
{
}

void MainWindow::setRangeEnd(bool)
{
}

void MainWindow::selectRange(bool)
{
}

void MainWindow::clearRange(bool)
{
}

void MainWindow::addTimelineMarker()
{
}

void MainWindow::addClipMarker()
{
}

void MainWindow::showMarkerManager()
{
}

// ---- Effects, looks, LUTs and masks ------------------------------------------

void MainWindow::applyEffect(const QString &, const QString &, const QMap<QString, double> &)
{
}

void MainWindow::applyEffectPreset(const QString &, const QString &)
{
}

void MainWindow::applyLutFile()
{
}

void MainWindow::requestStabilization(const QUuid &)
{
}

void MainWindow::requestAutoColor(const QUuid &)
{
}

void MainWindow::applyAutoColor(const QUuid &, const vvs::ColorMeasurement &)
{
}

void MainWindow::onMaskDrawingChanged(bool)
{
}

void MainWindow::onMaskCleared(const QUuid &)
{
}

void MainWindow::onMaskPointAdded(QPointF)
{
}

void MainWindow::onMaskPointMoved(int, QPointF)
{
}

void MainWindow::removeMaskPoint(int)
{
}

// Connected to the timeline's selectionChanged after InspectorWidget::setClip, so the inspector
// has already been given the new clip when this runs.
void MainWindow::showMaskPoints()
{
}

} // namespace vvs
