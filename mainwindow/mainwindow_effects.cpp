// Picture processing on the current clip: effect presets, looks, LUT files,
// the shake and colour analyses, and mask points drawn on the preview.
#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "app/dialoghelpers.h"
#include "app/text/translation.h"
#include "document/looks.h"
#include "document/maskpolygon.h"
#include "document/snapshotundo.h"
#include "mainwindow/effectpresets.h"
#include "media/render/cubelut.h"
#include "media/services/autocolorservice.h"
#include "media/services/stabilizationservice.h"
#include "views/inspector/inspectorwidget.h"
#include "views/preview/previewsurface.h"
#include "views/timeline/timelinewidget.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>

namespace vvs {

namespace {

constexpr int PropertiesTab = 1;
const QString DrawnMask = QStringLiteral("path");

} // namespace

void MainWindow::showAppliedClip(const QUuid &clipId)
{
    inspector->setClip(clipId);
    sideTabs->setCurrentIndex(PropertiesTab);
}

Clip *MainWindow::currentClipOrSay()
{
    Clip *clip = project.findClip(timeline->currentClipId());
    if (!clip)
        statusBar()->showMessage(vvs::tr("タイムラインでクリップを選択してください"), 3000);
    return clip;
}

void MainWindow::appendEffect(Clip &clip, Effect effect)
{
    clip.effects.append(std::move(effect));
    project.markModified();
    emit project.structureChanged();
}

void MainWindow::applyEffect(const QString &type, const QString &name, const QMap<QString, double> &parameters)
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("エフェクトを適用"));
    Clip *clip = currentClipOrSay();
    if (!clip)
        return;
    const QUuid clipId = clip->id;
    Effect effect;
    effect.type = type;
    effect.name = name;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        effect.parameters.insert(it.key(), AnimatedValue(it.value()));
    appendEffect(*clip, std::move(effect));
    showAppliedClip(clipId);
    statusBar()->showMessage(vvs::tr("「%1」を適用しました").arg(name), 2500);
}

void MainWindow::runEffectPreset(const EffectPreset &preset, const QString &name)
{
    if (preset.isLut())
        applyLutFile();
    else
        applyEffect(preset.type, name, preset.parameters);
}

void MainWindow::applyEffectPreset(const QString &type, const QString &name)
{
    for (const EffectPreset &preset : effectPresets()) {
        if (preset.type == type) {
            runEffectPreset(preset, name);
            return;
        }
    }
}

void MainWindow::applyEffectsRoomItem(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text();
    const QString lookPrefix = vvs::tr("ルック: ");
    if (text.startsWith(lookPrefix)) {
        applyLook(text.mid(lookPrefix.size()));
        return;
    }
    for (const EffectPreset &preset : effectPresets()) {
        if (text == vvs::tr(preset.tileText)) {
            runEffectPreset(preset, text);
            return;
        }
    }
}

void MainWindow::applyLook(const QString &label)
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("ルックを適用"));
    const Clip *clip = currentClipOrSay();
    if (!clip)
        return;
    const QUuid clipId = clip->id;
    for (const LookPreset &look : lookPresets()) {
        if (look.label != label)
            continue;
        if (!project.applyLook(clipId, look.id))
            return;
        showAppliedClip(clipId);
        if (look.id == QLatin1String("none"))
            statusBar()->showMessage(vvs::tr("ルックを外しました"), 2500);
        else
            statusBar()->showMessage(vvs::tr("ルック「%1」を適用しました").arg(look.label), 2500);
        return;
    }
}

