/*
 * Collects saved projects in a table, one row per export with its own preset, and has
 * BatchExportService export them into one folder. The table is the queue until the start; then its
 * rows become jobs, and the service's signals come back to fill the state column, the progress bar
 * and the closing summary. Jobs and rows are matched by index alone, so everything that could add,
 * remove or change rows is disabled while a batch runs. Closing during a run first stops the
 * service and, if it cannot end at once, waits for its finished signal.
 */
#include "mainwindow/batchexportdialog.h"

#include "app/busybar.h"
#include "app/dialoghelpers.h"
#include "app/text/translation.h"
#include "app/theme.h"
#include "document/project.h"
#include "media/export/exportformats.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vvs {

namespace {

// The project column's item also carries the file path under Qt::UserRole. The destination column
// holds a combo box as a cell widget, so it is read through cellWidget(), not item().
enum Column { ProjectColumn = 0, DestinationColumn = 1, StateColumn = 2 };

QLabel *hintLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sectionHint"));
    label->setWordWrap(true);
    return label;
}

QString statusText(BatchJobStatus status)
{
    // There is no default case, so a compiler can warn when a new status is left out here. A value
    // outside the enum gives an empty text.
    switch (status) {
    case BatchJobStatus::Queued: return tr("待機");
    case BatchJobStatus::Running: return tr("書き出し中");
    case BatchJobStatus::Done: return tr("できました");
    case BatchJobStatus::Failed: return tr("失敗");
    }
    return {};
}

} // namespace

BatchExportDialog::BatchExportDialog(QWidget *parent, const QString &projectPath, const QString &outputFolder)
    : QDialog(parent)
{
    service = new BatchExportService(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hintLabel(
        tr("保存したプロジェクトを並べて、順番に書き出します。始めたあとは放っておけます。"), this));

    // The order of the pages matters: updateButtons() shows index 0, the hint, for an empty table
    // and index 1, the table, otherwise.
    pages = new QStackedWidget(this);
    auto *empty = hintLabel(tr("まだ何も入っていません。\n「プロジェクトを追加…」で、書き出したい .vvp "
                               "ファイルを選んでください。"),
                            pages);
    empty->setAlignment(Qt::AlignCenter);
    empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pages->addWidget(empty);
    table = new QTableWidget(0, 3, pages);
    table->setHorizontalHeaderLabels({tr("プロジェクト"), tr("書き出し先"), tr("状態")});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The text of the project cell becomes the output name in collectJobs(), so it is not open to
    // editing in place.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(ProjectColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(DestinationColumn, QHeaderView::Fixed);
    table->setColumnWidth(DestinationColumn, 210);
    table->horizontalHeader()->setSectionResizeMode(StateColumn, QHeaderView::ResizeToContents);
    pages->addWidget(table);
    layout->addWidget(pages, 1);

    auto *queueRow = new QHBoxLayout;
    addButton = new QPushButton(tr("プロジェクトを追加…"), this);
    duplicateButton = new QPushButton(tr("複製"), this);
    duplicateButton->setToolTip(tr("同じプロジェクトを別の書き出し先にも出すときに使います"));
    removeButton = new QPushButton(tr("取り除く"), this);
    alignButton = new QPushButton(tr("書き出し先を揃える"), this);
    alignButton->setToolTip(tr("いちばん上の行の書き出し先を、すべての行に写します"));
    queueRow->addWidget(addButton);
    queueRow->addWidget(duplicateButton);
    queueRow->addWidget(removeButton);
    queueRow->addStretch();
    queueRow->addWidget(alignButton);
    layout->addLayout(queueRow);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(tr("保存先"), this));
    folderEdit = new QLineEdit(outputFolder, this);
    folderEdit->setPlaceholderText(tr("書き出したファイルを置くフォルダー"));
    folderRow->addWidget(folderEdit, 1);
    chooseFolderButton = new QPushButton(tr("選ぶ…"), this);
    folderRow->addWidget(chooseFolderButton);
    layout->addLayout(folderRow);

    layout->addWidget(hintLabel(tr("ファイル名はプロジェクトの名前になります。同じ名前のものがあるときは、うしろに番号が付きます。"),
                                this));

    busyBar = new BusyBar(this);
    busyBar->hide();
    layout->addWidget(busyBar);
    summaryLabel = new QLabel(this);
    summaryLabel->setWordWrap(true);
    summaryLabel->hide();
    layout->addWidget(summaryLabel);

    auto *bottomRow = new QHBoxLayout;
    openFolderButton = new QPushButton(tr("フォルダーを開く"), this);
    openFolderButton->hide();
    closeButton = new QPushButton(tr("閉じる"), this);
    startButton = new QPushButton(tr("書き出しを始める"), this);
    startButton->setDefault(true);
    bottomRow->addWidget(openFolderButton);
    bottomRow->addStretch();
    bottomRow->addWidget(closeButton);
    bottomRow->addWidget(startButton);
    layout->addLayout(bottomRow);

    setWindowTitle(tr("まとめて書き出し"));
    resize(680, 460);

    connect(addButton, &QPushButton::clicked, this, &BatchExportDialog::addProjects);
    connect(duplicateButton, &QPushButton::clicked, this, &BatchExportDialog::duplicateSelected);
    connect(removeButton, &QPushButton::clicked, this, &BatchExportDialog::removeSelected);
    connect(alignButton, &QPushButton::clicked, this, &BatchExportDialog::alignDestinations);
    connect(chooseFolderButton, &QPushButton::clicked, this, &BatchExportDialog::chooseFolder);
    connect(startButton, &QPushButton::clicked, this, &BatchExportDialog::startExport);
    connect(closeButton, &QPushButton::clicked, this, &BatchExportDialog::reject);
    connect(table, &QTableWidget::itemSelectionChanged, this, &BatchExportDialog::updateButtons);
    // Cancelling from the bar only stops the batch and leaves the dialog open; closing goes
    // through reject(), which stops it too.
    connect(busyBar, &BusyBar::cancelled, service, &BatchExportService::stop);
    connect(openFolderButton, &QPushButton::clicked, this, &BatchExportDialog::openFolder);
    connect(service, &BatchExportService::jobChanged, this, &BatchExportDialog::showJobState);
    connect(service, &BatchExportService::progress, busyBar, &BusyBar::setProgress);
    connect(service, &BatchExportService::finished, this, &BatchExportDialog::onFinished);

    if (!projectPath.isEmpty())
        addProject(projectPath);
    // addProject() leaves the buttons and the page alone, so its callers do this once after their
    // last row. Here it also sets the first state of an empty dialog.
    updateButtons();
}

