/*
 * Brings media and subtitles into the project, shows the details of a clip's media, and runs
 * silence and scene analysis on the selected clip. Paths from a dialog or folder pass through
 * importPaths, which filters them, to probeMedia; importTally then collects the outcomes until
 * onProbeBatchFinished can report them. Analysis starts in startClipAnalysis, while cutSilence and
 * onScenesFound take the results, finish the job bar and edit the project inside a
 * ProjectEditScope. Those two act on the clip id they are given, not on the selection at that
 * moment.
 */
#include "mainwindow/mainwindow.h"

#include "app/application.h"
#include "app/dialoghelpers.h"
#include "app/jobbar.h"
#include "app/text/translation.h"
#include "document/snapshotundo.h"
#include "media/services/analysisservice.h"
#include "media/services/mediaprobe.h"
#include "media/services/mediasuffixes.h"
#include "media/services/proxyservice.h"
#include "media/services/sourcerecheck.h"
#include "views/timeline/timelinewidget.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>

namespace vvs {

namespace {

// Supported files under a folder: hidden files and folders are skipped and
// links to folders are not followed, so a link loop cannot trap the walk.
QStringList supportedFilesUnder(const QString &folder)
{
    QStringList files;
    // QDirIterator does not sort, so the files come in whatever order the file system lists them.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isSupportedMediaFile(path))
            files << path;
    }
    return files;
}

QString infoRow(const QString &label, const QString &value)
{
    // The value is escaped because the rows are shown as rich text: a file named "a<b>.mp4"
    // appears as written. The label goes in as markup, so pass fixed text there. Filling both
    // places in one arg call also keeps a "%1" inside a file name from being replaced.
    return QStringLiteral("<tr><td style='padding-right:14px'>%1</td><td>%2</td></tr>")
        .arg(label, value.toHtmlEscaped());
}

} // namespace

void MainWindow::importMediaFiles()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Import media"), dialogStartFolder(QString()),
        tr("動画・画像・音声 (*.mp4 *.mov *.mkv *.avi *.mts *.m2ts *.ts *.webm *.wmv *.jpg *.jpeg *.png "
                       "*.bmp *.tif *.tiff *.webp *.gif *.mp3 *.aac *.wav *.flac *.ogg *.m4a *.wma)"));
    // A cancelled dialog gives an empty list, which importPaths ignores.
    importPaths(paths);
}

void MainWindow::importFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Import folder"), dialogStartFolder(QString()),
                                          QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    importPaths(supportedFilesUnder(folder));
}

// Accepts files and folders mixed. A folder is expanded with its subfolders and unsupported files
// are dropped silently: a folder with three clips and a text file yields three paths. Duplicates
// are kept, so a file named directly and also found in a listed folder is probed twice.
void MainWindow::importPaths(const QStringList &paths)
{
    QStringList collected;
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            collected << supportedFilesUnder(path);
        else if (isSupportedMediaFile(path))
            collected << path;
    }
    if (collected.isEmpty())
        return;
    // A timeout of 0 keeps the message up until another replaces it, normally the one from
    // onProbeBatchFinished.
    statusBar()->showMessage(tr("Analyzing %1 file(s)...").arg(collected.size()), 0);
    probeMedia(collected);
}

void MainWindow::probeMedia(const QStringList &paths)
{
    // The tally is told the batch size before the probe starts, so that even an immediate failure
    // falls into an open batch.
    importTally.batchStarted(static_cast<int>(paths.size()));
    mediaProbe->probeFiles(paths);
}

void MainWindow::onProbeFailed(const QString &path, const QString &reason)
{
    importTally.failed(path, reason);
}

void MainWindow::onAssetReady(const vvs::MediaAsset &asset)
{
    const bool narration = !pendingNarrationPath.isEmpty() && isSameFile(asset.path, pendingNarrationPath);
    // Counted before addAsset, because the tally follows the probe's outcome: a file the project
    // then declines still counts as imported, but it is neither remembered for rechecking nor
    // placed as narration.
    importTally.imported();
    if (!project.addAsset(asset))
        return;
    sourceRecheck->remember(asset);
    if (narration)
        placeNarration(asset.id);
}