void MainWindow::applyLutFile()
{
    ProjectEditScope scope(&project, undoStack, vvs::tr("LUTを適用"));
    if (!currentClipOrSay())
        return;
    const QUuid clipId = timeline->currentClipId();
    const QString path = QFileDialog::getOpenFileName(this, vvs::tr("LUTファイルを選択"), dialogStartFolder(QString()),
                                                      vvs::tr("3D LUT (*.cube);;すべてのファイル (*.*)"));
    if (path.isEmpty())
        return;
    if (!isUsableCubeLut(path)) {
        QMessageBox::warning(this, vvs::tr("LUTの読み込み"),
                             vvs::tr("有効な3D LUTではありません。LUT_3D_SIZEとRGBデータを確認してください。"),
                             QMessageBox::Ok);
        return;
    }
    // The dialogs ran an event loop: look the clip up again.
    Clip *clip = project.findClip(clipId);
    if (!clip)
        return;
    const QFileInfo file(path);
    Effect effect;
    effect.type = QStringLiteral("color.lut");
    effect.name = QStringLiteral("LUT: %1").arg(file.completeBaseName());
    effect.resourcePath = file.absoluteFilePath();
    appendEffect(*clip, std::move(effect));
    showAppliedClip(clipId);
    statusBar()->showMessage(vvs::tr("LUT「%1」を適用しました").arg(file.fileName()), 3000);
}

void MainWindow::requestStabilization(const QUuid &clipId)
{
    QString error;
    if (!stabilizationService->analyze(clipId, &error))
        statusBar()->showMessage(error, 4000);
}

void MainWindow::requestAutoColor(const QUuid &clipId)
{
    QString error;
    if (!autoColorService->analyze(clipId, &error))
        statusBar()->showMessage(error, 4000);
}

void MainWindow::applyAutoColor(const QUuid &clipId, const ColorMeasurement &measurement)
{
    busyBar->finish();
    ProjectEditScope scope(&project, undoStack, vvs::tr("自動で色を補正"));
    if (project.applyAutoColor(clipId, measurement)) {
        showAppliedClip(clipId);
        statusBar()->showMessage(measurement.summary(), 8000);
    } else {
        statusBar()->showMessage(vvs::tr("%1。直すところはありませんでした").arg(measurement.summary()), 6000);
    }
}

void MainWindow::onMaskDrawingChanged(bool on)
{
    previewSurface->setEditing(on);
    showMaskPoints();
    if (on)
        statusBar()->showMessage(vvs::tr("プレビューをクリックで点を追加、ドラッグで移動、右クリックで削除します"),
                                 8000);
    else
        statusBar()->showMessage(vvs::tr("マスクの編集を終えました"), 2500);
}

void MainWindow::editMaskPoints(const QString &undoText, int mergeId,
                                const std::function<bool(QList<QPointF> &)> &change)
{
    {
        ProjectEditScope scope(&project, undoStack, undoText, mergeId);
        Clip *clip = project.findClip(timeline->currentClipId());
        if (clip && change(clip->maskPath)) {
            project.markModified();
            emit project.structureChanged();
        }
    }
    showMaskPoints();
}

void MainWindow::onMaskPointAdded(QPointF whereInFrame)
{
    {
        ProjectEditScope scope(&project, undoStack, vvs::tr("マスクに点を足す"));
        if (Clip *clip = project.findClip(timeline->currentClipId())) {
            clip->maskType = DrawnMask;
            clip->maskPath.append(whereInFrame);
            project.markModified();
            emit project.structureChanged();
        }
    }
    showMaskPoints();
}

void MainWindow::onMaskPointMoved(int index, QPointF whereInFrame)
{
    editMaskPoints(vvs::tr("マスクの点を動かす"), 1, [index, whereInFrame](QList<QPointF> &points) {
        if (index < 0 || index >= points.size())
            return false;
        points[index] = whereInFrame;
        return true;
    });
}

void MainWindow::removeMaskPoint(int index)
{
    editMaskPoints(vvs::tr("マスクの点を消す"), -1, [index](QList<QPointF> &points) {
        if (index < 0 || index >= points.size())
            return false;
        points.removeAt(index);
        return true;
    });
}

void MainWindow::onMaskCleared(const QUuid &clipId)
{
    {
        ProjectEditScope scope(&project, undoStack, vvs::tr("マスクを消す"));
        if (Clip *clip = project.findClip(clipId)) {
            clip->maskPath.clear();
            project.markModified();
            emit project.structureChanged();
        }
    }
    showMaskPoints();
}

void MainWindow::showMaskPoints()
{
    const Clip *clip = std::as_const(project).findClip(timeline->currentClipId());
    if (clip && clip->maskType == DrawnMask)
        previewSurface->setOverlay(maskPolygon(*clip), clip->maskPath);
    else
        previewSurface->setOverlay({}, {});
}

} // namespace vvs
