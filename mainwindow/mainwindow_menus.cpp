/*
 * Builds the menu bar and the two toolbars and connects their entries to commands of the window or
 * the timeline. buildMenus runs the builders in a fixed order, because some create actions that
 * later ones reuse: the main toolbar shows actions made for the File and Edit menus. The undo
 * stack, the timeline and the timeline dock must exist beforehand. Room buttons are tied together
 * by their position in roomActions, which selects the icon, and by a table that maps this position
 * to a page of roomStack.
 */
#include "mainwindow/mainwindow.h"

#include "app/appdialogs.h"
#include "app/roomicons.h"
#include "app/text/translation.h"
#include "app/theme.h"
#include "app/welcomedialog.h"
#include "document/undobudget.h"
#include "views/library/medialibrarywidget.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QUrl>

namespace vvs {

namespace {

// A menu entry with its one shortcut (an empty sequence for none), its
// triggered signal going to command with the window as context.
template<typename Context, typename Command>
QAction *addCommand(QMenu *menu, const QString &text, const QKeySequence &shortcut, Context *context,
                    Command command)
{
    // The menu owns the action, so callers keep the returned pointer just to change the entry
    // later or show it elsewhere.
    QAction *action = menu->addAction(text);
    action->setShortcut(shortcut);
    // The context is both receiver and lifetime guard: a member function pointer is called on it,
    // and the connection ends when it is destroyed. Commands without parameters simply ignore the
    // checked flag that triggered carries.
    QObject::connect(action, &QAction::triggered, context, command);
    return action;
}

// Standard keys get their first binding only: under X11 some have several
// (Delete is also Ctrl+D), and a second binding can collide with another
// entry so that neither fires.
QKeySequence standardKey(QKeySequence::StandardKey key)
{
    // A standard key the platform leaves unbound gives an empty sequence, and the entry then has
    // no shortcut.
    return QKeySequence(key);
}

QKeySequence keyText(const char *text)
{
    return QKeySequence(QString::fromLatin1(text), QKeySequence::NativeText);
}

// fromLocalFile treats the text as a path, so a "#" or "%" in a folder name is not read as URL
// syntax.
void openFolder(const QString &folder)
{
    // A folder that cannot be opened is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

void MainWindow::buildMenus()
{
    // Menus appear in the bar in the order they are added here, so moving a builder call also
    // moves its menu.
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    buildFileMenu(fileMenu);
    buildEditMenu();
    buildPlaybackMenu();

    // The recent submenu and the project settings close the File menu; they
    // are added once the Playback menu exists.
    recentMenu = fileMenu->addMenu(vvs::tr("最近使ったプロジェクト"));
    // Needs recentMenu, which is assigned just above.
    rebuildRecentMenu();
    fileMenu->addSeparator();
    addCommand(fileMenu, vvs::tr("プロジェクト設定..."), {}, this, [this] { showProjectSettings(); });

    buildTrackMenu();
    buildInsertMenu();
    buildEffectsMenu();
    buildToolsMenu();
    buildViewMenu();
    buildHelpMenu();
    buildRoomToolBar();
    // Has to follow buildFileMenu and buildEditMenu, which set the importFilesAction,
    // exportVideoAction and splitAction it uses. Coming after buildRoomToolBar, it is also the
    // second bar added to the top area.
    buildMainToolBar();
}

void MainWindow::buildFileMenu(QMenu *fileMenu)
{
    addCommand(fileMenu, tr("New"), standardKey(QKeySequence::New), this, [this] { newProject(); });
    addCommand(fileMenu, tr("Open..."), standardKey(QKeySequence::Open), this, [this] { showOpenDialog(); });
    // The flag separates the two entries: false is the plain save, true the one under a new name.
    addCommand(fileMenu, tr("Save"), standardKey(QKeySequence::Save), this, [this] { saveProject(false); });
    addCommand(fileMenu, tr("Save As..."), standardKey(QKeySequence::SaveAs), this, [this] { saveProject(true); });
    fileMenu->addSeparator();
    // Kept in a member, like exportVideoAction below, because buildMainToolBar shows the same
    // action again.
    importFilesAction = addCommand(fileMenu, tr("Import files..."), keyText("Ctrl+I"), this,
                                   [this] { importMediaFiles(); });
    addCommand(fileMenu, tr("Import folder..."), {}, this, [this] { importFolder(); });
    addCommand(fileMenu, tr("Import SRT subtitles..."), {}, this, [this] { importSubtitles(); });
    fileMenu->addSeparator();
    exportVideoAction = addCommand(fileMenu, vvs::tr("動画を書き出し..."), keyText("Ctrl+E"), this,
                                   [this] { exportVideo(); });
    addCommand(fileMenu, vvs::tr("音声だけを書き出し..."), {}, this, [this] { exportAudioOnly(); });
    addCommand(fileMenu, vvs::tr("現在のフレームを画像で保存..."), {}, this, [this] { saveCurrentFrame(); });
    addCommand(fileMenu, vvs::tr("まとめて書き出し..."), {}, this, [this] { showBatchExport(); });
    addCommand(fileMenu, tr("Export SRT subtitles..."), {}, this, [this] { exportSubtitles(); });
}

void MainWindow::buildEditMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Edit"));
    // The stack keeps this action and the redo one up to date by itself: they are disabled when
    // there is no step to take, and their text gains the name of the next step.
    QAction *undo = undoStack->createUndoAction(this, tr("Undo"));
    menu->addAction(undo);
    undo->setShortcut(standardKey(QKeySequence::Undo));
    QAction *redo = undoStack->createRedoAction(this, tr("Redo"));
    menu->addAction(redo);
    // Ctrl+Y first, as the shortcut list names it on every platform; the
    // platform's own redo key (Ctrl+Shift+Z here) works as well.
    QList<QKeySequence> redoKeys{keyText("Ctrl+Y")};
    // Where the platform's first redo key is already Ctrl+Y the list stays at one entry, because
    // listing a key twice would gain nothing. Elsewhere it holds two, and the first is the one the
    // menu displays.
    if (!redoKeys.contains(standardKey(QKeySequence::Redo)))
        redoKeys << standardKey(QKeySequence::Redo);
    redo->setShortcuts(redoKeys);
    // Shown once the memory budget has dropped the oldest steps, so that a
    // history that ends early says why.
    QAction *dropped = menu->addAction(tr("Older undo steps were dropped to save memory"));
    dropped->setEnabled(false);
    dropped->setVisible(false);
    // Checked again whenever the position in the history changes, so the line also disappears once
    // the count of dropped steps is back at 0.
    connect(undoStack, &QUndoStack::indexChanged, dropped,
            [this, dropped] { dropped->setVisible(vvs::droppedUndoSteps(*undoStack) > 0); });
    menu->addSeparator();

    addCommand(menu, tr("Cut"), standardKey(QKeySequence::Cut), timeline, [this] {
        // Copy has to come first: after the deletion there would be no selection left to copy.
        timeline->copySelection();
        timeline->deleteSelection();
    });
    // These entries call the timeline directly, with the timeline as context, while the lambdas
    // with this as context go through the window.
    addCommand(menu, tr("Copy"), standardKey(QKeySequence::Copy), timeline, &TimelineWidget::copySelection);
    addCommand(menu, tr("Paste"), standardKey(QKeySequence::Paste), timeline, &TimelineWidget::paste);
    addCommand(menu, tr("Duplicate"), keyText("Ctrl+D"), timeline, &TimelineWidget::duplicateSelection);
    addCommand(menu, tr("Delete"), standardKey(QKeySequence::Delete), timeline, &TimelineWidget::deleteSelection);
    addCommand(menu, tr("Select all clips"), standardKey(QKeySequence::SelectAll), timeline,
               &TimelineWidget::selectAll);
    // Plain letters such as I, O, S and M work across the window, but a text field with the focus
    // claims them first, so typing still works there.
    addCommand(menu, vvs::tr("範囲の開始点を設定"), keyText("I"), this, [this] { setRangeStart(false); });
    addCommand(menu, vvs::tr("範囲の終了点を設定"), keyText("O"), this, [this] { setRangeEnd(false); });
    addCommand(menu, vvs::tr("範囲内のクリップを選択"), keyText("Ctrl+Alt+A"), this, [this] { selectRange(false); });
    addCommand(menu, vvs::tr("範囲選択を解除"), keyText("Ctrl+Shift+X"), this, [this] { clearRange(false); });
    menu->addSeparator();
    // Kept for the main toolbar, which shows it with a shorter text.
    splitAction = addCommand(menu, tr("Split at playhead"), keyText("S"), this, [this] { splitSelectedClip(); });
    addCommand(menu, vvs::tr("スリップ編集…"), keyText("Alt+S"), this, [this] { slipSelectedClip(); });
    addCommand(menu, vvs::tr("スライド編集…"), keyText("Alt+L"), this, [this] { slideSelectedClip(); });
    addCommand(menu, vvs::tr("ロール編集…"), keyText("Alt+R"), this, [this] { rollSelectedClip(); });
    addCommand(menu, vvs::tr("音声を切り離す"), keyText("Ctrl+Shift+D"), this, [this] { detachSelectedAudio(); });
    addCommand(menu, vvs::tr("フリーズフレームを挿入…"), {}, this, [this] { insertFreezeFrame(); });
    addCommand(menu, vvs::tr("3段階速度ランプ…"), {}, this, [this] { applySpeedRamp(); });
    addCommand(menu, tr("Group"), keyText("Ctrl+G"), timeline, &TimelineWidget::groupSelection);
    addCommand(menu, tr("Ungroup"), keyText("Ctrl+Shift+G"), timeline, &TimelineWidget::ungroupSelection);
}

void MainWindow::buildPlaybackMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Playback"));
    addCommand(menu, tr("Play / Pause"), QKeySequence(Qt::Key_Space), this, [this] { togglePlayback(); });
    // J and L differ in the sign handed to shuttle, -1 for backwards and 1 for forwards, and K
    // stops the movement.
    addCommand(menu, vvs::tr("逆方向に再生 (J)"), QKeySequence(Qt::Key_J), this, [this] { shuttle(-1); });
    addCommand(menu, vvs::tr("停止 (K)"), QKeySequence(Qt::Key_K), this, [this] { stopShuttle(); });
    addCommand(menu, vvs::tr("順方向に再生 (L)"), QKeySequence(Qt::Key_L), this, [this] { shuttle(1); });
    addCommand(menu, vvs::tr("合成プレビューを再生"), keyText("Ctrl+Space"), this, [this] { playComposedPreview(); });
    addCommand(menu, vvs::tr("合成プレビューを再レンダリング"), {}, this, [this] { rerenderComposedPreview(); });
    addCommand(menu, tr("Go to start"), QKeySequence(Qt::Key_Home), this, [this] { goToStart(); });
    addCommand(menu, tr("Go to end"), QKeySequence(Qt::Key_End), this, [this] { goToEnd(); });
    addCommand(menu, vvs::tr("前のフレーム"), QKeySequence(Qt::Key_Left), this, [this] { stepFrameBack(); });
    addCommand(menu, vvs::tr("次のフレーム"), QKeySequence(Qt::Key_Right), this, [this] { stepFrameForward(); });
    addCommand(menu, vvs::tr("プレビューを全画面表示"), QKeySequence(Qt::Key_F11), this,
               [this] { toggleFullScreenPreview(); });
}

void MainWindow::buildTrackMenu()
{
    QMenu *menu = menuBar()->addMenu(vvs::tr("トラック(&T)"));
    const std::pair<const char *, TrackKind> entries[] = {
        {"動画レイヤーを追加", TrackKind::Video},
        {"音声レイヤーを追加", TrackKind::Audio},
        {"タイトルレイヤーを追加", TrackKind::Title},
        {"字幕レイヤーを追加", TrackKind::Subtitle},
    };
    // The table holds untranslated source text, looked up here when the menu is built. The kind is
    // copied into the lambda, since the table itself is gone by the time an entry is clicked.
    for (const auto &[text, kind] : entries)
        addCommand(menu, vvs::tr(text), {}, this, [this, kind] { addTrackFromMenu(kind); });
}

void MainWindow::buildInsertMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Insert"));
    addCommand(menu, tr("Title..."), keyText("Ctrl+T"), this, [this] { insertTitle(); });
    addCommand(menu, tr("Subtitle..."), keyText("Ctrl+Shift+T"), this, [this] { insertSubtitle(); });
    addCommand(menu, tr("Timeline marker"), keyText("M"), this, [this] { addTimelineMarker(); });
    addCommand(menu, vvs::tr("クリップマーカー…"), keyText("Ctrl+Shift+M"), this, [this] { addClipMarker(); });
    addCommand(menu, vvs::tr("マーカー一覧…"), keyText("Ctrl+Alt+M"), this, [this] { showMarkerManager(); });
}

