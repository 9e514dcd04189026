/*
 * Assembles the main window's widgets and connects their signals to the MainWindow slots that do
 * the work. buildWorkspace drives it: it stacks the preview pages, asks the panel builders for the
 * transport row, the categories and the media list, sets these into splitters and ends with the
 * timeline dock and the status bar's job display. The builders hand results on through members
 * such as positionSlider, categoryTree and timelineToolBar, so a member has to be set before a
 * helper or slot that reads it runs. Afterwards filterMediaLibrary hides library rows by category
 * and search text, and setTimelineZoom turns slider steps into a timeline scale.
 */
#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "app/jobbar.h"
#include "app/text/translation.h"
#include "views/inspector/inspectorwidget.h"
#include "views/library/medialibrarywidget.h"
#include "views/preview/previewsurface.h"
#include "views/preview/videoscopewidget.h"
#include "views/timeline/timelinewidget.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>

#include <cmath>

namespace vvs {

namespace {

// Both panes become children of the splitter, which has no parent itself until the caller places
// it. Stretch factors 0 and 1 keep the first pane's width when the window is resized and give the
// change to the second; 2 and 3 share the change roughly in that ratio.
QSplitter *makeSplitter(const QString &name, QWidget *first, QWidget *second, int firstStretch,
                        int secondStretch, const QList<int> &sizes)
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(name);
    // Otherwise dragging the handle past a pane's minimum width would fold the pane away.
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(5);
    splitter->addWidget(first);
    splitter->addWidget(second);
    splitter->setStretchFactor(0, firstStretch);
    splitter->setStretchFactor(1, secondStretch);
    // The sizes are starting weights rather than fixed widths: with {220, 820}, a splitter wider
    // than 1040 pixels shares out the extra room.
    splitter->setSizes(sizes);
    return splitter;
}

// The button starts without a parent; adding it to the row's layout gives it one.
QPushButton *transportButton(const QString &text, const QString &toolTip)
{
    auto *button = new QPushButton(text);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

// The order of the steps matters: mediaLibrary exists before buildMediaPanel lays it out, and the
// filter is connected only after the tree, the search field and the library are all in place.
void MainWindow::buildWorkspace()
{
    videoWidget = new QVideoWidget;
    videoWidget->setObjectName(QStringLiteral("previewVideo"));
    previewPanel = new QWidget;
    previewPanel->setObjectName(QStringLiteral("previewPanel"));
    previewSurface = new PreviewSurface;
    previewSurface->setObjectName(QStringLiteral("previewImage"));
    previewSurface->setAlignment(Qt::AlignCenter);
    previewSurface->setText(vvs::tr("再生ヘッドの位置を合成して表示します"));
    // A label's size hint follows its pixmap: a still fitted to the page would
    // make the page grow by its frame with every still. The page takes the
    // room the layout gives it, and the still is refitted when that changes.
    previewSurface->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    previewSurface->installEventFilter(this);
    previewStack = new QStackedWidget;
    // The order of the two pages is a contract with the transport code, which switches by index:
    // page 0 is the player (PreviewPlayerPage) and page 1 the still (PreviewStillPage).
    previewStack->addWidget(videoWidget);
    previewStack->addWidget(previewSurface);
    // Starts on the still page, where the text set above stands in until a frame is rendered.
    // While this page shows, togglePlayback takes the composed preview and not whatever the player
    // last held.
    previewStack->setCurrentIndex(1);

    auto *previewLayout = new QVBoxLayout(previewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(previewStack, 1);
    previewLayout->addWidget(buildTransportRow());

    QWidget *categoryPanel = buildCategoryPanel();
    mediaLibrary = new MediaLibraryWidget(&project);
    // buildMediaPanel returns the panel and hands the search field back through this pointer,
    // since filterMediaLibrary needs the field later.
    QLineEdit *search = nullptr;
    QWidget *mediaPanel = buildMediaPanel(&search);
    mediaSearchField = search;

    inspector = new InspectorWidget(&project, undoStack);
    videoScope = new VideoScopeWidget;

    sideTabs = new QTabWidget;
    sideTabs->setObjectName(QStringLiteral("sideTabs"));
    sideTabs->setMinimumWidth(310);
    sideTabs->addTab(previewPanel, vvs::tr("プレビュー"));
    auto *inspectorScroll = new QScrollArea;
    // Lets the inspector follow the width of the tab; without it the scroll area would keep the
    // inspector at its own size.
    inspectorScroll->setWidgetResizable(true);
    inspectorScroll->setFrameShape(QFrame::NoFrame);
    inspectorScroll->setWidget(inspector);
    sideTabs->addTab(inspectorScroll, vvs::tr("プロパティ"));
    sideTabs->addTab(videoScope, vvs::tr("映像スコープ"));

    // The scope is fed here by frames that reach the video widget. Stills that showStillFrame puts
    // on previewSurface do not pass through this sink.
    connect(videoWidget->videoSink(), &QVideoSink::videoFrameChanged, videoScope, &VideoScopeWidget::setFrame);

    QSplitter *mediaBrowser =
        makeSplitter(QStringLiteral("mediaBrowserSplitter"), categoryPanel, mediaPanel, 0, 1, {220, 820});

    roomStack = new QStackedWidget;
    roomStack->setObjectName(QStringLiteral("roomStack"));
    // Added before buildRooms runs, so the media browser takes index 0 and, as the first page of
    // the stack, is the one shown.
    roomStack->addWidget(mediaBrowser);
    buildRooms();

    setCentralWidget(makeSplitter(QStringLiteral("workspaceSplitter"), roomStack, sideTabs, 2, 3, {560, 860}));

    // Connected only now because buildCategoryPanel already selects a category: an earlier
    // connection would have run the filter before the search field was there to read.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, &MainWindow::filterMediaLibrary);
    connect(mediaSearchField, &QLineEdit::textChanged, this, &MainWindow::filterMediaLibrary);
    // The project's structureChanged reaches the filter in connectServices,
    // after the library has rebuilt its items.

    buildTimelineDock();

    busyBar = new BusyBar;
    statusBar()->addPermanentWidget(busyBar, 0);
    // The bar's abort button is taller than a status line: reserve its
    // height, so a job coming and going does not move the docks.
    statusBar()->setMinimumHeight(busyBar->sizeHint().height());
    // The render slots report to jobBar, for example through jobBar->finish, while the abort click
    // comes from busyBar itself and goes to stopShownJob.
    jobBar = new JobBar(busyBar, this);
    connect(busyBar, &BusyBar::cancelled, this, &MainWindow::stopShownJob);
}

// Also sets positionSlider and timecodeLabel, which the transport code keeps in step with the
// playhead. The buttons need not know what is loaded: the slots behind them choose between the
// timeline and the player at each click.
QWidget *MainWindow::buildTransportRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);

    // The glyph-only texts are the same in every language.
    auto *start = transportButton(QStringLiteral("⏮"), vvs::tr("先頭へ移動 (Home)"));
    auto *back = transportButton(QStringLiteral("◀|"), vvs::tr("前のフレーム (←)"));
    auto *play = transportButton(vvs::tr("▶ 再生／一時停止"), vvs::tr("再生／一時停止 (Space)"));
    auto *forward = transportButton(QStringLiteral("|▶"), vvs::tr("次のフレーム (→)"));
    auto *end = transportButton(QStringLiteral("⏭"), vvs::tr("末尾へ移動 (End)"));
    connect(start, &QPushButton::clicked, this, &MainWindow::goToStart);
    connect(back, &QPushButton::clicked, this, &MainWindow::stepFrameBack);
    connect(play, &QPushButton::clicked, this, &MainWindow::togglePlayback);
    connect(forward, &QPushButton::clicked, this, &MainWindow::stepFrameForward);
    connect(end, &QPushButton::clicked, this, &MainWindow::goToEnd);
    for (QPushButton *button : {start, back, play, forward, end})
        layout->addWidget(button);

    positionSlider = new QSlider(Qt::Horizontal);
    // sliderMoved comes from the user's drag, unlike valueChanged, which would also fire for the
    // setValue calls in onPlayheadChanged and onPlayerPositionChanged and turn each update into a
    // new seek.
    connect(positionSlider, &QSlider::sliderMoved, this, &MainWindow::seekFromSlider);
    layout->addWidget(positionSlider, 1);

    // Stands in until the first playhead or player position writes a real time code.
    timecodeLabel = new QLabel(QStringLiteral("00:00:00:00"));
    timecodeLabel->setMinimumWidth(92);
    layout->addWidget(timecodeLabel);

    auto *speed = new QComboBox;
    // An entry has to stay a number followed by exactly one character, in translation too:
    // setPlaybackSpeedFromCombo drops the last character and parses the rest, so "1.5倍" gives 1.5.
    // Text that does not parse leaves the rate unchanged.
    for (const char *text : {"0.25倍", "0.5倍", "1.0倍", "1.5倍", "2.0倍"})
        speed->addItem(vvs::tr(text));
    // Set before connecting, so building the row leaves the playback rate alone.
    speed->setCurrentIndex(2);
    // The slot finds this box through sender(), as no member holds it; a plain call from
    // elsewhere, outside a signal, finds no box and returns.
    connect(speed, &QComboBox::currentIndexChanged, this, &MainWindow::setPlaybackSpeedFromCombo);
    layout->addWidget(speed);

    auto *loopButton = new QToolButton;
    loopButton->setText(vvs::tr("ループ"));
    loopButton->setToolTip(vvs::tr("繰り返し再生"));
    loopButton->setCheckable(true);
    // The flag is read when the player reaches the end of the media, so switching it during
    // playback counts from the next end on.
    connect(loopButton, &QToolButton::toggled, this, [this](bool on) { loop = on; });
    layout->addWidget(loopButton);

    auto *fullFrame = transportButton(vvs::tr("全画面"), vvs::tr("プレビューを全画面表示"));
    connect(fullFrame, &QPushButton::clicked, this, &MainWindow::toggleFullScreenPreview);
    layout->addWidget(fullFrame);
    return row;
}

QWidget *MainWindow::buildCategoryPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("categoryPanel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *heading = new QLabel(vvs::tr("▾ マイ素材"));
    heading->setObjectName(QStringLiteral("panelHeading"));
    layout->addWidget(heading);

    // Assigned before the addCategoryItem calls, which append to this member.
    categoryTree = new QTreeWidget;
    categoryTree->setObjectName(QStringLiteral("mediaCategories"));
    categoryTree->setHeaderHidden(true);
    categoryTree->setRootIsDecorated(false);
    // -1 marks the row that lets every kind through; the other rows carry their MediaKind as a
    // number for filterMediaLibrary to compare.
    QTreeWidgetItem *all = addCategoryItem(vvs::tr("すべての素材"), -1);
    addCategoryItem(vvs::tr("ビデオ"), static_cast<int>(MediaKind::Video));
    addCategoryItem(vvs::tr("画像"), static_cast<int>(MediaKind::Image));
    addCategoryItem(vvs::tr("音声／BGM"), static_cast<int>(MediaKind::Audio));
    categoryTree->setCurrentItem(all);
    layout->addWidget(categoryTree, 1);
    return panel;
}

// searchField must not be null, as it is written without a check, and mediaLibrary must already
// exist.
QWidget *MainWindow::buildMediaPanel(QLineEdit **searchField)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("mediaPanel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);

    auto *row = new QHBoxLayout;
    auto *importButton = new QPushButton(vvs::tr("読み込み ▾"));
    importButton->setToolTip(vvs::tr("ファイルを読み込む (Ctrl+I)"));
    auto *folderButton = new QPushButton(vvs::tr("フォルダー"));
    auto *search = new QLineEdit;
    search->setClearButtonEnabled(true);
    search->setPlaceholderText(vvs::tr("素材を検索"));
    row->addWidget(importButton);
    row->addWidget(folderButton);
    row->addWidget(search, 1);
    layout->addLayout(row);
    layout->addWidget(mediaLibrary, 1);

    connect(importButton, &QPushButton::clicked, this, &MainWindow::importMediaFiles);
    connect(folderButton, &QPushButton::clicked, this, &MainWindow::importFolder);
    *searchField = search;
    return panel;
}

QTreeWidgetItem *MainWindow::addCategoryItem(const QString &text, int kind)
{
    auto *item = new QTreeWidgetItem(categoryTree, QStringList{text});
    item->setData(0, Qt::UserRole, kind);
    return item;
}

// Takes no arguments and reads the tree and the search field itself, so signals with different
// parameters can share it. A row stays visible only if both category and text match.
void MainWindow::filterMediaLibrary()
{
    const QTreeWidgetItem *current = categoryTree->currentItem();
    // With no current row the filter falls back to -1 and shows all kinds.
    const int category = current ? current->data(0, Qt::UserRole).toInt() : -1;
    const QString search = mediaSearchField->text().trimmed();
    // Rows are hidden, not removed, so a wider filter can bring them back without rebuilding the
    // list.
    for (int row = 0; row < mediaLibrary->count(); ++row) {
        QListWidgetItem *item = mediaLibrary->item(row);
        const MediaAsset *asset = project.asset(QUuid::fromString(item->data(Qt::UserRole).toString()));
        // An item whose id finds no asset has no kind to compare: it can appear under -1 but under
        // no single category.
        const bool kindMatches = category == -1
            || (category >= 0 && asset && static_cast<int>(asset->kind) == category);
        // The search text is trimmed, so a field holding just spaces counts as empty and hides
        // nothing.
        const bool textMatches = search.isEmpty() || item->text().contains(search, Qt::CaseInsensitive);
        // Each change lays the list out again; most rows keep their state.
        if (item->isHidden() != !(kindMatches && textMatches))
            item->setHidden(!(kindMatches && textMatches));
    }
}

// The window owns the action. With an empty tip the call is skipped, and QAction goes on using its
// text as the tip.
QAction *MainWindow::makeToolAction(const QString &text, const QString &toolTip)
{
    auto *action = new QAction(text, this);
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    return action;
}

// A null entry in actions becomes a separator. timelineToolBar must exist first, since it is the
// button's parent and the bar the button is added to.
QToolButton *MainWindow::makeToolMenuButton(const QString &text, const QList<QAction *> &actions)
{
    auto *button = new QToolButton(timelineToolBar);
    button->setText(text);
    // A click anywhere on the button opens the menu; there is no default action to trigger.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // setMenu does not take ownership, so the button is made the menu's parent here.
    auto *menu = new QMenu(button);
    for (QAction *action : actions) {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    }
    button->setMenu(menu);
    timelineToolBar->addWidget(button);
    return button;
}

// Creates timeline and timelineToolBar first, because the connections and menu buttons below use
// them.
void MainWindow::buildTimelineDock()
{
    timeline = new TimelineWidget(&project, undoStack);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(timeline);

    auto *container = new QWidget;
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    timelineToolBar = new QToolBar(vvs::tr("タイムラインツール"));
    layout->addWidget(timelineToolBar);
    layout->addWidget(scroll, 1);

    QAction *addVideo = makeToolAction(vvs::tr("＋ 動画レイヤー"), vvs::tr("新しい動画レイヤーを追加"));
    QAction *addAudio = makeToolAction(vvs::tr("＋ 音声レイヤー"), vvs::tr("新しい音声レイヤーを追加"));
    QAction *rename = makeToolAction(vvs::tr("名前変更"), {});
    QAction *remove = makeToolAction(vvs::tr("レイヤー削除"), {});
    QAction *back = makeToolAction(vvs::tr("背面へ"), {});
    QAction *forward = makeToolAction(vvs::tr("前面へ"), {});
    connect(addVideo, &QAction::triggered, this, &MainWindow::addVideoTrack);
    connect(addAudio, &QAction::triggered, this, &MainWindow::addAudioTrack);
    connect(rename, &QAction::triggered, this, &MainWindow::renameTrack);
    connect(remove, &QAction::triggered, this, &MainWindow::deleteTrack);
    connect(back, &QAction::triggered, this, &MainWindow::moveTrackBack);
    connect(forward, &QAction::triggered, this, &MainWindow::moveTrackForward);
    const QList<QAction *> trackActions = {rename, remove, back, forward};
    for (QAction *action : trackActions)
        action->setEnabled(false);
    // The list is captured by value because the local one ends with this function; the actions it
    // points to belong to the window. A null track id means no selection and disables all four.
    connect(timeline, &TimelineWidget::trackSelectionChanged, this, [trackActions](const QUuid &trackId) {
        for (QAction *action : trackActions)
            action->setEnabled(!trackId.isNull());
    });
    makeToolMenuButton(vvs::tr("レイヤー"), {addVideo, addAudio, nullptr, rename, remove, back, forward});
    timelineToolBar->addSeparator();

    connect(timelineToolBar->addAction(vvs::tr("✂ 分割")), &QAction::triggered, this,
            &MainWindow::splitSelectedClip);
    connect(timelineToolBar->addAction(vvs::tr("削除")), &QAction::triggered, timeline,
            &TimelineWidget::deleteSelection);

    QAction *slip = makeToolAction(vvs::tr("スリップ"), vvs::tr("配置と長さはそのままで、使用する元素材範囲を前後にずらす"));
    QAction *slide = makeToolAction(vvs::tr("スライド"), vvs::tr("両隣の編集点を連動させ、選択クリップを前後に移動"));
    QAction *roll = makeToolAction(vvs::tr("ロール"), vvs::tr("選択クリップと直後のクリップの境界を移動"));
    QAction *still = makeToolAction(vvs::tr("静止画"), vvs::tr("再生ヘッド位置へフリーズフレームを挿入"));
    QAction *ramp = makeToolAction(vvs::tr("速度ランプ"), vvs::tr("選択クリップを3分割し、速度変化を適用"));
    connect(slip, &QAction::triggered, this, &MainWindow::slipSelectedClip);
    connect(slide, &QAction::triggered, this, &MainWindow::slideSelectedClip);
    connect(roll, &QAction::triggered, this, &MainWindow::rollSelectedClip);
    connect(still, &QAction::triggered, this, &MainWindow::insertFreezeFrame);
    connect(ramp, &QAction::triggered, this, &MainWindow::applySpeedRamp);
    makeToolMenuButton(vvs::tr("整える"), {slip, slide, roll, nullptr, still, ramp});

    QAction *marker = makeToolAction(vvs::tr("マーカー"), vvs::tr("タイムライン全体のマーカーを追加"));
    QAction *clipMark = makeToolAction(vvs::tr("クリップ印"), vvs::tr("選択クリップの再生ヘッド位置へマーカーを追加"));
    QAction *markerList = makeToolAction(vvs::tr("マーカー一覧"), vvs::tr("すべてのマーカーを移動・名前変更・削除"));
    connect(marker, &QAction::triggered, this, &MainWindow::addTimelineMarker);
    connect(clipMark, &QAction::triggered, this, &MainWindow::addClipMarker);
    connect(markerList, &QAction::triggered, this, &MainWindow::showMarkerManager);
    makeToolMenuButton(vvs::tr("目印"), {marker, clipMark, nullptr, markerList});

    QAction *rangeStart = makeToolAction(vvs::tr("範囲開始"), {});
    QAction *rangeEnd = makeToolAction(vvs::tr("範囲終了"), {});
    QAction *rangeSelect = makeToolAction(vvs::tr("範囲内を選択"), {});
    QAction *rangeClear = makeToolAction(vvs::tr("範囲解除"), {});
    // The four range lambdas pass true themselves: triggered carries the action's checked state,
    // which is false for actions that are not checkable.
    connect(rangeStart, &QAction::triggered, this, [this] { setRangeStart(true); });
    connect(rangeEnd, &QAction::triggered, this, [this] { setRangeEnd(true); });
    connect(rangeSelect, &QAction::triggered, this, [this] { selectRange(true); });
    connect(rangeClear, &QAction::triggered, this, [this] { clearRange(true); });
    makeToolMenuButton(vvs::tr("範囲"), {rangeStart, rangeEnd, nullptr, rangeSelect, rangeClear});
    timelineToolBar->addSeparator();

    QAction *snap = makeToolAction(vvs::tr("スナップ"), {});
    snap->setCheckable(true);
    // Checked before the connection exists, so the timeline is not told: button and timeline have
    // to start in the same state. The same holds for the unchecked ripple button below.
    snap->setChecked(true);
    connect(snap, &QAction::toggled, timeline, &TimelineWidget::setSnappingEnabled);
    timelineToolBar->addAction(snap);
    QAction *ripple = makeToolAction(vvs::tr("リップル削除"), {});
    ripple->setCheckable(true);
    connect(ripple, &QAction::toggled, timeline, &TimelineWidget::setRippleDelete);
    timelineToolBar->addAction(ripple);
    timelineToolBar->addSeparator();

    timelineToolBar->addWidget(new QLabel(vvs::tr("表示倍率  ")));
    auto *zoom = new QSlider(Qt::Horizontal);
    zoom->setObjectName(QStringLiteral("timelineZoom"));
    zoom->setRange(0, 100);
    zoom->setFixedWidth(170);
    // The slider shows every zoom, however it was made, without zooming
    // again to its own rounded step.
    const auto showZoom = [zoom](double pixelsPerSecond) {
        const QSignalBlocker quiet(zoom);
        // Inverse of setTimelineZoom, so 8 and 150 must match there. At 100 pixels per second,
        // log(12.5) / log(150) is about 0.504, which shows as step 50; zooming back from step 50
        // would give about 98. The scale must be above zero for the logarithm, and results outside
        // 0 to 100 are clamped by the slider's range.
        zoom->setValue(int(std::lround(100.0 * std::log(pixelsPerSecond / 8.0) / std::log(150.0))));
    };
    showZoom(timeline->pixelsPerSecond());
    connect(timeline, &TimelineWidget::zoomChanged, zoom, showZoom);
    connect(zoom, &QSlider::valueChanged, this, &MainWindow::setTimelineZoom);
    timelineToolBar->addWidget(zoom);

    auto *dock = new QDockWidget(tr("Timeline"), this);
    // QMainWindow's saveState and restoreState recognise a dock by its object name, so renaming it
    // would lose a saved position.
    dock->setObjectName(QStringLiteral("timelineDock"));
    dock->setWidget(container);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    // Giving both bottom corners to the bottom area lets the timeline span the full window width,
    // even beside docks on the left or right.
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    setDockNestingEnabled(true);
    dock->setMinimumHeight(240);
    resizeDocks({dock}, {380}, Qt::Vertical);
}

// The scale is exponential, so each step multiplies it by the same factor, about 1.05: step 0
// gives 8 pixels per second, 50 about 98 and 100 gives 1200. Dividing by 100.0 keeps the fraction;
// whole-number division would give 0 for every step below 100.
void MainWindow::setTimelineZoom(int value)
{
    timeline->setPixelsPerSecond(8.0 * std::pow(150.0, value / 100.0));
}

} // namespace vvs