void MainWindow::onProbeBatchFinished()
{
    // False means there is nothing to report yet, so the "Analyzing" message stays in place.
    if (!importTally.batchFinished())
        return;
    const QString report = importTally.report();
    if (report.isEmpty()) {
        statusBar()->showMessage(tr("Import complete"), 3000);
        return;
    }
    statusBar()->showMessage(report, 0);
    // Not waited on: the imported files are in the library already.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Import"), importTally.headline(),
                                QMessageBox::Ok, this);
    box->setInformativeText(importTally.failures().join(QLatin1Char('\n')));
    // open() returns at once, so the box has to free itself when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::showMediaInfo()
{
    const Clip *clip = project.findClip(timeline->currentClipId());
    // A missing selection and a clip whose asset is unknown both end as a null asset and get the
    // same message.
    const MediaAsset *asset = clip ? project.asset(clip->assetId) : nullptr;
    if (!asset) {
        statusBar()->showMessage(vvs::tr("タイムラインでクリップを選択してください"), 3500);
        return;
    }
    const QFileInfo file(asset->path);
    QString kind;
    switch (asset->kind) {
    case MediaKind::Video: kind = vvs::tr("動画"); break;
    case MediaKind::Audio: kind = vvs::tr("音声"); break;
    case MediaKind::Image: kind = vvs::tr("画像"); break;
    default: kind = vvs::tr("その他"); break;
    }
    QStringList rows;
    // The size row looks at the disk now, whereas the state row further down shows the asset's
    // stored missing flag, so the two can disagree if the file has just moved.
    rows << infoRow(vvs::tr("ファイル"), file.fileName()) << infoRow(vvs::tr("場所"), file.path())
         << infoRow(vvs::tr("種類"), kind)
         << infoRow(vvs::tr("大きさ"), file.exists()
                                          ? formattedDataSize(file.size())
                                          : vvs::tr("見つかりません"));
    // A width or frame rate of 0 means there is nothing to show, so the row is left out, as for
    // plain audio.
    if (asset->width > 0)
        rows << infoRow(vvs::tr("解像度"), QStringLiteral("%1 × %2").arg(asset->width).arg(asset->height));
    if (asset->frameRate > 0)
        rows << infoRow(vvs::tr("フレームレート"),
                        QStringLiteral("%1 fps").arg(QString::number(asset->frameRate, 'f', 3)));
    // Durations are in microseconds: 12,345,678 divided by 1e6 is shown as 12.35 seconds.
    rows << infoRow(vvs::tr("長さ"), vvs::tr("%1 秒").arg(QString::number(double(asset->duration) / 1e6, 'f', 2)))
         << infoRow(vvs::tr("音声"), asset->hasAudio ? vvs::tr("あり") : vvs::tr("なし"))
         << infoRow(vvs::tr("この素材の状態"),
                    asset->missing ? vvs::tr("見つかりません（オフライン）") : vvs::tr("読み込み済み"));
    QMessageBox box(this);
    box.setWindowTitle(vvs::tr("素材の情報"));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<table>%1</table>").arg(rows.join(QString())));
    box.exec();
}

void MainWindow::exportSubtitles()
{
    QString path = QFileDialog::getSaveFileName(this, tr("Export subtitles"), dialogStartFile(project.name + QStringLiteral(".srt")),
                                                tr("SubRip subtitles (*.srt)"));
    if (path.isEmpty())
        return;
    // The case is ignored, so "talk.SRT" is kept, while "talk" becomes "talk.srt" and "talk.txt"
    // becomes "talk.txt.srt".
    if (!path.endsWith(QStringLiteral(".srt"), Qt::CaseInsensitive))
        path += QStringLiteral(".srt");
    QString error;
    if (!project.exportSrt(path, &error))
        QMessageBox::warning(this, tr("Subtitle export"), error, QMessageBox::Ok);
}

// Shared by the menu entry and the subtitle room, which differ just in their wording. The edit
// scope opens before the file dialog and lasts until the return, so it also spans a cancelled
// dialog and a failed import.
void MainWindow::importSubtitlesWith(const QString &caption, const QString &filter, const QString &warningTitle)
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("SRT字幕を読み込み"));
    const QString path = QFileDialog::getOpenFileName(this, caption, dialogStartFolder(QString()), filter);
    if (path.isEmpty())
        return;
    QString error;
    if (!project.importSrt(path, &error))
        QMessageBox::warning(this, warningTitle, error, QMessageBox::Ok);
}

void MainWindow::importSubtitles()
{
    importSubtitlesWith(tr("Import subtitles"), tr("SubRip subtitles (*.srt)"), tr("Subtitle import"));
}

void MainWindow::importSubtitlesFromRoom()
{
    importSubtitlesWith(vvs::tr("SRT字幕を読み込む"), vvs::tr("SubRip字幕 (*.srt)"), vvs::tr("字幕の読み込み"));
}