void MainWindow::buildEffectsMenu()
{
    // Held in a member because the selection handler below goes through its entries long after
    // this function has returned.
    effectsMenu = menuBar()->addMenu(tr("&Effects"));
    // English entries go through the window's translation, the others
    // through the phrase table; each appends one effect of its type.
    const struct
    {
        // A null text marks the LUT row, which keeps its place in the menu order this way but
        // opens a file command instead of applying a type.
        const char *text;
        bool english;
        const char *type;
    } presets[] = {
        {QT_TR_NOOP("Brightness / Contrast"), true, "color.basic"},
        {QT_TR_NOOP("Gaussian Blur"), true, "blur.gaussian"},
        {QT_TR_NOOP("Chroma Key"), true, "key.chroma"},
        {"色相", false, "color.hue"},
        {"色温度", false, "color.temperature"},
        {"ガンマ", false, "color.gamma"},
        {"RGBカーブ", false, "color.rgbcurve"},
        {"3-Wayカラー補正", false, "color.threeway"},
        {nullptr, false, nullptr}, // the LUT entry
        {"シャープ", false, "detail.sharpen"},
        {"ビネット", false, "style.vignette"},
        {"ノイズ", false, "style.noise"},
        {"白黒", false, "style.grayscale"},
        {"セピア", false, "style.sepia"},
    };
    for (const auto &preset : presets) {
        // Must be tested before the conversions below, as this row has neither a text nor a type.
        if (!preset.text) {
            addCommand(effectsMenu, vvs::tr("LUTファイルを適用…"), {}, this, [this] { applyLutFile(); });
            continue;
        }
        // QT_TR_NOOP just marks the English text for the translators; the lookup happens here,
        // under the window's own context.
        const QString text = preset.english ? tr(preset.text) : vvs::tr(preset.text);
        // Copied into a QString so that the lambda owns it. The Gaussian Blur row, for instance,
        // calls applyEffectPreset with "blur.gaussian" and the text shown in the menu.
        const QString type = QString::fromLatin1(preset.type);
        addCommand(effectsMenu, text, {}, this, [this, type, text] { applyEffectPreset(type, text); });
    }
    // Disabled until a clip is selected.
    const QList<QAction *> entries = effectsMenu->actions();
    // Covers the LUT entry too, since the loop takes the menu's actions and not the table.
    for (QAction *entry : entries)
        entry->setEnabled(false);
    // A null clip id means the selection is empty and turns the entries off again. The list is
    // read afresh on each change, so an entry added to this menu later follows along.
    connect(timeline, &TimelineWidget::selectionChanged, effectsMenu, [this](const QUuid &clipId) {
        const QList<QAction *> entries = effectsMenu->actions();
        for (QAction *entry : entries)
            entry->setEnabled(!clipId.isNull());
    });
}

