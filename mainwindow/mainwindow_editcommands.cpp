// Clip edit commands: split, slip, slide, roll, freeze frame, speed ramp,
// detach sound, assets at the playhead, titles and subtitles. Each command
// opens its edit scope before it checks or asks anything, so a refusal or
// a cancelled dialog leaves no undo step.
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "app/theme.h"
#include "document/snapshotundo.h"
#include "mainwindow/clipeditrules.h"
#include "views/inspector/inspectorwidget.h"
#include "views/timeline/timelinewidget.h"

#include <QInputDialog>
#include <QListWidgetItem>
#include <QStatusBar>

#include <algorithm>
#include <utility>

namespace vvs {

namespace {

constexpr Tick TitleLength = 5 * TicksPerSecond;
constexpr Tick SubtitleLength = 3 * TicksPerSecond;

const Track *firstTrackOfKind(const Project &project, TrackKind kind)
{
    const auto found = std::find_if(project.tracks.cbegin(), project.tracks.cend(),
                                    [kind](const Track &track) { return track.kind == kind; });
    return found == project.tracks.cend() ? nullptr : &*found;
}

} // namespace

QUuid MainWindow::trackForNewClip(TrackKind kind, const QString &newTrackName)
{
    if (const Track *track = firstTrackOfKind(project, kind))
        return track->id;
    const QUuid id = project.addTrack(kind, newTrackName);
    const Track *added = project.track(id);
    return added ? added->id : QUuid();
}

void MainWindow::splitSelectedClip()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("クリップを分割"));
    // Every selected clip under the playhead; the others are left whole.
    QList<QUuid> clipIds = timeline->selectedClipIds();
    const QUuid current = timeline->currentClipId();
    if (!current.isNull() && !clipIds.contains(current))
        clipIds.append(current);
    const Tick at = timeline->playhead();
    int made = 0;
    for (const QUuid &clipId : std::as_const(clipIds))
        made += project.splitClip(clipId, at) ? 1 : 0;
    if (made == 0)
        statusBar()->showMessage(tr("Place the playhead inside a selected clip"), 2500);
}

void MainWindow::slipSelectedClip()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("スリップ編集"));
    const QUuid clipId = timeline->currentClipId();
    const SlipRoom room = slipRoom(project, clipId);
    if (!room.slippable) {
        statusBar()->showMessage(vvs::tr("スリップ編集する動画または音声クリップを選択してください"), 3500);
        return;
    }
    if (!room.hasRoom()) {
        statusBar()->showMessage(vvs::tr("元素材の前後にずらせる余白がありません"), 3500);
        return;
    }
    bool ok = false;
    const double initial = std::max(room.earliest, std::min(0.0, room.latest));
    const double seconds =
        QInputDialog::getDouble(this, vvs::tr("スリップ編集"), vvs::tr("元素材をずらす秒数（＋:後へ / −:前へ）:"),
                                initial, room.earliest, room.latest, 3, &ok, Qt::WindowFlags(), 1);
    if (!ok || isNoChange(seconds))
        return;
    if (project.slipClip(clipId, secondsToTicks(seconds)))
        statusBar()->showMessage(vvs::tr("元素材の使用範囲を%1秒ずらしました").arg(seconds, 0, 'f', 3), 3000);
    else
        statusBar()->showMessage(vvs::tr("指定した範囲へスリップできません"), 3000);
}

void MainWindow::rangeEdit(const RangeEditTexts &texts, bool (Project::*range)(const QUuid &, Tick *, Tick *),
                           bool (Project::*edit)(const QUuid &, Tick))
{
    ProjectEditScope scope(&project, undoStack, texts.undo);
    const QUuid clipId = timeline->currentClipId();
    Tick lowest = 0;
    Tick highest = 0;
    if (clipId.isNull() || !(project.*range)(clipId, &lowest, &highest)) {
        statusBar()->showMessage(texts.refusal, 4000);
        return;
    }
    bool ok = false;
    const double seconds =
        QInputDialog::getDouble(this, texts.title, texts.label, 0.0, double(lowest) / double(TicksPerSecond),
                                double(highest) / double(TicksPerSecond), 3, &ok, Qt::WindowFlags(), 1);
    if (!ok || isNoChange(seconds))
        return;
    if ((project.*edit)(clipId, secondsToTicks(seconds))) {
        timeline->selectClip(clipId);
        statusBar()->showMessage(texts.success.arg(seconds, 0, 'f', 3), 3500);
    } else {
        statusBar()->showMessage(texts.failure, 3000);
    }
}