bool MainWindow::startClipAnalysis(int mode, double level, double minimumLength)
{
    // A run that FFmpeg refuses has already announced itself, which showed
    // the busy bar; a refusal before that (another analysis running) must not
    // hide the bar of the job that owns it.
    bool announced = false;
    // This relies on started being emitted during analyze itself; a signal arriving later would
    // find the connection gone.
    const QMetaObject::Connection watch =
        connect(analysisService, &AnalysisService::started, this, [&announced] { announced = true; });
    QString error;
    const bool started = analysisService->analyze(timeline->currentClipId(), mode, level, minimumLength, &error);
    // The lambda holds a reference to a local variable, so the connection must end before this
    // function does. Otherwise the next analysis would write to a dead stack slot.
    disconnect(watch);
    if (started)
        return true;
    if (announced)
        jobBar->finish(analysisService);
    statusBar()->showMessage(error, 4000);
    return false;
}

void MainWindow::detectSilence()
{
    // Checked before the dialog, so that nobody is asked for a length when there is no clip to
    // analyze.
    if (!project.findClip(timeline->currentClipId())) {
        statusBar()->showMessage(vvs::tr("タイムラインでクリップを選択してください"), 3500);
        return;
    }
    bool ok = false;
    // Starts at 0.8 seconds and accepts 0.1 to 30.0 with one decimal; the arrows step by 1.0.
    const double minimum = QInputDialog::getDouble(this, vvs::tr("無音の部分を切り取る"),
                                                   vvs::tr("この秒数より長く静かな部分を切り取ります"), 0.8, 0.1, 30.0,
                                                   1, &ok, Qt::WindowFlags(), 1.0);
    if (!ok)
        return;
    // Mode 0 looks for silence and mode 1, used by detectSceneChanges, for scene changes. The
    // minimum length matters here; scene detection passes 0.0.
    startClipAnalysis(0, -40.0, minimum);
}

void MainWindow::cutSilence(const QUuid &clipId, const QList<std::pair<vvs::Tick, vvs::Tick>> &ranges)
{
    // Comes before the early returns, so the bar is also released when nothing was found or the
    // user declines.
    jobBar->finish(analysisService);
    if (ranges.isEmpty()) {
        statusBar()->showMessage(vvs::tr("切り取るほど静かな部分はありませんでした"), 5000);
        return;
    }
    // Ranges are pairs of start and end in microseconds: 1,000,000 to 2,500,000 and 4,000,000 to
    // 5,000,000 add up to 2.5 seconds.
    double total = 0.0;
    for (const auto &range : ranges)
        total += double(range.second - range.first) / 1e6;
    const auto answer = QMessageBox::question(
        this, vvs::tr("無音の部分を切り取る"),
        vvs::tr("静かな部分が%1か所、あわせて%2秒ありました。切り取って詰めますか？\n\n元に戻すには Ctrl+Z "
                       "を押してください。")
            .arg(ranges.size())
            .arg(QString::number(total, 'f', 1)),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Opened after the answer, so declining creates no edit scope.
    ProjectEditScope scope(&project, undoStack, vvs::tr("無音の部分を切り取る"));
    // The closing message uses the number of cuts the project reports, which need not equal the
    // number of ranges offered.
    const int cut = project.cutRanges(clipId, ranges);
    timeline->update();
    statusBar()->showMessage(vvs::tr("%1か所を切り取りました").arg(cut), 5000);
}

void MainWindow::detectSceneChanges()
{
    if (!project.findClip(timeline->currentClipId())) {
        statusBar()->showMessage(vvs::tr("タイムラインでクリップを選択してください"), 3500);
        return;
    }
    startClipAnalysis(1, 10.0, 0.0);
}

// Unlike cutSilence this asks nothing first: the clip is split at the given times straight away,
// within one edit scope.
void MainWindow::onScenesFound(const QUuid &clipId, const QList<vvs::Tick> &times)
{
    jobBar->finish(analysisService);
    if (times.isEmpty()) {
        statusBar()->showMessage(vvs::tr("場面の変わり目は見つかりませんでした"), 5000);
        return;
    }
    ProjectEditScope scope(&project, undoStack, vvs::tr("場面の変わり目で分割"));
    const int splits = project.splitClipAt(clipId, times);
    timeline->update();
    statusBar()->showMessage(vvs::tr("%1か所で分割しました").arg(splits), 5000);
}

void MainWindow::generateProxies()
{
    // The folder is looked up at each start, so a changed location applies from the next run.
    proxyService->start(proxyFolder());
}

void MainWindow::cancelProxies()
{
    proxyService->cancel();
}

} // namespace vvs
