#include "mainwindow/mainwindow.h"

#include "app/dialoghelpers.h"
#include "app/jobbar.h"
#include "app/text/translation.h"
#include "media/export/framesavejob.h"
#include "media/services/sourcerecheck.h"
#include "views/timeline/timelinewidget.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

namespace vvs {

// The composed picture at the playhead, written like any other job: after
// the sources are checked, by ffmpeg in the background, shown on the job
// bar with its abort button.
void MainWindow::saveCurrentFrame()
{
    if (project.duration() <= 0) {
        statusBar()->showMessage(vvs::tr("タイムラインに素材がありません"), 3000);
        return;
    }
    if (frameCheck || frameSaveJob->isRunning()) {
        statusBar()->showMessage(vvs::tr("画像の保存はすでに実行中です"), 4000);
        return;
    }
    QString path = QFileDialog::getSaveFileName(this, vvs::tr("現在のフレームを画像で保存"),
                                                dialogStartFile(project.name + QStringLiteral(".png")),
                                                vvs::tr("PNG画像 (*.png)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    // The frame the user asked for, wherever the playhead goes meanwhile.
    const Tick at = timeline->playhead();
    afterSourceCheck(frameCheck, vvs::tr("素材を確かめています"), [this, path, at] { writeFrame(path, at); });
}

void MainWindow::writeFrame(const QString &path, Tick at)
{
    QString error;
    if (!frameSaveJob->start(project, at, path, &error)) {
        QMessageBox::warning(this, vvs::tr("画像の保存"), error, QMessageBox::Ok);
        return;
    }
    showJob(frameSaveJob, vvs::tr("画像を保存中"), true, false);
}

void MainWindow::onFrameSaved(bool ok, const QString &message)
{
    jobBar->finish(frameSaveJob);
    if (!ok) {
        QMessageBox::warning(this, vvs::tr("画像の保存"), message, QMessageBox::Ok);
        return;
    }
    statusBar()->showMessage(
        vvs::tr("画像を保存しました: %1").arg(QFileInfo(frameSaveJob->destination()).fileName()), 4000);
}

} // namespace vvs
