#include "mainwindow/mainwindow.h"

#include "document/colormeasurement.h"

#include <QImage>

// Commands whose menu entries, buttons and connections exist but whose work
// is not written yet. Each is removed from here once it is written in its own
// file.

namespace vvs {

// ---- Rooms -------------------------------------------------------------------

void MainWindow::buildRooms()
{
}

// ---- Import and media tools --------------------------------------------------

void MainWindow::importMediaFiles()
{
}

void MainWindow::importFolder()
{
}

void MainWindow::importPaths(const QStringList &)
{
}

void MainWindow::onAssetReady(const vvs::MediaAsset &)
{
}

void MainWindow::onProbeBatchFinished()
{
}

void MainWindow::showMediaInfo()
{
}

void MainWindow::exportSubtitles()
{
}

void MainWindow::importSubtitles()
{
}

void MainWindow::detectSilence()
{
}

void MainWindow::cutSilence(const QUuid &, const QList<std::pair<vvs::Tick, vvs::Tick>> &)
{
}

void MainWindow::detectSceneChanges()
{
}

void MainWindow::onScenesFound(const QUuid &, const QList<vvs::Tick> &)
{
}

void MainWindow::generateProxies()
{
}

void MainWindow::cancelProxies()
{
}

// ---- Narration and screen recording ------------------------------------------

void MainWindow::toggleNarrationRecording()
{
}

void MainWindow::onNarrationFinished(const QString &, double)
{
}

void MainWindow::onNarrationFailed(const QString &)
{
}

void MainWindow::toggleScreenRecording()
{
}

void MainWindow::onScreenRecordingStarted()
{
}

void MainWindow::onScreenRecordingFinished(const QString &)
{
}

void MainWindow::onScreenRecordingFailed(const QString &)
{
}

// ---- Export ------------------------------------------------------------------

void MainWindow::exportVideo()
{
}

void MainWindow::exportAudioOnly()
{
}

void MainWindow::saveCurrentFrame()
{
}

void MainWindow::onExportFinished(bool, const QString &)
{
}

// ---- Batch export ------------------------------------------------------------

void MainWindow::showBatchExport()
{
}

// ---- Angles ------------------------------------------------------------------

void MainWindow::showAngleList()
{
}

void MainWindow::syncAnglesByAudio()
{
}

void MainWindow::switchAngle()
{
}

} // namespace vvs
