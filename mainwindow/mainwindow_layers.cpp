// Track (layer) commands, the range of the timeline, timeline and clip
// markers and the marker list.
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "document/snapshotundo.h"
#include "mainwindow/markerlist.h"
#include "views/timeline/timelinewidget.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QStatusBar>

namespace vvs {

QUuid MainWindow::addTrackOfKind(TrackKind kind)
{
    const char *undoText = "動画レイヤーを追加";
    switch (kind) {
    case TrackKind::Audio:
        undoText = "音声レイヤーを追加";
        break;
    case TrackKind::Title:
        undoText = "タイトルレイヤーを追加";
        break;
    case TrackKind::Subtitle:
        undoText = "字幕レイヤーを追加";
        break;
    default:
        break;
    }
    ProjectEditScope scope(&project, undoStack, vvs::tr(undoText));
    return project.addTrack(kind, QString());
}

void MainWindow::addTrackFromMenu(TrackKind kind)
{
    addTrackOfKind(kind);
}

void MainWindow::addVideoTrack()
{
    const QUuid id = addTrackOfKind(TrackKind::Video);
    timeline->selectTrack(id);
    const Track *track = project.track(id);
    statusBar()->showMessage(
        vvs::tr("動画レイヤー「%1」を追加しました").arg(track ? track->name : vvs::tr("ビデオ")), 3000);
}

void MainWindow::addAudioTrack()
{
    const QUuid id = addTrackOfKind(TrackKind::Audio);
    timeline->selectTrack(id);
    const Track *track = project.track(id);
    statusBar()->showMessage(vvs::tr("音声レイヤー「%1」を追加しました").arg(track ? track->name : vvs::tr("音声")),
                             3000);
}

void MainWindow::renameTrack()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("レイヤー名を変更"));
    const QUuid trackId = timeline->selectedTrackId();
    const Track *track = project.track(trackId);
    if (!track)
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, vvs::tr("レイヤー名を変更"), vvs::tr("名前:"), QLineEdit::Normal,
                                               track->name, &ok)
                             .trimmed();
    Track *target = project.track(trackId);
    if (!ok || name.isEmpty() || !target)
        return;
    target->name = name;
    project.markModified();
    emit project.structureChanged();
}

void MainWindow::deleteTrack()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("レイヤーを削除"));
    const QUuid trackId = timeline->selectedTrackId();
    const Track *track = project.track(trackId);
    if (!track)
        return;
    if (!track->clips.isEmpty()
        && QMessageBox::question(this, vvs::tr("レイヤーを削除"),
                                 vvs::tr("「%1」と中のクリップを削除しますか？").arg(track->name),
                                 QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    if (project.removeTrack(trackId))
        timeline->selectTrack(QUuid());
    else
        statusBar()->showMessage(vvs::tr("最後の動画・音声レイヤーは削除できません"), 3500);
}

void MainWindow::moveTrackBack()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("レイヤーを背面へ"));
    if (!project.moveTrack(timeline->selectedTrackId(), -1))
        statusBar()->showMessage(vvs::tr("これ以上背面へ移動できません"), 2500);
}

void MainWindow::moveTrackForward()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("レイヤーを前面へ"));
    if (!project.moveTrack(timeline->selectedTrackId(), 1))
        statusBar()->showMessage(vvs::tr("これ以上前面へ移動できません"), 2500);
}

void MainWindow::setRangeStart(bool fromToolBar)
{
    timeline->setInPoint(timeline->playhead());
    if (fromToolBar)
        statusBar()->showMessage(vvs::tr("範囲の開始点を設定しました"), 2500);
}

void MainWindow::setRangeEnd(bool fromToolBar)
{
    const bool set = timeline->setOutPoint(timeline->playhead());
    if (fromToolBar) {
        if (set)
            statusBar()->showMessage(vvs::tr("範囲の終了点を設定しました"), 2500);
        else
            statusBar()->showMessage(vvs::tr("開始点より後ろへ再生ヘッドを移動してください"), 3500);
    } else if (!set) {
        statusBar()->showMessage(vvs::tr("開始点より後ろに終了点を設定してください"), 3000);
    }
}

void MainWindow::selectRange(bool fromToolBar)
{
    const int count = timeline->selectInOutRange();
    if (!fromToolBar)
        return;
    if (count <= 0)
        statusBar()->showMessage(vvs::tr("有効な範囲とクリップがありません"), 3500);
    else
        statusBar()->showMessage(vvs::tr("範囲内の%1個のクリップを選択しました").arg(count), 3500);
}

void MainWindow::clearRange(bool fromToolBar)
{
    timeline->clearInOut();
    if (fromToolBar)
        statusBar()->showMessage(vvs::tr("範囲選択を解除しました"), 2500);
}

void MainWindow::addTimelineMarker()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("マーカーを追加"));
    project.addMarker(timeline->playhead(), QString());
}

void MainWindow::addClipMarker()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("クリップマーカーを追加"));
    const QUuid clipId = timeline->currentClipId();
    if (clipId.isNull()) {
        statusBar()->showMessage(vvs::tr("マーカーを追加するクリップを選択してください"), 3000);
        return;
    }
    bool ok = false;
    const QString name = QInputDialog::getText(this, vvs::tr("クリップマーカー"),
                                               vvs::tr("マーカー名（空欄で自動名）:"), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    if (project.addClipMarker(clipId, timeline->playhead(), name).isNull())
        statusBar()->showMessage(vvs::tr("再生ヘッドを選択クリップの範囲内に置いてください"), 3500);
    else
        statusBar()->showMessage(vvs::tr("クリップマーカーを追加しました"), 2500);
}

void MainWindow::showMarkerManager()
{
    markerListDialog(this, &project, undoStack, [this](const QUuid &clipId, Tick time) {
        if (!clipId.isNull())
            timeline->selectClip(clipId);
        timeline->setPlayhead(time);
    });
}

} // namespace vvs
