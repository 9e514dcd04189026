#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QFile>
#include <QLockFile>
#include <QMediaPlayer>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace vvs {

namespace {

const QString kGeometryKey = QStringLiteral("ui/windowGeometry");
const QString kStateKey = QStringLiteral("ui/windowState");
const QString kWorkspaceSplitterKey = QStringLiteral("ui/workspaceSplitter");
const QString kWorkspaceSplitterName = QStringLiteral("workspaceSplitter");
const QString kSplitterKeyPrefix = QStringLiteral("ui/splitters/");

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    undoStack = new QUndoStack(this);
    player = new QMediaPlayer(this);
    audioOutput = new QAudioOutput(this);
    autosaveTimer = new QTimer(this);
    autoPreviewTimer = new QTimer(this);

    resize(1440, 900);
    setMinimumSize(1000, 650);

    buildWorkspace();
    // The menus use the workspace's widgets, so they come after it.
    buildMenus();
    // After the docks and tool bars exist, so their places are restored too.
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

// Members go in reverse order: the lock is released and the project is gone
// before QMainWindow deletes the child objects.
MainWindow::~MainWindow() = default;

void MainWindow::buildWorkspace()
{
    videoWidget = new QVideoWidget;
    videoWidget->setObjectName(QStringLiteral("previewVideo"));
    previewPanel = new QWidget;
    previewPanel->setObjectName(QStringLiteral("previewPanel"));
    previewStack = new QStackedWidget;
    previewStack->addWidget(videoWidget);

    auto *previewLayout = new QVBoxLayout(previewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(previewStack, 1);

    sideTabs = new QTabWidget;
    sideTabs->setObjectName(QStringLiteral("sideTabs"));
    sideTabs->setMinimumWidth(310);
    sideTabs->addTab(previewPanel, vvs::tr("プレビュー"));

    roomStack = new QStackedWidget;
    roomStack->setObjectName(QStringLiteral("roomStack"));

    auto *workspace = new QSplitter(Qt::Horizontal);
    workspace->setObjectName(kWorkspaceSplitterName);
    workspace->setChildrenCollapsible(false);
    workspace->setHandleWidth(5);
    workspace->addWidget(roomStack);
    workspace->addWidget(sideTabs);
    workspace->setStretchFactor(0, 2);
    workspace->setStretchFactor(1, 3);
    workspace->setSizes({560, 860});
    setCentralWidget(workspace);
}

void MainWindow::restoreLayout()
{
    // Missing or unreadable values leave the widgets as built.
    const QSettings settings;
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    restoreState(settings.value(kStateKey).toByteArray());
    const QList<QSplitter *> splitters = findChildren<QSplitter *>();
    for (QSplitter *splitter : splitters) {
        if (splitter->objectName() == kWorkspaceSplitterName)
            splitter->restoreState(settings.value(kWorkspaceSplitterKey).toByteArray());
    }
    for (QSplitter *splitter : splitters) {
        const QString name = splitter->objectName();
        if (!name.isEmpty() && name != kWorkspaceSplitterName)
            splitter->restoreState(settings.value(kSplitterKeyPrefix + name).toByteArray());
    }
}

void MainWindow::storeLayout()
{
    QSettings settings;
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kStateKey, saveState());
    const QList<QSplitter *> splitters = findChildren<QSplitter *>();
    for (QSplitter *splitter : splitters) {
        const QString name = splitter->objectName();
        if (name == kWorkspaceSplitterName)
            settings.setValue(kWorkspaceSplitterKey, splitter->saveState());
        else if (!name.isEmpty())
            settings.setValue(kSplitterKeyPrefix + name, splitter->saveState());
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    if (!autosavePath.isEmpty())
        QFile::remove(autosavePath);
    if (sessionLock)
        sessionLock->unlock();
    storeLayout();
    event->accept();
}

} // namespace vvs
