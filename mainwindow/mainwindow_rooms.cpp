/*
 * Builds the room pages that offer presets, and applies what the user double-clicks there to the
 * project. buildRooms fills roomStack and connects each list to its apply function. Those
 * functions turn the item's visible text back into an id, so the text is the key between page and
 * project. They work on the timeline's current clip, except for templates, which change the canvas
 * or the selected clips. Edits run inside a ProjectEditScope, and clip presets end by showing the
 * clip in the inspector.
 */
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "document/snapshotundo.h"
#include "document/transitionpresets.h"
#include "mainwindow/roompages.h"
#include "views/inspector/inspectorwidget.h"
#include "views/timeline/timelinewidget.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vvs {

namespace {

// Both lengths are in Tick. The first is a floor that lengthens shorter crossfades; the second
// only fills in a length that is zero or negative.
constexpr Tick kCrossfadeMinimum = 750000;
constexpr Tick kDefaultTransition = 500000;

} // namespace

// listKind carries a RoomListKind converted to int; addRoom makes that conversion.
RoomPage MainWindow::createRoomPage(const QString &title, const QString &searchPlaceholder, const QStringList &texts,
                                    int glyph, int listKind)
{
    return buildRoomPage(title, searchPlaceholder, texts, glyph, listKind);
}

// The order of the addRoom calls and of the subtitle page fixes each page's index in roomStack, so
// moving one shifts the pages after it. The glyph numbers do not follow that order: effects use 4
// yet come before transitions, which use 3.
void MainWindow::buildRooms()
{
    struct Room
    {
        QString title;
        QString searchPlaceholder;
        QStringList texts;
        int glyph;
        RoomListKind kind;
        QString toolTip;
        // A null pointer here leaves the list without a double-click connection.
        void (MainWindow::*apply)(QListWidgetItem *);
    };
    const Room audio{vvs::tr("音声"), vvs::tr("音声を検索"), audioRoomTexts(), 1, RoomListKind::AudioPreset,
                     vvs::tr("ダブルクリック、または音声付きクリップへドラッグして適用"), &MainWindow::applyAudioPreset};
    const Room titles{vvs::tr("タイトル"), vvs::tr("タイトルを検索"), titleRoomTexts(), 2, RoomListKind::Plain,
                      QString(), &MainWindow::addTitleFromRoom};
    const Room effects{vvs::tr("エフェクト"), vvs::tr("エフェクトを検索"), effectsRoomTexts(), 4, RoomListKind::Plain,
                       QString(), &MainWindow::applyEffectsRoomItem};
    const Room transitions{vvs::tr("トランジション"), vvs::tr("トランジションを検索"), transitionRoomTexts(), 3,
                           RoomListKind::Transition, vvs::tr("ダブルクリック、またはタイムラインのクリップへドラッグして適用"),
                           &MainWindow::applyTransition};
    const Room overlays{vvs::tr("オーバーレイ"), vvs::tr("オーバーレイを検索"), overlayRoomTexts(), 5, RoomListKind::Overlay,
                        vvs::tr("配置またはマスクをダブルクリック／ドラッグで適用"), &MainWindow::applyOverlayPreset};
    const Room templates{vvs::tr("テンプレート"), vvs::tr("テンプレートを検索"), templateRoomTexts(), 7, RoomListKind::Plain,
                         vvs::tr("テンプレートをダブルクリックして適用"), &MainWindow::applyTemplate};

    // Returns the page's list so that the caller can keep it; only the title and effect lists are
    // kept as members.
    const auto addRoom = [this](const Room &room) {
        const RoomPage page =
            createRoomPage(room.title, room.searchPlaceholder, room.texts, room.glyph, int(room.kind));
        roomStack->addWidget(page.page);
        if (!room.toolTip.isEmpty())
            page.list->setToolTip(room.toolTip);
        if (room.apply)
            connect(page.list, &QListWidget::itemDoubleClicked, this, room.apply);
        return page.list;
    };
    addRoom(audio);
    roomTitleList = addRoom(titles);
    roomEffectsList = addRoom(effects);

    // Built by hand because this page holds buttons rather than a list. It is created without a
    // parent, and roomStack takes ownership when the page is added.
    auto *subtitles = new QWidget;
    auto *layout = new QVBoxLayout(subtitles);
    auto *heading = new QLabel(vvs::tr("字幕"), subtitles);
    heading->setObjectName(QStringLiteral("roomHeading"));
    layout->addWidget(heading);
    roomManualSubtitleButton = new QPushButton(vvs::tr("手動字幕を追加"), subtitles);
    layout->addWidget(roomManualSubtitleButton);
    auto *importButton = new QPushButton(vvs::tr("SRT字幕を読み込む"), subtitles);
    layout->addWidget(importButton);
    layout->addStretch();
    roomStack->addWidget(subtitles);
    connect(roomManualSubtitleButton, &QPushButton::clicked, this, &MainWindow::addManualSubtitle);
    connect(importButton, &QPushButton::clicked, this, &MainWindow::importSubtitlesFromRoom);

    addRoom(transitions);
    addRoom(overlays);
    addRoom(templates);
}

// The tab index is fixed, so reordering sideTabs changes which page this brings to the front.
void MainWindow::showClipProperties(const QUuid &clipId)
{
    inspector->setClip(clipId);
    sideTabs->setCurrentIndex(1);
}

void MainWindow::applyAudioPreset(QListWidgetItem *item)
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("音声プリセットを適用"));
    const QUuid clipId = timeline->currentClipId();
    // The project decides whether the clip can take the preset; a false result covers having no
    // current clip as well, and the one message serves both.
    if (!project.applyAudioPreset(clipId, audioPresetIdForText(item->text()))) {
        statusBar()->showMessage(vvs::tr("先に音声付きクリップを選択してください"), 3500);
        return;
    }
    showClipProperties(clipId);
    statusBar()->showMessage(vvs::tr("音声プリセット「%1」を適用しました").arg(item->text()), 3000);
}

