#pragma once

#include "media/export/batchexportservice.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace vvs {

class BusyBar;

// The queue of saved projects to export one after another, with a
// destination preset per row, run by the dialog's own batch service.
class BatchExportDialog : public QDialog
{
    Q_OBJECT

public:
    BatchExportDialog(QWidget *parent, const QString &projectPath, const QString &outputFolder);
    ~BatchExportDialog() override;

    // Closing while a batch runs stops it; the dialog stays up, its buttons
    // off, until the running export has ended, so no FFmpeg run outlives the
    // dialog or leaves a partial file.
    void reject() override;

signals:
    // A batch run has started (true) or ended (false).
    void runningChanged(bool running);

private:
    void addProjects();
    void addProject(const QString &path);
    void chooseFolder();
    void duplicateSelected();
    void openFolder();
    void alignDestinations();
    QList<BatchJob> collectJobs() const;
    void updateButtons();
    void showJobState(int index);
    void removeSelected();
    void startExport();
    void onFinished(int done, int failed, bool stopped);
    QList<int> selectedRows() const;

    BatchExportService *service = nullptr;
    QStackedWidget *pages = nullptr;
    QTableWidget *table = nullptr;
    QLineEdit *folderEdit = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *duplicateButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *alignButton = nullptr;
    QPushButton *chooseFolderButton = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *openFolderButton = nullptr;
    QLabel *summaryLabel = nullptr;
    BusyBar *busyBar = nullptr;
    // A close came while the batch ran: the dialog goes when it has stopped.
    bool closeWhenStopped = false;
};

} // namespace vvs
