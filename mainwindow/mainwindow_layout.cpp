/*
 * Saves, restores and clears the arrangement of the main window, and moves the preview panel
 * between its side tab and a window of its own. storeLayout, restoreLayout and resetLayout share
 * one set of settings keys; splitterKey derives those of the splitters from object names, so
 * renaming a splitter orphans its saved state. The floating preview keeps its geometry under a
 * separate key, which resetLayout leaves alone. Whether previewWindow is null records where the
 * panel currently is.
 */
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"

#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vvs {

namespace {

const QString kGeometryKey = QStringLiteral("ui/windowGeometry");
const QString kStateKey = QStringLiteral("ui/windowState");
const QString kWorkspaceSplitterKey = QStringLiteral("ui/workspaceSplitter");
const QString kWorkspaceSplitterName = QStringLiteral("workspaceSplitter");
const QString kSplitterKeyPrefix = QStringLiteral("ui/splitters/");
const QString kPreviewWindowGeometryKey = QStringLiteral("ui/previewWindowGeometry");

// The settings key of a splitter's state; empty for one without a name.
QString splitterKey(const QSplitter *splitter)
{
    const QString name = splitter->objectName();
    if (name == kWorkspaceSplitterName)
        return kWorkspaceSplitterKey;
    // A splitter named "rooms" is kept under "ui/splitters/rooms". The empty result tells the
    // callers to skip the splitter.
    return name.isEmpty() ? QString() : kSplitterKeyPrefix + name;
}

} // namespace

// Call this once docks, toolbars and splitters exist: restoreState matches docks and toolbars by
// object name, and findChildren sees just the widgets already under the window.
void MainWindow::restoreLayout()
{
    // Missing or unreadable values leave the widgets as built.
    const QSettings settings;
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    restoreState(settings.value(kStateKey).toByteArray());
    const QList<QSplitter *> splitters = findChildren<QSplitter *>();
    // The workspace splitter first, then the others.
    for (bool workspace : {true, false}) {
        for (QSplitter *splitter : splitters) {
            const QString key = splitterKey(splitter);
            if (!key.isEmpty() && (key == kWorkspaceSplitterKey) == workspace)
                splitter->restoreState(settings.value(key).toByteArray());
        }
    }
}

void MainWindow::storeLayout()
{
    QSettings settings;
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kStateKey, saveState());
    const QList<QSplitter *> splitters = findChildren<QSplitter *>();
    for (QSplitter *splitter : splitters) {
        const QString key = splitterKey(splitter);
        if (!key.isEmpty())
            settings.setValue(key, splitter->saveState());
    }
}

void MainWindow::resetLayout()
{
    QSettings settings;
    settings.remove(kGeometryKey);
    settings.remove(kStateKey);
    const QList<QSplitter *> splitters = findChildren<QSplitter *>();
    for (QSplitter *splitter : splitters) {
        const QString key = splitterKey(splitter);
        if (!key.isEmpty())
            settings.remove(key);
    }
    // Without this the close would write the current layout straight back.
    layoutResetThisRun = true;
    statusBar()->showMessage(tr("The layout returns to its starting arrangement next time the app opens"), 6000);
}

void MainWindow::showSideTab(int index)
{
    sideTabs->setCurrentIndex(index);
}

void MainWindow::setPreviewDetached(bool detached)
{
    // The last test ends a call that asks for the state already in force, so a second detach
    // cannot create a second window.
    if (!previewPanel || !sideTabs || detached == (previewWindow != nullptr))
        return;

    if (detached) {
        const int index = sideTabs->indexOf(previewPanel);
        if (index < 0)
            return;
        // Built on the first detach and reused later, since removeTab takes a page out without
        // deleting it.
        if (!previewPlaceholder) {
            previewPlaceholder = new QLabel(vvs::tr("プレビューは別のウィンドウに出ています"));
            previewPlaceholder->setAlignment(Qt::AlignCenter);
            previewPlaceholder->setWordWrap(true);
            previewPlaceholder->setObjectName(QStringLiteral("sectionHint"));
            previewPlaceholder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        sideTabs->removeTab(index);
        // The placeholder takes the panel's old index, so the fixed positions passed to
        // showSideTab keep their meaning.
        sideTabs->insertTab(index, previewPlaceholder, vvs::tr("プレビュー"));
        // Moves on to the next tab: with three tabs, a preview at 0 selects 1, while one at 2 is
        // clamped to 2.
        sideTabs->setCurrentIndex(std::min(index + 1, sideTabs->count() - 1));

        previewWindow = new QWidget;
        previewWindow->setWindowTitle(vvs::tr("プレビュー"));
        previewWindow->setObjectName(QStringLiteral("previewWindow"));
        auto *layout = new QVBoxLayout(previewWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(previewPanel);
        // A tab page that was not in front is hidden explicitly, and adding it to a layout does
        // not undo that.
        previewPanel->show();
        previewWindow->installEventFilter(this);
        const QByteArray geometry = QSettings().value(kPreviewWindowGeometryKey).toByteArray();
        if (geometry.isEmpty() || !previewWindow->restoreGeometry(geometry))
            previewWindow->resize(960, 600);
        previewWindow->show();
        return;
    }

    QSettings().setValue(kPreviewWindowGeometryKey, previewWindow->saveGeometry());
    previewWindow->removeEventFilter(this);
    // The panel must leave the window first; as a child it would be destroyed along with it.
    previewPanel->setParent(nullptr);
    int index = sideTabs->indexOf(previewPlaceholder);
    if (index >= 0) {
        sideTabs->removeTab(index);
    } else {
        index = 0;
    }
    sideTabs->insertTab(index, previewPanel, vvs::tr("プレビュー"));
    sideTabs->setCurrentIndex(index);
    // Deletion waits for the event loop, so the window outlives an event of its own that may have
    // led here. Clearing the pointer marks the preview as docked.
    previewWindow->deleteLater();
    previewWindow = nullptr;
}

} // namespace vvs
