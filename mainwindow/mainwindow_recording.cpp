/*
 * Runs narration and screen recording from one menu action each: the same action starts a take
 * and, while the recorder is running, stops it. The toggle functions only ask for a path and give
 * the order; the recorders' signals, connected in connectServices and connectAnalyses, bring the
 * action's text and check mark back to idle. A finished file goes to probeMedia in both cases. A
 * narration also leaves its path in pendingNarrationPath until placeNarration puts the asset on an
 * audio track.
 */
#include "mainwindow/mainwindow.h"

#include "app/dialoghelpers.h"
#include "app/text/translation.h"
#include "document/snapshotundo.h"
#include "mainwindow/screenrecordingdialog.h"
#include "media/capture/narrationrecorder.h"
#include "media/capture/screenrecorder.h"
#include "media/services/mediaprobe.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>

namespace vvs {

namespace {

// The name must begin with a slash, because the folder is joined to it as it is, and must hold %1
// for the time stamp. arg() binds to the name alone, so a percent sign in the folder path is left
// as it stands.
QString proposedRecordingName(QStandardPaths::StandardLocation location, const QString &nameWithStamp)
{
    return QStandardPaths::writableLocation(location)
           + nameWithStamp.arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

// Compares without regard to case: "take.WAV" is kept, "take" becomes "take.wav" and "take.mp3"
// becomes "take.mp3.wav".
QString withSuffix(const QString &path, const QString &suffix)
{
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

} // namespace

void MainWindow::toggleNarrationRecording()
{
    // Stopping leaves the action as it is; onNarrationFinished or onNarrationFailed resets it when
    // the recorder reports back.
    if (narrationRecorder->isRecording()) {
        narrationRecorder->stop();
        return;
    }
    QString path = QFileDialog::getSaveFileName(
        this, vvs::tr("ナレーションの保存先"),
        dialogStartFile(proposedRecordingName(QStandardPaths::MusicLocation, vvs::tr("/ナレーション_%1.wav"))),
        vvs::tr("WAV音声 (*.wav)"));
    if (path.isEmpty()) {
        // The click has already checked the action, so giving up has to uncheck it or the menu
        // would show a recording.
        narrationAction->setChecked(false);
        return;
    }
    path = withSuffix(path, QStringLiteral(".wav"));
    QString error;
    if (narrationRecorder->start(path, &error)) {
        narrationAction->setText(vvs::tr("ナレーション録音を停止"));
        // A timeout of 0 keeps the message up until another replaces it or it is cleared.
        statusBar()->showMessage(vvs::tr("ナレーションを録音中…"), 0);
        return;
    }
    narrationAction->setChecked(false);
    QMessageBox::warning(this, vvs::tr("ナレーション録音"), error, QMessageBox::Ok);
}

// Resets only the menu action and does not touch the recorder, so call it once the take has ended.
void MainWindow::showNarrationIdle()
{
    if (narrationAction) {
        narrationAction->setChecked(false);
        narrationAction->setText(vvs::tr("ナレーション録音を開始…"));
    }
}

void MainWindow::onNarrationFinished(const QString &path, double)
{
    showNarrationIdle();
    // Set before probeMedia is called, so the path is in place however soon the probe answers.
    pendingNarrationPath = QFileInfo(path).absoluteFilePath();
    statusBar()->showMessage(vvs::tr("録音を解析して波形を生成しています…"), 0);
    probeMedia({path});
}

void MainWindow::placeNarration(const QUuid &assetId)
{
    // Opened before the first change, so a track added below and the clip on it belong to the same
    // edit.
    ProjectEditScope scope(&project, undoStack, vvs::tr("ナレーションを配置"));
    QUuid trackId;
    // The track is chosen in three steps: the selected track if it is audio, else the first audio
    // track, else a new one. With tracks V1, A1 and A2, selecting A2 gives A2, while selecting V1
    // gives A1.
    for (const Track &track : project.tracks) {
        if (track.kind == TrackKind::Audio && track.id == timeline->selectedTrackId())
            trackId = track.id;
    }
    for (const Track &track : project.tracks) {
        if (trackId.isNull() && track.kind == TrackKind::Audio)
            trackId = track.id;
    }
    if (trackId.isNull())
        trackId = project.addTrack(TrackKind::Audio, vvs::tr("ナレーション"));
    // The clip goes to where the playhead is now, after probing, not where it was when recording
    // began.
    const QUuid clipId = project.addClip(trackId, assetId, timeline->playhead());
    // Cleared even when addClip returns a null id, so a placement that failed does not stay
    // pending.
    pendingNarrationPath.clear();
    if (!clipId.isNull())
        statusBar()->showMessage(vvs::tr("ナレーションをタイムラインへ配置しました"), 4000);
}

void MainWindow::onNarrationFailed(const QString &message)
{
    // A take that kept something is still to be stopped and placed; one
    // that kept nothing has ended.
    if (!narrationRecorder->isRecording())
        showNarrationIdle();
    statusBar()->showMessage(message, 5000);
}

void MainWindow::toggleScreenRecording()
{
    if (screenRecorder->isRecording()) {
        statusBar()->showMessage(vvs::tr("録画を終了しています…"), 0);
        screenRecorder->stop();
        return;
    }
    // The sound sources come from an ffmpeg run; the dialog opens when
    // they are known, the window going on meanwhile.
    screenRecordingAction->setEnabled(false);
    // The action is enabled again before the dialog opens, since the same action must later stop
    // the recording. While the list is being made it stays disabled, so a second click cannot ask
    // for another one.
    ScreenRecorder::listAudioDevices(this, [this](const QStringList &sources) {
        screenRecordingAction->setEnabled(true);
        askAndStartScreenRecording(sources);
    });
}

void MainWindow::askAndStartScreenRecording(const QStringList &soundSources)
{
    ScreenRecordingDialog dialog(soundSources, this);
    if (dialog.exec() != QDialog::Accepted) {
        screenRecordingAction->setChecked(false);
        return;
    }
    QString path = QFileDialog::getSaveFileName(
        this, vvs::tr("画面録画の保存先"),
        dialogStartFile(proposedRecordingName(QStandardPaths::MoviesLocation, vvs::tr("/画面録画_%1.mp4"))),
        vvs::tr("MP4動画 (*.mp4)"));
    if (path.isEmpty()) {
        screenRecordingAction->setChecked(false);
        return;
    }
    path = withSuffix(path, QStringLiteral(".mp4"));
    QString error;
    // Success changes nothing here: onScreenRecordingStarted sets the text and check mark once the
    // recorder reports that it runs. The dialog is still alive at this point, so its options can
    // be read together with the final path.
    if (!screenRecorder->start(dialog.options(path), &error)) {
        screenRecordingAction->setChecked(false);
        QMessageBox::warning(this, vvs::tr("画面の録画"), error, QMessageBox::Ok);
    }
}

void MainWindow::onScreenRecordingStarted()
{
    screenRecordingAction->setText(tr("Stop recording"));
    screenRecordingAction->setChecked(true);
    statusBar()->showMessage(vvs::tr("画面を録画中…（同じメニューで停止）"), 0);
}

// Unlike a narration, the file leaves no pending path, so this function only hands it to
// probeMedia and asks for no place on the timeline.
void MainWindow::onScreenRecordingFinished(const QString &path)
{
    screenRecordingAction->setText(tr("Record the screen..."));
    screenRecordingAction->setChecked(false);
    probeMedia({path});
    statusBar()->showMessage(vvs::tr("画面録画を保存し、素材に追加しました: %1").arg(QFileInfo(path).fileName()),
                             6000);
}

void MainWindow::onScreenRecordingFailed(const QString &message)
{
    screenRecordingAction->setText(tr("Record the screen..."));
    screenRecordingAction->setChecked(false);
    statusBar()->showMessage(message, 8000);
}

} // namespace vvs