void MainWindow::slideSelectedClip()
{
    rangeEdit({vvs::tr("スライド編集"), vvs::tr("前後に切れ目なく接するクリップを選択してください"),
               vvs::tr("スライド編集"), vvs::tr("選択クリップの移動量（＋:右へ / −:左へ）:"),
               vvs::tr("左右のクリップを連動調整し、%1秒スライドしました"), vvs::tr("指定した位置へスライドできません")},
              &Project::slideEditRange, &Project::slideEdit);
}

void MainWindow::rollSelectedClip()
{
    rangeEdit({vvs::tr("ロール編集"), vvs::tr("ロール編集できる直後のクリップがありません"), vvs::tr("ロール編集"),
               vvs::tr("編集点の移動量（＋:右へ / −:左へ）:"), vvs::tr("クリップ間の編集点を%1秒移動しました"),
               vvs::tr("指定した位置へ編集点を移動できません")},
              &Project::rollEditRange, &Project::rollEdit);
}

void MainWindow::insertFreezeFrame()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("フリーズフレームを挿入"));
    const QUuid clipId = timeline->currentClipId();
    if (clipId.isNull()) {
        statusBar()->showMessage(vvs::tr("先に動画クリップを選択してください"), 3000);
        return;
    }
    bool ok = false;
    const double seconds = QInputDialog::getDouble(this, vvs::tr("フリーズフレーム"), vvs::tr("静止時間（秒）:"), 3.0,
                                                   0.1, 60.0, 2, &ok, Qt::WindowFlags(), 1);
    if (!ok)
        return;
    const QUuid still = project.insertFreezeFrame(clipId, timeline->playhead(), secondsToTicks(seconds));
    if (still.isNull()) {
        statusBar()->showMessage(freezeFrameRefusal(project, clipId), 4000);
        return;
    }
    timeline->selectClip(still);
    statusBar()->showMessage(vvs::tr("%1秒のフリーズフレームを挿入しました").arg(seconds, 0, 'f', 2), 3500);
}

void MainWindow::applySpeedRamp()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("速度ランプを適用"));
    const QUuid clipId = timeline->currentClipId();
    if (clipId.isNull()) {
        statusBar()->showMessage(vvs::tr("先に動画または音声クリップを選択してください"), 3000);
        return;
    }
    QStringList items;
    for (const SpeedRampChoice &choice : speedRampChoices())
        items << vvs::tr(choice.text);
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, vvs::tr("3段階速度ランプ"), vvs::tr("速度変化の種類:"), items, 0, false, &ok);
    if (!ok)
        return;
    const qsizetype index = items.indexOf(chosen);
    if (index >= 0
        && project.applySpeedRamp(clipId, QString::fromLatin1(speedRampChoices().at(index).rampId))) {
        timeline->selectClip(clipId);
        statusBar()->showMessage(vvs::tr("「%1」を適用し、3つの速度区間を作成しました").arg(chosen), 4000);
        return;
    }
    statusBar()->showMessage(speedRampRefusal(project, clipId), 4500);
}

void MainWindow::detachSelectedAudio()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("音声を切り離す"));
    const QUuid soundId = project.detachAudio(timeline->currentClipId());
    if (soundId.isNull()) {
        scope.dismiss();
        statusBar()->showMessage(vvs::tr("音声を持つ動画クリップを選択してください"), 3500);
        return;
    }
    timeline->selectClip(soundId);
    statusBar()->showMessage(vvs::tr("音声を別レイヤーへ切り離しました"), 3000);
}