BatchExportDialog::~BatchExportDialog()
{
    // Destroyed while a batch still runs (the parent or the application going
    // away): the export service's own end kills FFmpeg at once and removes the
    // partial file. Nothing of that is reported to this half-gone dialog.
    service->disconnect(this);
    // Deleted by hand although it is a child of the dialog: left to the parent, it would go only
    // in the base class destructor, after this class's own part is gone.
    delete service;
}

// The close button, the Escape key and the window's close event all arrive here, so this is the
// one place that decides whether the dialog may go.
void BatchExportDialog::reject()
{
    // The stop has already been asked for; onFinished() will close the dialog.
    if (closeWhenStopped)
        return;
    // If the batch ends inside this call, onFinished() runs while closeWhenStopped is still false.
    // It then does not close the dialog, and the QDialog::reject() below does so, just once.
    service->stop();
    if (service->isRunning()) {
        // The stop mostly ends FFmpeg before it returns; a child not reaped
        // in time reports later. The dialog stays up meanwhile, the window
        // answering, and goes once the batch's finished arrives; a close
        // event is refused while it waits.
        closeWhenStopped = true;
        // Keeps the cancel control from being pressed during the wait. onFinished() enables the
        // bar again.
        busyBar->setEnabled(false);
        summaryLabel->setText(tr("書き出しを中止しています…"));
        summaryLabel->show();
        return;
    }
    QDialog::reject();
}

void BatchExportDialog::addProjects()
{
    // A cancelled file dialog returns an empty list, so no row is added.
    const QStringList paths = QFileDialog::getOpenFileNames(this, tr("まとめて書き出すプロジェクト"), dialogStartFolder(folderEdit->text()),
                                                            tr("Velm Video プロジェクト (*.vvp)"));
    for (const QString &path : paths)
        addProject(path);
    updateButtons();
}