void MainWindow::buildToolsMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Tools"));
    addCommand(menu, tr("Generate 720p proxies"), {}, this, [this] { generateProxies(); });
    addCommand(menu, tr("Cancel proxy generation"), {}, this, [this] { cancelProxies(); });
    menu->addSeparator();
    addCommand(menu, vvs::tr("アングル一覧を開く"), {}, this, [this] { showAngleList(); });
    addCommand(menu, vvs::tr("音でアングルを合わせる"), {}, this, [this] { syncAnglesByAudio(); });
    addCommand(menu, vvs::tr("ここからこのクリップに切り替える"), keyText("Ctrl+Alt+V"), this,
               [this] { switchAngle(); });
    menu->addSeparator();
    narrationAction = addCommand(menu, vvs::tr("ナレーション録音を開始…"), {}, this,
                                 [this] { toggleNarrationRecording(); });
    // Qt flips the check mark before it emits triggered, so toggleNarrationRecording runs with the
    // mark already changed. The same holds for the screen recording entry. The members let other
    // code set the marks.
    narrationAction->setCheckable(true);
    screenRecordingAction = addCommand(menu, tr("Record the screen..."), {}, this,
                                       [this] { toggleScreenRecording(); });
    screenRecordingAction->setCheckable(true);
    menu->addSeparator();
    // This entry and the two below need a selected clip. They stay enabled without one, and their
    // commands then show a hint in the status bar.
    addCommand(menu, vvs::tr("素材の情報を見る"), {}, this, [this] { showMediaInfo(); });
    addCommand(menu, vvs::tr("無音の部分を切り取る…"), {}, this, [this] { detectSilence(); });
    addCommand(menu, vvs::tr("場面の変わり目で分割"), {}, this, [this] { detectSceneChanges(); });
}

