#include "mainwindow/mainwindow.h"

#include "app/dialoghelpers.h"
#include "app/text/translation.h"
#include "document/autosavefinder.h"
#include "document/projectfileclaim.h"
#include "mainwindow/projectsettingsdialog.h"
#include "media/export/unfinishedexports.h"
#include "media/services/cachefilerestorer.h"
#include "media/services/sourcerecheck.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSysInfo>
#include <QUndoStack>

namespace vvs {

namespace {

const QString kRecentProjectsKey = QStringLiteral("io/recentProjects");
const QString kAutosaveSuffix = QStringLiteral(".autosave.vvp");
const QString kLockSuffix = QStringLiteral(".lock");
constexpr int kMaxRecentProjects = 10;

QString projectFileFilter()
{
    return vvs::tr("Velm Video プロジェクト (*.vvp)");
}

QStringList recentProjects()
{
    return QSettings().value(kRecentProjectsKey).toStringList();
}

} // namespace

// ---- Session set-up and recovery ------------------------------------------

void MainWindow::setupSession()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Recovery");
    QDir().mkpath(folder);
    const QString base = QStringLiteral("session-%1").arg(QCoreApplication::applicationPid());
    autosavePath = folder + QLatin1Char('/') + base + kAutosaveSuffix;
    setAsideStaleOwnAutosave(folder, base);

    sessionLock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + base + kLockSuffix);
    sessionLock->setStaleLockTime(0);
    // Process ids repeat (a container's program often gets the same one every
    // run). A lock file naming this very id on this machine was left by an
    // earlier process: QLockFile would take it for ours and refuse to lock.
    qint64 owner = 0;
    QString host;
    if (sessionLock->getLockInfo(&owner, &host, nullptr) && owner == QCoreApplication::applicationPid()
        && host == QSysInfo::machineHostName()) {
        sessionLock->removeStaleLockFile();
    }
    sessionLock->tryLock(0);

    removeLeftoversOfEndedSessions(folder);
    offerRecovery(folder);
}

// Nothing a killed editor made stays behind for the user to find: partial
// exports, graph scripts, and its locks. Its autosave stays, to be offered.
void MainWindow::removeLeftoversOfEndedSessions(const QString &folder)
{
    const QDir recovery(folder);
    for (const QString &name : recovery.entryList({QStringLiteral("session-*") + kLockSuffix}, QDir::Files)) {
        QLockFile lock(recovery.filePath(name));
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock();
    }
    for (const QString &path : recentProjects())
        removeStaleProjectLock(path);
    removeLeftoversOfUnfinishedExports();
}

// An autosave under this session's own name before this session wrote
// anything belongs to an earlier process with the same id. Moved to a name
// of its own, it is offered like any orphan instead of being overwritten.
void MainWindow::setAsideStaleOwnAutosave(const QString &folder, const QString &base)
{
    if (!QFileInfo::exists(autosavePath))
        return;
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString aside = QStringLiteral("%1-%2").arg(base).arg(n);
        if (dir.exists(aside + kAutosaveSuffix) || dir.exists(aside + kLockSuffix))
            continue;
        QFile::rename(autosavePath, dir.filePath(aside + kAutosaveSuffix));
        return;
    }
}

void MainWindow::offerRecovery(const QString &folder)
{
    const QString found = findRecoverableAutosave(folder, autosavePath);
    if (found.isEmpty())
        return;
    QMessageBox question(QMessageBox::Question, tr("Recovery available"),
                         tr("An autosaved project was found. Recover it now?"), QMessageBox::Yes | QMessageBox::No,
                         this);
    question.exec();
    // Only the user's answer may delete the only copy of the unsaved work: a
    // question that the program's end (a signal) closed was not answered.
    if (!question.clickedButton())
        return;
    if (question.standardButton(question.clickedButton()) != QMessageBox::Yes) {
        QFile::remove(found);
        return;
    }
    QString error;
    if (!project.load(found, &error)) {
        // Kept on disk: offered again at the next start.
        QMessageBox::warning(this, tr("Recovery error"), error, QMessageBox::Ok);
        return;
    }
    project.filePath.clear();
    project.name = tr("Recovered project");
    dirty = true;
    startSourceChecks();
    updateWindowTitle();
    // The recovered work continues under this session's own autosave name.
    // The orphan goes only once its copy exists.
    QFile::remove(autosavePath);
    if (QFile::copy(found, autosavePath))
        QFile::remove(found);
}

// ---- Dirty flag, title and autosave ----------------------------------------

void MainWindow::autosave()
{
    if (!dirty)
        return;
    QDir().mkpath(QFileInfo(autosavePath).absolutePath());
    QString error;
    if (!project.save(autosavePath, &error))
        statusBar()->showMessage(tr("Autosave failed: %1").arg(error), 3000);
}

void MainWindow::saveWorkBeforeEnd()
{
    autosave();
}