// Appends one row for the file. The project is loaded just to learn its name and whether it opens,
// and is freed before the row is built. A file that does not load still gets a row, with the error
// as the tooltip of its state, and collectJobs() passes it on like the others. The same path may
// be added more than once.
void BatchExportDialog::addProject(const QString &path)
{
    QString error;
    bool loaded = false;
    QString name;
    {
        Project loadedProject;
        loaded = loadedProject.load(path, &error);
        if (loaded)
            name = loadedProject.name.trimmed();
    }
    // Reached for an unnamed project as well as for one that did not load. Only the last suffix is
    // cut: "trip.day2.vvp" becomes "trip.day2".
    if (name.isEmpty())
        name = QFileInfo(path).completeBaseName();

    const int row = table->rowCount();
    table->insertRow(row);
    auto *nameItem = new QTableWidgetItem(name);
    nameItem->setData(Qt::UserRole, path);
    nameItem->setToolTip(path);
    table->setItem(row, ProjectColumn, nameItem);

    auto *combo = new QComboBox;
    const QList<ExportPreset> &presets = exportPresets();
    // The preset's index is stored as item data, which collectJobs() reads back as the job's
    // presetIndex.
    for (int i = 0; i < presets.size(); ++i)
        combo->addItem(presets.at(i).label, i);
    // A new row starts with the destination of the row above, so after choosing a preset once,
    // projects added later follow it.
    if (row > 0) {
        if (auto *above = qobject_cast<QComboBox *>(table->cellWidget(row - 1, DestinationColumn)))
            combo->setCurrentIndex(above->currentIndex());
    }
    // The table takes ownership of the combo box, as it does of the items, so removing a row
    // deletes them.
    table->setCellWidget(row, DestinationColumn, combo);

    auto *stateItem = new QTableWidgetItem(loaded ? tr("待機") : tr("開けません"));
    if (!loaded)
        stateItem->setToolTip(error);
    table->setItem(row, StateColumn, stateItem);
}

void BatchExportDialog::chooseFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("書き出したファイルを置くフォルダー"),
                                          dialogStartFolder(folderEdit->text()));
    // Cancelling returns an empty string, and the folder entered before is kept.
    if (!folder.isEmpty())
        folderEdit->setText(folder);
}

// The rows come in the order of the selection model, not sorted, so callers that depend on the
// order sort them first.
QList<int> BatchExportDialog::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows(ProjectColumn))
        rows << index.row();
    return rows;
}

// Adds the selected projects again at the end, in table order. With rows 0 and 2 of three
// selected, the copies become rows 3 and 4. Each goes through addProject(), so its file is read
// again and its destination comes from the row above it.
void BatchExportDialog::duplicateSelected()
{
    QList<int> rows = selectedRows();
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (int row : rows) {
        if (QTableWidgetItem *item = table->item(row, ProjectColumn))
            paths << item->data(Qt::UserRole).toString();
    }
    for (const QString &path : paths)
        addProject(path);
    updateButtons();
}

void BatchExportDialog::removeSelected()
{
    QList<int> rows = selectedRows();
    // Removed from the bottom up, since each removal shifts the rows below it. With rows 1 and 3
    // selected, taking out 1 first would turn 3 into 2 and the next call would hit the wrong row.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        table->removeRow(row);
    updateButtons();
}

void BatchExportDialog::alignDestinations()
{
    auto *first = qobject_cast<QComboBox *>(table->cellWidget(0, DestinationColumn));
    // An empty table has no widget in row 0, so there is nothing to copy.
    if (!first)
        return;
    for (int row = 1; row < table->rowCount(); ++row) {
        if (auto *combo = qobject_cast<QComboBox *>(table->cellWidget(row, DestinationColumn)))
            combo->setCurrentIndex(first->currentIndex());
    }
}

void BatchExportDialog::openFolder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folderEdit->text()));
}

// Jobs are made in row order, and showJobState() relies on job i being row i. A skipped row would
// shift all later ones, but addProject() gives each row both its item and its combo box. States
// are not looked at, so starting again exports finished rows too.
QList<BatchJob> BatchExportDialog::collectJobs() const
{
    QList<BatchJob> jobs;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *item = table->item(row, ProjectColumn);
        auto *combo = qobject_cast<QComboBox *>(table->cellWidget(row, DestinationColumn));
        if (!item || !combo)
            continue;
        BatchJob job;
        job.projectPath = item->data(Qt::UserRole).toString();
        job.outputName = item->text();
        job.presetIndex = combo->currentData().toInt();
        jobs << job;
    }
    return jobs;
}