void MainWindow::buildViewMenu()
{
    QMenu *menu = menuBar()->addMenu(vvs::tr("表示(&V)"));
    // The numbers are tab positions in sideTabs, so reordering those tabs means changing them
    // here. A detached preview leaves a placeholder at its index, which keeps them valid.
    addCommand(menu, vvs::tr("プレビューを表示"), {}, this, [this] { showSideTab(0); });
    addCommand(menu, vvs::tr("プロパティを表示"), {}, this, [this] { showSideTab(1); });
    addCommand(menu, vvs::tr("映像スコープを表示"), {}, this, [this] { showSideTab(2); });
    menu->addSeparator();

    QAction *autoPrepare = menu->addAction(vvs::tr("編集後に合成プレビューを自動準備"));
    autoPrepare->setCheckable(true);
    // Set before the connection is made, so that showing the current value does not count as a
    // change by the user.
    autoPrepare->setChecked(autoPrepareComposedPreview);
    connect(autoPrepare, &QAction::toggled, this, [this](bool on) { setAutoPrepareComposedPreview(on); });

    // The dock is found by its object name, so it must already exist under that name; otherwise
    // the entry is left out. Its own toggle action follows the dock's visibility, also when the
    // dock is closed by its button.
    if (auto *dock = findChild<QDockWidget *>(QStringLiteral("timelineDock")))
        menu->addAction(dock->toggleViewAction());

    previewInWindowAction = menu->addAction(vvs::tr("プレビューを別のウィンドウに出す"));
    previewInWindowAction->setCheckable(true);
    // Uses triggered and not toggled: setting the mark from code, say after the window was closed,
    // then does not call setPreviewDetached again.
    connect(previewInWindowAction, &QAction::triggered, this, [this](bool on) { setPreviewDetached(on); });
    menu->addSeparator();
    addCommand(menu, tr("Reset the layout"), {}, this, [this] { resetLayout(); });
    addCommand(menu, tr("Settings..."), {}, this, [this] { showSettings(); });
}

