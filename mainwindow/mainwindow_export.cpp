#include "mainwindow/mainwindow.h"

#include "app/dialoghelpers.h"
#include "app/jobbar.h"
#include "app/text/translation.h"
#include "mainwindow/batchexportdialog.h"
#include "mainwindow/exportsettingsdialog.h"
#include "media/export/encodertest.h"
#include "media/export/exportformats.h"
#include "media/export/exportservice.h"
#include "media/services/sourcerecheck.h"
#include "views/timeline/timelinewidget.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>

namespace vvs {

namespace {

bool timelineHasRange(const TimelineWidget *timeline)
{
    return timeline->inPoint() >= 0 && timeline->outPoint() > timeline->inPoint();
}

} // namespace

void MainWindow::startExport(const QString &outputPath, const ExportSettings &settings)
{
    // A second export is refused before anything is looked at, and must not
    // take over the bar of the one that runs (or checks its sources).
    if (exportService->isRunning() || exportCheck || encoderWait) {
        QMessageBox::critical(this, tr("Export error"), vvs::tr("すでに書き出しを実行中です"), QMessageBox::Ok);
        return;
    }
    afterSourceCheck(exportCheck, vvs::tr("書き出す素材を確かめています"), [this, outputPath, settings] {
        afterEncoderTest(settings, [this, outputPath, settings] { beginExport(outputPath, settings); });
    });
}

void MainWindow::afterEncoderTest(const ExportSettings &settings, std::function<void()> then)
{
    const QString name = gpuEncoderName(settings.encoder, settings.codec);
    if (EncoderTests::answer(name)) {
        then();
        return;
    }
    // The test is the export's first step: a preview being prepared gives
    // way to it as to the export, and the bar shows the test and its abort.
    // The export's own start then finds the answer and falls back to the
    // CPU, with its notice, where the encoder cannot be used.
    holdPreparationForJob();
    auto *wait = new QObject(this);
    encoderWait = wait;
    showJob(wait, vvs::tr("GPUエンコーダーを確かめています"), true, false);
    connect(&EncoderTests::instance(), &EncoderTests::answered, wait,
            [this, wait, name, then = std::move(then)](const QString &answered) {
                if (answered != name)
                    return;
                jobBar->finish(wait);
                wait->deleteLater();
                encoderWait = nullptr;
                then();
            });
    EncoderTests::instance().request(name);
}

void MainWindow::beginExport(const QString &outputPath, const ExportSettings &settings)
{
    holdPreparationForJob();
    showJob(exportService, vvs::tr("書き出し中"), true);
    QString error;
    if (!exportService->start(project, outputPath, &error, settings)) {
        jobBar->finish(exportService);
        resumePreparationAfterJob();
        QMessageBox::critical(this, tr("Export error"), error, QMessageBox::Ok);
    }
}

void MainWindow::exportVideo()
{
    const bool hasRange = timelineHasRange(timeline);
    const ExportDialogResult result =
        exportSettingsDialog(this, project, hasRange, timeline->inPoint(), timeline->outPoint());
    if (!result.accepted)
        return;
    startExport(result.outputPath, result.settings);
}

void MainWindow::onExportFinished(bool ok, const QString &message)
{
    jobBar->finish(exportService);
    resumePreparationAfterJob();
    if (exportService->wasCancelled()) {
        statusBar()->showMessage(message, 6000);
        return;
    }
    if (ok)
        QMessageBox::information(this, tr("Export"), message, QMessageBox::Ok);
    else
        QMessageBox::critical(this, tr("Export error"), message, QMessageBox::Ok);
}

void MainWindow::exportAudioOnly()
{
    const QList<AudioExportFormat> &formats = audioExportFormats();
    QStringList filters;
    for (const AudioExportFormat &format : formats)
        filters << format.fileFilter;
    QString selectedFilter = formats.first().fileFilter;
    QString path = QFileDialog::getSaveFileName(this, vvs::tr("音声だけを書き出し"),
                                                dialogStartFile(project.name + formats.first().extension),
                                                filters.join(QStringLiteral(";;")), &selectedFilter);
    if (path.isEmpty())
        return;

    const AudioExportFormat *chosen = nullptr;
    for (const AudioExportFormat &format : formats) {
        if (path.endsWith(format.extension, Qt::CaseInsensitive)) {
            chosen = &format;
            break;
        }
    }
    for (const AudioExportFormat &format : formats) {
        if (!chosen && format.fileFilter == selectedFilter)
            chosen = &format;
    }
    if (!chosen)
        chosen = &formats.first();
    if (!path.endsWith(chosen->extension, Qt::CaseInsensitive))
        path += chosen->extension;

    ExportSettings settings;
    settings.codec = VideoCodec::H264;
    settings.container = ExportContainer::MP4;
    settings.encoder = EncoderVendor::Software;
    settings.crf = 20;
    settings.audioOnly = true;
    settings.audioFormat = chosen->kind;
    if (timelineHasRange(timeline)) {
        settings.rangeStart = timeline->inPoint();
        settings.rangeEnd = timeline->outPoint();
    }
    startExport(path, settings);
}

void MainWindow::showBatchExport()
{
    if (dirty || project.filePath.isEmpty()) {
        const auto answer = QMessageBox::question(
            this, vvs::tr("まとめて書き出し"),
            vvs::tr("まとめて書き出しは保存したファイルを読みます。開いているプロジェクトを先に保存しますか？"),
            QMessageBox::Save | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Save) {
            if (!saveProject(false))
                return;
        } else if (answer != QMessageBox::No) {
            return;
        }
    }
    const QString folder = QSettings()
                               .value(QStringLiteral("io/exportFolder"),
                                      QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
                               .toString();
    BatchExportDialog dialog(this, project.filePath, folder);
    connect(&dialog, &BatchExportDialog::runningChanged, this, [this](bool running) {
        batchExportRunning = running;
        if (running)
            holdPreparationForJob();
        else
            resumePreparationAfterJob();
    });
    dialog.exec();
    batchExportRunning = false;
    resumePreparationAfterJob();
}

} // namespace vvs
