#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "document/projectfileclaim.h"
#include "mainwindow/runningexportquestion.h"
#include "media/capture/narrationrecorder.h"
#include "media/capture/screenrecorder.h"
#include "media/export/exportservice.h"
#include "media/export/framesavejob.h"
#include "media/preview/previewrenderer.h"
#include "media/services/analysisservice.h"
#include "media/services/autocolorservice.h"
#include "media/services/cachefilerestorer.h"
#include "media/services/sourcerecheck.h"
#include "media/services/filmstripservice.h"
#include "media/services/mediaprobe.h"
#include "media/services/proxyservice.h"
#include "media/services/stabilizationservice.h"
#include "media/services/workfolder.h"
#include "views/preview/previewsurface.h"

#include <QAction>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QUndoStack>
#include <QVideoWidget>

namespace vvs {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    undoStack = new QUndoStack(this);
    // What editors that ended without cleaning up (a crash, a kill) left in
    // the cache, before this one makes its own.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    for (const QLatin1String folder : {QLatin1String("/Preview"), QLatin1String("/Proxies")})
        removeAbandonedWorkFolders(cache + folder);
    previewRenderer = new PreviewRenderer(&project, this);

    player = new QMediaPlayer(this);
    audioOutput = new QAudioOutput(this);
    mediaProbe = new MediaProbe(this);
    cacheFileRestorer = new CacheFileRestorer(this);
    sourceRecheck = new SourceRecheck(this);
    proxyService = new ProxyService(&project, this);
    filmstripService = new FilmstripService(this);
    exportService = new ExportService(this);
    frameSaveJob = new FrameSaveJob(this);
    stabilizationService = new StabilizationService(&project, this);
    autoColorService = new AutoColorService(&project, this);
    screenRecorder = new ScreenRecorder(this);
    analysisService = new AnalysisService(&project, this);
    narrationRecorder = new NarrationRecorder(this);

    autosaveTimer = new QTimer(this);
    autoPreviewTimer = new QTimer(this);

    resize(1440, 900);
    setMinimumSize(1000, 650);

    buildWorkspace();
    // The menus use the workspace's widgets and find the timeline dock by
    // name, so they come after it.
    buildMenus();
    // After the dock and the tool bars exist, so their places are restored too.
    restoreLayout();

    player->setAudioOutput(audioOutput);
    player->setVideoOutput(videoWidget);
    audioOutput->setVolume(0.8f);

    connectServices();

    autosaveTimer->setInterval(180000);
    connect(autosaveTimer, &QTimer::timeout, this, &MainWindow::autosave);
    autosaveTimer->start();

    dirty = false;
    updateWindowTitle();
    setupSession();
}

MainWindow::~MainWindow()
{
    if (previewWindow) {
        // Top-level and without a parent: not deleted by the window. The
        // preview panel comes back first, so it goes with the other widgets.
        previewWindow->removeEventFilter(this);
        previewPanel->hide();
        previewPanel->setParent(this);
        delete previewWindow;
    }

    // The project member dies before QMainWindow deletes the services and
    // views. A service stopping its process on deletion may still emit its
    // end signal, a widget may announce a last change while it is torn down
    // and the player may report a last position: cut every connection into
    // this half-destroyed window first, and stop playback.
    const QList<QObject *> senders = findChildren<QObject *>();
    for (QObject *sender : senders)
        disconnect(sender, nullptr, this, nullptr);
    // The views watch the project themselves; they must not hear its end.
    disconnect(&project, nullptr, nullptr, nullptr);
    player->stop();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (previewWindow) {
        setPreviewDetached(false);
        if (previewInWindowAction)
            previewInWindowAction->setChecked(false);
    }

    if (exportService->isRunning()) {
        const vvs::RunningExportAnswer answer = vvs::askAboutRunningExport(this, *exportService);
        if (answer == vvs::RunningExportAnswer::Keep) {
            event->ignore();
            return;
        }
        if (answer == vvs::RunningExportAnswer::Stop)
            exportService->cancel();
    }

    if (narrationRecorder->isRecording())
        narrationRecorder->stop();
    // A killed recording leaves an unplayable file: let FFmpeg finish it.
    screenRecorder->stopBeforeExit();

    if (!maybeSave()) {
        event->ignore();
        return;
    }
    if (!autosavePath.isEmpty())
        QFile::remove(autosavePath);
    if (sessionLock)
        sessionLock->unlock();
    if (!layoutResetThisRun)
        storeLayout();
    event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (previewWindow && watched == previewWindow && event->type() == QEvent::Close) {
        if (previewInWindowAction) {
            // Unchecking does not trigger the entry.
            previewInWindowAction->setChecked(false);
        }
        setPreviewDetached(false);
        return true;
    }
    if (watched == previewSurface && event->type() == QEvent::Resize)
        showStillFrame();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vvs
