#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace vvs {

namespace {

QAction *addEntry(QMenu *menu, const QString &text, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

void MainWindow::buildMenus()
{
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    connect(addEntry(fileMenu, tr("New"), QKeySequence::New), &QAction::triggered, this,
            &MainWindow::newProject);
    connect(addEntry(fileMenu, tr("Open..."), QKeySequence::Open), &QAction::triggered, this,
            &MainWindow::showOpenDialog);
    connect(addEntry(fileMenu, tr("Save"), QKeySequence::Save), &QAction::triggered, this,
            [this] { saveProject(false); });
    connect(addEntry(fileMenu, tr("Save As..."), QKeySequence::SaveAs), &QAction::triggered, this,
            [this] { saveProject(true); });
    fileMenu->addSeparator();

    recentMenu = fileMenu->addMenu(vvs::tr("最近使ったプロジェクト"));
    rebuildRecentMenu();
}

} // namespace vvs