// Sets one of three things: a crossfade with the clip before, a closing transition at the clip's
// end, or an opening one at its start. The clip pointer is looked up again after each project call
// that may rearrange the clips, because an older pointer might no longer be valid.
void MainWindow::applyTransition(QListWidgetItem *item)
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("トランジションを適用"));
    const QUuid clipId = timeline->currentClipId();
    Clip *clip = project.findClip(clipId);
    if (!clip) {
        statusBar()->showMessage(vvs::tr("先にタイムラインのクリップを選択してください"), 3500);
        return;
    }
    const QString text = item->text();
    if (text == vvs::tr("クロスフェード")) {
        // Keeps a longer existing length but raises a short one: 500000 becomes 750000, while
        // 1200000 stays. A refusal returns before the project is marked modified or any signal is
        // sent.
        if (!project.applyCrossfade(clipId, std::max(clip->transitionInDuration, kCrossfadeMinimum))) {
            statusBar()->showMessage(vvs::tr("直前に接するクリップが必要です"), 3500);
            return;
        }
        clip = project.findClip(clipId);
    } else {
        // A crossfade also involves the neighbouring clip, so it is undone through the project
        // before another transition is set, rather than by overwriting the id.
        if (clip->transitionIn == QStringLiteral("crossfade"))
            project.removeCrossfade(clipId);
        clip = project.findClip(clipId);
        if (!clip)
            return;
        const QString id = transitionIdForLabel(text);
        bool closing = false;
        // An id found in no preset leaves closing false and is then stored as an opening
        // transition.
        for (const TransitionPreset &preset : transitionPresets()) {
            if (preset.id == id)
                closing = preset.closingOnly;
        }
        if (closing) {
            // The closing transition has its own id and length, so the clip's opening transition
            // id is kept beside it.
            clip->transitionOut = id;
            if (clip->transitionOutDuration <= 0)
                clip->transitionOutDuration = kDefaultTransition;
        } else {
            clip->transitionIn = id;
        }
    }
    if (clip && clip->transitionInDuration <= 0)
        clip->transitionInDuration = kDefaultTransition;
    // The fields above are written straight into the clip, so the project cannot notice the change
    // by itself. Marking it modified and emitting structureChanged lets the listeners catch up
    // before the inspector is given the clip.
    project.markModified();
    emit project.structureChanged();
    showClipProperties(clipId);
    statusBar()->showMessage(vvs::tr("トランジション「%1」を適用しました").arg(text), 3000);
}

void MainWindow::applyOverlayPreset(QListWidgetItem *item)
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("レイアウトを適用"));
    const QUuid clipId = timeline->currentClipId();
    const QString text = item->text();
    // Mask tiles and placement tiles share one list, so the text decides which project call is
    // made; both report refusal by returning false.
    const bool applied = isMaskTileText(text) ? project.applyMaskShape(clipId, maskShapeIdForText(text))
                                              : project.applyLayoutPreset(clipId, placementIdForText(text));
    if (!applied) {
        statusBar()->showMessage(vvs::tr("先に動画または画像クリップを選択してください"), 3500);
        return;
    }
    showClipProperties(clipId);
    statusBar()->showMessage(vvs::tr("「%1」を適用しました").arg(text), 3000);
}

void MainWindow::applyTemplate(QListWidgetItem *item)
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("テンプレートを適用"));
    const QString text = item->text();
    const QString format = canvasFormatIdForText(text);
    // A text that names a canvas format changes the whole project and needs no clip; an empty id
    // means the tile is a split layout, handled below.
    if (!format.isEmpty()) {
        project.applyFormatPreset(format);
        // Width, height and frame rate are read after the preset is applied, so the message shows
        // the new values.
        statusBar()->showMessage(vvs::tr("%1を適用しました（%2×%3 / %4 fps）")
                                     .arg(text)
                                     .arg(project.width)
                                     .arg(project.height)
                                     .arg(project.frameRate, 0, 'g', -1),
                                 4000);
        return;
    }
    const int required = splitLayoutCount(text);
    const QList<QUuid> selected = timeline->selectedClipIds();
    QList<QUuid> candidates;
    // Walks the project's tracks rather than the selection list, so candidates come in track order
    // and then clip order, whatever order the user clicked them in. That order decides which clip
    // gets which part of the split.
    for (const Track &track : project.tracks) {
        for (const Clip &clip : track.clips) {
            const MediaAsset *asset = project.asset(clip.assetId);
            // Selected clips without an asset, or whose asset is neither video nor image, are
            // passed over without a message. Two videos and one sound clip therefore satisfy a
            // two-way split.
            if (selected.contains(clip.id) && asset
                && (asset->kind == MediaKind::Video || asset->kind == MediaKind::Image))
                candidates << clip.id;
        }
    }
    // The count must match exactly, so too many clips are refused just like too few, before any
    // clip is changed.
    if (candidates.size() != required) {
        statusBar()->showMessage(vvs::tr("動画または画像クリップを%1本選択してください").arg(required), 4000);
        return;
    }
    const QStringList layouts = splitLayoutIds(required);
    // Pairs by position: for a two-way split the first candidate gets layouts.at(0) and the second
    // layouts.at(1). splitLayoutIds must return at least as many ids as required, because at()
    // does not allow an index past the end.
    for (int i = 0; i < required; ++i)
        project.applyLayoutPreset(candidates.at(i), layouts.at(i));
    statusBar()->showMessage(vvs::tr("%1を選択クリップへ適用しました").arg(text), 4000);
}

} // namespace vvs