void MainWindow::markDirty()
{
    dirty = true;
    updateWindowTitle();
}

void MainWindow::updateWindowTitle()
{
    setWindowTitle(QStringLiteral("%1%2 — %3")
                       .arg(dirty ? QStringLiteral("*") : QString(),
                            readOnlyProject ? tr("%1 (read-only)").arg(project.name) : project.name,
                            QStringLiteral("DizuVadad Studio")));
}

// ---- Save question, save, open, new ----------------------------------------

bool MainWindow::maybeSave()
{
    if (!dirty)
        return true;
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, tr("Unsaved changes"), tr("Save changes to this project?"),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Save)
        return saveProject(false);
    if (answer == QMessageBox::Discard) {
        if (!autosavePath.isEmpty())
            QFile::remove(autosavePath);
        return true;
    }
    return false;
}

bool MainWindow::saveProject(bool asNew)
{
    QString path = project.filePath;
    // A file another editor had open when it was opened here is not written
    // by a plain Save.
    const bool choosing = asNew || path.isEmpty() || readOnlyProject;
    if (choosing) {
        // The dialog would ask about the name as typed, but "x.bak" is
        // written as "x.bak.vvp": the question is asked below, about that.
        QFileDialog dialog(this, tr("Save project"), dialogStartFile(path), projectFileFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(QStringLiteral("vvp"));
        path = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".vvp"), Qt::CaseInsensitive))
        path += QStringLiteral(".vvp");
    if (choosing && QFileInfo::exists(path)
        && QMessageBox::question(this, tr("Save project"),
                                 tr("\"%1\" already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    // Another program's save of this file is replaced only on the user's word.
    if (!choosing && projectClaim && projectClaim->isFor(path)
        && projectClaim->changedOnDisk()) {
        switch (askAboutChangedFile(path)) {
        case ChangedFileAnswer::SaveCopy:
            return saveProject(true);
        case ChangedFileAnswer::Cancel:
            return false;
        case ChangedFileAnswer::Overwrite:
            break;
        }
    }

    // The file written carries its new name already.
    const QString oldName = project.name;
    project.name = QFileInfo(path).completeBaseName();
    QString error;
    if (!project.save(path, &error)) {
        project.name = oldName;
        QMessageBox::critical(this, tr("Save error"), error, QMessageBox::Ok);
        return false;
    }
    project.filePath = path;
    if (!projectClaim || !projectClaim->isFor(path))
        projectClaim = std::make_unique<ProjectFileClaim>(path);
    projectClaim->rememberDiskState();
    readOnlyProject = false;
    dirty = false;
    addRecentProject(path);
    if (!autosavePath.isEmpty())
        QFile::remove(autosavePath);
    updateWindowTitle();
    statusBar()->showMessage(tr("Project saved"), 2500);
    return true;
}

void MainWindow::openProject(const QString &path)
{
    // The file open here already keeps its lock; any other is claimed anew.
    const bool sameFile = projectClaim && projectClaim->isFor(path);
    auto claim = sameFile ? std::move(projectClaim) : std::make_unique<ProjectFileClaim>(path);
    const auto keepOldClaim = qScopeGuard([&] {
        if (sameFile && claim)
            projectClaim = std::move(claim);
    });
    const OpenMode mode = claim->heldElsewhere() ? askHowToOpen(path, *claim) : OpenMode::Editable;
    if (mode == OpenMode::Cancelled)
        return;
    // Taken before the reading: a save by another program meanwhile shows.
    const FileState read = fileStateOf(path);
    cacheFileRestorer->forget();
    QString error;
    if (project.load(path, &error)) {
        claim->rememberDiskState(read);
        projectClaim = std::move(claim);
        readOnlyProject = mode == OpenMode::ReadOnly;
        project.name = QFileInfo(path).completeBaseName();
        timeline->clearInOut();
        startFreshSession();
        undoStack->clear();
        dirty = false;
        startSourceChecks();
        addRecentProject(path);
        updateWindowTitle();
        return;
    }
    if (!QFileInfo::exists(path)) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, tr("Open error"),
            tr("「%1」が見つかりません。最近使ったファイルから外しますか？").arg(QFileInfo(path).fileName()),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            removeRecentProject(path);
            return;
        }
    }
    QMessageBox::critical(this, tr("Open error"), error, QMessageBox::Ok);
}