void MainWindow::addAssetToTimeline(const QUuid &assetId)
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("タイムラインに追加"));
    const MediaAsset *asset = project.asset(assetId);
    if (!asset)
        return;
    const TrackKind kind = asset->kind == MediaKind::Audio ? TrackKind::Audio : TrackKind::Video;
    const QUuid trackId = trackForNewClip(kind, QString());
    project.addClip(trackId, assetId, timeline->playhead());
}

QUuid MainWindow::addTextClipAtPlayhead(const TextClipRequest &request)
{
    ProjectEditScope scope(&project, undoStack, request.undo);
    bool ok = false;
    const QString text =
        request.multiLine
            ? QInputDialog::getMultiLineText(this, request.title, request.label, request.initial, &ok)
            : QInputDialog::getText(this, request.title, request.label, QLineEdit::Normal, request.initial, &ok);
    if (!ok || text.isEmpty())
        return {};
    const QUuid trackId = trackForNewClip(request.kind, request.newTrackName);
    const Tick length = request.kind == TrackKind::Title ? TitleLength : SubtitleLength;
    const QUuid clipId = project.addTextClip(trackId, timeline->playhead(), length, text);
    if (!clipId.isNull() && request.style)
        request.style(clipId);
    return clipId;
}

void MainWindow::insertTitle()
{
    addTextClipAtPlayhead({vvs::tr("タイトルを追加"), tr("New title"), tr("Text:"), QString(), false,
                           TrackKind::Title, tr("Titles"), {}});
}

void MainWindow::insertSubtitle()
{
    addTextClipAtPlayhead({vvs::tr("字幕を追加"), tr("New subtitle"), tr("Text:"), QString(), true,
                           TrackKind::Subtitle, tr("Subtitles"), {}});
}

void MainWindow::addManualSubtitle()
{
    addTextClipAtPlayhead({vvs::tr("字幕を追加"), vvs::tr("字幕を追加"), vvs::tr("テキスト:"), QString(), true,
                           TrackKind::Subtitle, vvs::tr("字幕"), {}});
}

void MainWindow::addTitleFromRoom(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString itemText = item->text();
    const auto style = [this, itemText](const QUuid &clipId) {
        Clip *clip = project.findClip(clipId);
        if (!clip)
            return;
        if (itemText.contains(vvs::tr("下部")))
            clip->transform.y.value = project.height * 0.3;
        if (itemText.contains(vvs::tr("強調"))) {
            clip->fontSize = 72.0;
            clip->textColor = Theme::instance().tokens().accent;
        }
        project.markModified();
        emit project.structureChanged();
    };
    addTextClipAtPlayhead({vvs::tr("タイトルを追加"), vvs::tr("タイトルを追加"), vvs::tr("テキスト:"), itemText, false,
                           TrackKind::Title, vvs::tr("タイトル"), style});
}

void MainWindow::editClipText(const QUuid &clipId)
{
    const Track *track = nullptr;
    const Clip *clip = std::as_const(project).findClip(clipId, &track);
    if (!clip || !track || (track->kind != TrackKind::Title && track->kind != TrackKind::Subtitle))
        return;
    const QString current = clip->text;
    const QString label = vvs::tr("テキスト:");
    bool ok = false;
    const QString text =
        track->kind == TrackKind::Subtitle
            ? QInputDialog::getMultiLineText(this, vvs::tr("字幕を直す"), label, current, &ok)
            : QInputDialog::getText(this, vvs::tr("タイトルを直す"), label, QLineEdit::Normal, current, &ok);
    if (!ok || text.isEmpty() || text == current)
        return;
    ProjectEditScope scope(&project, undoStack, vvs::tr("文字を直す"));
    if (Clip *target = project.findClip(clipId)) {
        target->text = text;
        project.markModified();
        emit project.structureChanged();
    }
    inspector->setClip(clipId);
}

} // namespace vvs