// Sets all controls from the service's running state, the selection and the row count. Nothing is
// remembered here, so it has to be called after any of these changes.
void BatchExportDialog::updateButtons()
{
    const bool running = service->isRunning();
    const int selected = int(selectedRows().size());
    const int rows = table->rowCount();
    addButton->setEnabled(!running);
    duplicateButton->setEnabled(!running && selected > 0);
    removeButton->setEnabled(!running && selected > 0);
    alignButton->setEnabled(!running && rows > 1);
    chooseFolderButton->setEnabled(!running);
    folderEdit->setEnabled(!running);
    startButton->setEnabled(!running && rows > 0);
    // Only the button is locked during a run; Escape and the window's close event still reach
    // reject() and stop the batch.
    closeButton->setEnabled(!running);
    // The combo boxes live in the rows, so each is locked on its own.
    for (int row = 0; row < rows; ++row) {
        if (QWidget *combo = table->cellWidget(row, DestinationColumn))
            combo->setEnabled(!running);
    }
    pages->setCurrentIndex(rows > 0 ? 1 : 0);
}

void BatchExportDialog::showJobState(int index)
{
    // The index comes from the service, so it is checked against both the table and the job list
    // before either is read.
    if (index < 0 || index >= table->rowCount() || index >= service->jobs().size())
        return;
    const BatchJob &job = service->jobs().at(index);
    QTableWidgetItem *state = table->item(index, StateColumn);
    if (!state) {
        state = new QTableWidgetItem;
        table->setItem(index, StateColumn, state);
    }
    state->setText(statusText(job.status));
    state->setToolTip(job.message);
    const ThemeTokens &tokens = Theme::instance().tokens();
    // The colour is set for every status, so a row that failed in an earlier run loses its red
    // when it is run again.
    state->setForeground(job.status == BatchJobStatus::Failed ? tokens.danger : tokens.textPrimary);
    if (job.status == BatchJobStatus::Running)
        table->scrollToItem(table->item(index, ProjectColumn));
    updateButtons();
}

// The bar is started before the service because onFinished() may run inside service->start();
// started afterwards, the bar would keep showing a batch that is already over.
void BatchExportDialog::startExport()
{
    summaryLabel->hide();
    openFolderButton->hide();
    busyBar->start(tr("まとめて書き出し中"), true);
    // Announced first: a queue of projects that all fail ends inside start().
    emit runningChanged(true);
    QString error;
    // A refused start is undone here: the bar is ended and runningChanged(false) answers the true
    // sent above, so listeners are not left believing a batch runs.
    if (!service->start(collectJobs(), folderEdit->text().trimmed(), &error)) {
        busyBar->finish();
        emit runningChanged(false);
        QMessageBox::warning(this, tr("まとめて書き出し"), error, QMessageBox::Ok);
        return;
    }
    // The batch may be running or already over by now; the service's state decides which buttons
    // come back.
    updateButtons();
}

void BatchExportDialog::onFinished(int done, int failed, bool stopped)
{
    busyBar->finish();
    summaryLabel->show();
    openFolderButton->setVisible(done > 0);
    // A stop is reported first, whatever failed before it. Otherwise 3 done and 0 failed reads as
    // all exported, while 2 done and 1 failed names both numbers.
    if (stopped)
        summaryLabel->setText(tr("中止しました。%1本できています").arg(done));
    else if (failed <= 0)
        summaryLabel->setText(tr("%1本すべて書き出しました").arg(done));
    else
        summaryLabel->setText(tr("%1本できました。%2本は失敗しています").arg(done).arg(failed));
    updateButtons();
    emit runningChanged(false);
    // The flag is cleared as it is read, so a dialog shown again does not close itself after its
    // next batch. The base class is called directly because this class's reject() would ask the
    // service to stop once more.
    if (std::exchange(closeWhenStopped, false)) {
        busyBar->setEnabled(true);
        QDialog::reject();
    }
}

} // namespace vvs
