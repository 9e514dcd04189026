#pragma once

#include "document/project.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class QAudioOutput;
class QCloseEvent;
class QLockFile;
class QMediaPlayer;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QUndoStack;
class QVideoWidget;
class QWidget;

namespace vvs {

// The application window and the owner of the whole editing session. Its
// code is split by concern: the frame and construction order here and in
// mainwindow.cpp, the menus in mainwindow_menus.cpp, the service wiring in
// mainwindow_services.cpp and the session (save, open, autosave, recovery,
// recent projects) in mainwindow_session.cpp.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // ---- Session (mainwindow_session.cpp) -------------------------------
    // Loads a project file into the session; never asks about unsaved
    // changes itself: callers ask maybeSave() first.
    void openProject(const QString &path);
    // Asks about unsaved changes; false means: stop what you were doing.
    bool maybeSave();
    bool saveProject(bool asNew);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class MainWindowTest;

    // ---- Frame (mainwindow.cpp) ------------------------------------------
    void buildWorkspace();
    void restoreLayout();
    void storeLayout();

    // ---- Menus (mainwindow_menus.cpp) ------------------------------------
    void buildMenus();

    // ---- Service wiring (mainwindow_services.cpp) ------------------------
    void connectServices();
    void checkFfmpeg();

    // ---- Session (mainwindow_session.cpp) --------------------------------
    void setupSession();
    void setAsideStaleOwnAutosave(const QString &folder, const QString &base);
    void offerRecovery(const QString &folder);
    void autosave();
    void markDirty();
    void updateWindowTitle();
    void newProject();
    void showOpenDialog();
    void addRecentProject(const QString &path);
    void removeRecentProject(const QString &path);
    void clearRecentProjects();
    void rebuildRecentMenu();
    QString recentProjectFolder() const;
    void openRecentProject(const QString &path);

    // Members in construction order; destruction runs the other way, so the
    // project is gone before the child objects (services, views) are deleted.
    Project project;
    QUndoStack *undoStack = nullptr;
    QVideoWidget *videoWidget = nullptr;
    QStackedWidget *previewStack = nullptr;
    QMediaPlayer *player = nullptr;
    QAudioOutput *audioOutput = nullptr;
    QTabWidget *sideTabs = nullptr;
    QWidget *previewPanel = nullptr;
    QStackedWidget *roomStack = nullptr;
    QTimer *autosaveTimer = nullptr;
    QString autosavePath;
    std::unique_ptr<QLockFile> sessionLock;
    QTimer *autoPreviewTimer = nullptr;
    QMenu *recentMenu = nullptr;
    bool dirty = false;
};

} // namespace vvs