void MainWindow::buildHelpMenu()
{
    QMenu *menu = menuBar()->addMenu(tr("&Help"));
    addCommand(menu, tr("Getting started"), {}, this, [this] { welcomeDialog(this, false); });
    addCommand(menu, tr("Keyboard shortcuts"), standardKey(QKeySequence::HelpContents), this,
               [this] { shortcutsDialog(this); });
    menu->addSeparator();
    // This entry and the next open folders in the system's file manager, outside the application.
    addCommand(menu, tr("Open the export folder"), {}, this, [this] { openExportFolder(); });
    addCommand(menu, tr("Open the log folder"), {}, this, [this] { openLogFolder(); });
    menu->addSeparator();
    addCommand(menu, tr("About"), {}, this, [this] { aboutDialog(this); });
}

void MainWindow::buildRoomToolBar()
{
    auto *bar = new QToolBar(vvs::tr("機能ルーム"), this);
    // saveState and restoreState identify a toolbar by this name, so changing it loses the bar's
    // saved place.
    bar->setObjectName(QStringLiteral("roomToolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(42, 42));
    addToolBar(Qt::TopToolBarArea, bar);

    // Bar position -> room stack page; the bar follows the glyph order,
    // the stack its own.
    const std::pair<const char *, int> rooms[] = {
        {"メディア", 0}, {"音声", 1},     {"タイトル", 2}, {"トランジション", 5},
        {"エフェクト", 3}, {"オーバーレイ", 6}, {"字幕", 4},     {"テンプレート", 7},
    };
    // The index i serves as table row, icon number and position in roomActions. That works because
    // roomActions is empty before this loop, so the function must run once. The 8 has to match the
    // length of the table.
    for (int i = 0; i < 8; ++i) {
        QAction *action = bar->addAction(vvs::tr(rooms[i].first));
        action->setIcon(roomIcon(i));
        action->setCheckable(true);
        roomActions << action;
    }
    connect(&Theme::instance(), &Theme::changed, this, &MainWindow::refreshRoomIcons);
    // The first button starts out checked, matching the media room at page 0.
    for (int i = 0; i < 8; ++i)
        roomActions[i]->setChecked(i == 0);
    for (int i = 0; i < 8; ++i) {
        QAction *action = roomActions[i];
        // Positions and pages differ: the button at position 3 opens page 5, and the one at
        // position 4 opens page 3.
        const int page = rooms[i].second;
        // The media room has its own command, since entering it also selects the first category
        // and moves the focus to the library.
        if (page == 0)
            connect(action, &QAction::triggered, this, &MainWindow::showMediaRoom);
        else
            connect(action, &QAction::triggered, this, [this, page] { showRoom(page); });
        // After the room command, so the room changes before the re-check.
        connect(action, &QAction::triggered, this, [this, action] { checkRoomButton(action); });
    }
}

void MainWindow::buildMainToolBar()
{
    auto *bar = new QToolBar(tr("Main"), this);
    // Named so that the window's saved layout can hold its state.
    bar->setObjectName(QStringLiteral("mainToolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::TopToolBarArea, bar);
    // The icon text is what toolbar buttons display. The menu entries keep their longer text,
    // although both places share one action with its shortcut and enabled state.
    importFilesAction->setIconText(vvs::tr("取り込み"));
    splitAction->setIconText(vvs::tr("分割"));
    exportVideoAction->setIconText(vvs::tr("書き出し"));
    bar->addAction(importFilesAction);
    bar->addAction(splitAction);
    bar->addSeparator();
    bar->addAction(exportVideoAction);
}

// Takes a page of the stack, not a button position. It leaves the check marks alone; the buttons
// update those through checkRoomButton.
void MainWindow::showRoom(int page)
{
    roomStack->setCurrentIndex(page);
}

void MainWindow::showMediaRoom()
{
    roomStack->setCurrentIndex(0);
    categoryTree->setCurrentItem(categoryTree->topLevelItem(0));
    mediaLibrary->setFocus(Qt::OtherFocusReason);
}

// The actions are checkable one by one, without an exclusive group, so a click on the current
// room's button unchecks it. This loop checks it again and clears the others. setChecked does not
// emit triggered, so no room command runs a second time.
void MainWindow::checkRoomButton(QAction *chosen)
{
    for (QAction *action : std::as_const(roomActions))
        action->setChecked(action == chosen);
}

void MainWindow::refreshRoomIcons()
{
    // Relies on roomActions still being in the order of the bar, because the position is the icon
    // number.
    for (int i = 0; i < roomActions.size(); ++i)
        roomActions[i]->setIcon(roomIcon(i));
}

void MainWindow::showSettings()
{
    // The callback lets the dialog tell the window that the cache was emptied, independently of
    // whether the settings are then saved.
    if (settingsDialog(this, [this] { onCacheEmptied(); }))
        statusBar()->showMessage(tr("Settings saved"), 3000);
}

void MainWindow::openExportFolder()
{
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The system's movie folder is used just while no export folder is stored under this key.
    openFolder(QSettings().value(QStringLiteral("io/exportFolder"), fallback).toString());
}

void MainWindow::openLogFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
    // Creates the folder and its missing parents, since there may be no logs yet and a folder that
    // does not exist cannot be opened. An existing one is left as it is.
    QDir().mkpath(folder);
    openFolder(folder);
}

} // namespace vvs