MainWindow::OpenMode MainWindow::askHowToOpen(const QString &path, const ProjectFileClaim &claim)
{
    const QString holder = claim.holderPid() > 0
                               ? tr("process %1 on %2").arg(QString::number(claim.holderPid()), claim.holderHost())
                               : tr("unknown process");
    QMessageBox question(QMessageBox::Warning, tr("Project in use"),
                         tr("\"%1\" is open in another DizuVadad Studio (%2). If both save it, one undoes the "
                            "other's changes.")
                             .arg(QFileInfo(path).fileName(), holder),
                         QMessageBox::Cancel, this);
    QPushButton *readOnly = question.addButton(tr("Open read-only"), QMessageBox::AcceptRole);
    QPushButton *anyway = question.addButton(tr("Open anyway"), QMessageBox::DestructiveRole);
    question.setDefaultButton(readOnly);
    question.exec();
    if (question.clickedButton() == readOnly)
        return OpenMode::ReadOnly;
    if (question.clickedButton() == anyway)
        return OpenMode::Editable;
    return OpenMode::Cancelled;
}

MainWindow::ChangedFileAnswer MainWindow::askAboutChangedFile(const QString &path)
{
    QMessageBox question(QMessageBox::Warning, tr("Project changed on disk"),
                         tr("\"%1\" was changed by another program after it was opened or saved here. Overwriting "
                            "it undoes those changes.")
                             .arg(QFileInfo(path).fileName()),
                         QMessageBox::Cancel, this);
    QPushButton *copy = question.addButton(tr("Save as a copy..."), QMessageBox::AcceptRole);
    QPushButton *overwrite = question.addButton(tr("Overwrite"), QMessageBox::DestructiveRole);
    question.setDefaultButton(copy);
    question.exec();
    if (question.clickedButton() == copy)
        return ChangedFileAnswer::SaveCopy;
    if (question.clickedButton() == overwrite)
        return ChangedFileAnswer::Overwrite;
    return ChangedFileAnswer::Cancel;
}

// No clip of the previous project stays current (the Effects menu and the
// inspector follow), and nothing of it stays in the preview.
void MainWindow::startFreshSession()
{
    timeline->selectClip(QUuid());
    timeline->setPlayhead(0);
    resetPreviewForNewProject();
}

void MainWindow::newProject()
{
    if (!maybeSave())
        return;
    project.clear();
    projectClaim.reset();
    readOnlyProject = false;
    sourceRecheck->forget();
    timeline->clearInOut();
    startFreshSession();
    undoStack->clear();
    dirty = false;
    updateWindowTitle();
}

void MainWindow::showOpenDialog()
{
    if (!maybeSave())
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open project"), dialogStartFolder(recentProjectFolder()),
                                     projectFileFilter());
    if (!path.isEmpty())
        openProject(path);
}

// ---- Recent projects --------------------------------------------------------

void MainWindow::addRecentProject(const QString &path)
{
    QStringList list = recentProjects();
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kMaxRecentProjects)
        list.removeLast();
    QSettings().setValue(kRecentProjectsKey, list);
    rebuildRecentMenu();
}

void MainWindow::removeRecentProject(const QString &path)
{
    QStringList list = recentProjects();
    list.removeAll(path);
    QSettings().setValue(kRecentProjectsKey, list);
    rebuildRecentMenu();
}

void MainWindow::clearRecentProjects()
{
    QSettings().remove(kRecentProjectsKey);
    rebuildRecentMenu();
}

void MainWindow::rebuildRecentMenu()
{
    if (!recentMenu)
        return;
    // Often called from one of these very entries while it is being
    // triggered: take them out of the tree now, delete them later.
    const QList<QAction *> old = recentMenu->actions();
    for (QAction *action : old) {
        recentMenu->removeAction(action);
        if (action->parent() == recentMenu) {
            action->setParent(nullptr);
            action->deleteLater();
        }
    }

    const QStringList list = recentProjects();
    if (list.isEmpty()) {
        recentMenu->addAction(vvs::tr("まだありません"))->setEnabled(false);
        return;
    }
    for (const QString &path : list) {
        const QFileInfo info(path);
        // A "&" in a file name is shown, not taken as a mnemonic.
        QString fileName = info.fileName();
        fileName.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *entry = recentMenu->addAction(QStringLiteral("%1   —   %2").arg(fileName, info.path()));
        connect(entry, &QAction::triggered, this, [this, path] { openRecentProject(path); });
    }
    recentMenu->addSeparator();
    connect(recentMenu->addAction(vvs::tr("一覧を空にする")), &QAction::triggered, this,
            &MainWindow::clearRecentProjects);
}

QString MainWindow::recentProjectFolder() const
{
    const QStringList list = recentProjects();
    return list.isEmpty() ? QString() : QFileInfo(list.first()).path();
}

void MainWindow::openRecentProject(const QString &path)
{
    if (maybeSave())
        openProject(path);
}

// ---- Project settings ------------------------------------------------------

void MainWindow::showProjectSettings()
{
    if (!projectSettingsDialog(this, &project, undoStack))
        return;
    statusBar()->showMessage(vvs::tr("%1×%2 / %3 fps に変更しました")
                                 .arg(project.width)
                                 .arg(project.height)
                                 .arg(QString::number(project.frameRate)),
                             4000);
}

} // namespace vvs
