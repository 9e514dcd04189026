/*
 * Fills a form from the project, runs it modally and, once accepted, copies every control back
 * into the project inside one edit scope. The dialog is a local object, so its controls can still
 * be read after exec returns. The order of the write-back matters: scale factors come from the old
 * canvas size, then the new values are stored, then the clips are moved, and the project announces
 * the change last.
 */
#include "mainwindow/projectsettingsdialog.h"

#include "app/dialoghelpers.h"
#include "app/text/translation.h"
#include "document/canvasformats.h"
#include "document/project.h"
#include "document/snapshotundo.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace vvs {

namespace {

// Range and decimals have to be set before the value, because setValue clamps and rounds to
// whatever is in force. With the default maximum of 99.99, a frame rate of 120 set first would end
// up as 99.99. The box has no parent until a form row takes it.
QDoubleSpinBox *decimalBox(double low, double high, int decimals, double step, const QString &suffix,
                           double value)
{
    auto *box = new QDoubleSpinBox;
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

// Selects the item holding value; the first item when none does.
void selectItemData(QComboBox *combo, const QVariant &value)
{
    // findData returns -1 when nothing matches, and max turns that into index 0. A project at
    // 22050 Hz thus shows 44100 Hz, and accepting the dialog writes 44100.
    combo->setCurrentIndex(std::max(0, combo->findData(value)));
}

} // namespace

bool projectSettingsDialog(QWidget *parent, Project *project, QUndoStack *undo)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(vvs::tr("プロジェクト設定"));
    auto *form = new QFormLayout(&dialog);

    auto *width = new QSpinBox;
    width->setRange(16, 7680);
    // The step affects only the arrows and the wheel; an odd size can still be typed.
    width->setSingleStep(2);
    width->setValue(project->width);
    auto *height = new QSpinBox;
    height->setRange(16, 4320);
    height->setSingleStep(2);
    height->setValue(project->height);
    // Three decimals are enough to show rates such as 23.976; finer digits are rounded away on
    // loading, and the rounded value is what gets written on OK.
    auto *frameRate = decimalBox(1, 240, 3, 1, QStringLiteral(" fps"), project->frameRate);
    auto *sampleRate = new QComboBox;
    for (int rate : {44100, 48000, 96000})
        sampleRate->addItem(QStringLiteral("%1 Hz").arg(rate), rate);
    selectItemData(sampleRate, project->audioSampleRate);

    auto *watermarkRow = new QWidget;
    auto *watermarkLayout = new QHBoxLayout(watermarkRow);
    watermarkLayout->setContentsMargins(0, 0, 0, 0);
    auto *watermarkPath = new QLineEdit(project->watermarkPath);
    watermarkPath->setPlaceholderText(vvs::tr("画像を選ぶと全体に重ねます"));
    auto *choose = new QPushButton(vvs::tr("選ぶ…"));
    auto *remove = new QPushButton(vvs::tr("外す"));
    watermarkLayout->addWidget(watermarkPath, 1);
    watermarkLayout->addWidget(choose);
    watermarkLayout->addWidget(remove);
    QObject::connect(choose, &QPushButton::clicked, &dialog, [&dialog, watermarkPath] {
        const QString chosen = QFileDialog::getOpenFileName(&dialog, vvs::tr("ウォーターマークの画像"),
                                                            dialogStartFile(watermarkPath->text()),
                                                            vvs::tr("画像 (*.png *.jpg *.jpeg *.webp *.bmp)"));
        // An empty result means the file picker was cancelled, and the current path is kept.
        // Clearing the path is left to the other button.
        if (!chosen.isEmpty())
            watermarkPath->setText(chosen);
    });
    QObject::connect(remove, &QPushButton::clicked, watermarkPath, &QLineEdit::clear);

    auto *corner = new QComboBox;
    const std::pair<const char *, const char *> corners[] = {
        {"右下", "bottom-right"}, {"左下", "bottom-left"}, {"右上", "top-right"}, {"左上", "top-left"}};
    // The translated text is only for display. The fixed id is stored as item data, so the value
    // saved in the project does not depend on the interface language.
    for (const auto &[text, value] : corners)
        corner->addItem(vvs::tr(text), QString::fromLatin1(value));
    selectItemData(corner, project->watermarkCorner);
    // A fraction of the canvas width, as the suffix says: 0.25 is a quarter of it. The minimum of
    // 0.01 keeps the size above zero.
    auto *scale = decimalBox(0.01, 1, 2, 0.01, vvs::tr(" ×画面幅"), project->watermarkScale);
    auto *opacity = decimalBox(0, 1, 2, 0.05, QString(), project->watermarkOpacity);

    form->addRow(vvs::tr("幅"), width);
    form->addRow(vvs::tr("高さ"), height);
    form->addRow(vvs::tr("フレームレート"), frameRate);
    form->addRow(vvs::tr("音声サンプリング周波数"), sampleRate);
    form->addRow(vvs::tr("ウォーターマーク"), watermarkRow);
    form->addRow(vvs::tr("置く位置"), corner);
    form->addRow(vvs::tr("大きさ"), scale);
    form->addRow(vvs::tr("濃さ"), opacity);

    auto *note = new QLabel(vvs::tr(
        "解像度を変えると、クリップの位置は新しい画面比に合わせて調整されます。"
        "ウォーターマークは書き出した映像にだけ入り、編集中のプレビューには出ません。"));
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("sectionHint"));
    form->addRow(note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);

    // Leaving here, before the edit scope exists, is what makes Cancel free of any undo step.
    if (dialog.exec() != QDialog::Accepted)
        return false;

    // Opened before the first write, so that all the changes below fall within it.
    ProjectEditScope scope(project, undo, vvs::tr("プロジェクト設定を変更"), -1);
    // Must be computed before width and height are overwritten, or both factors would always be 1.
    // The cast avoids integer division, which would turn 1280 / 1920 into 0. Going from 1920x1080
    // to 1080x1920 gives sx 0.5625 and sy about 1.78, so the axes scale independently. A stored
    // size of zero or less gives 1 instead of a division by zero.
    const double sx = project->width > 0 ? double(width->value()) / project->width : 1.0;
    const double sy = project->height > 0 ? double(height->value()) / project->height : 1.0;
    project->width = width->value();
    project->height = height->value();
    project->frameRate = frameRate->value();
    project->audioSampleRate = sampleRate->currentData().toInt();
    // A path of blanks only becomes empty, the same as after the remove button.
    project->watermarkPath = watermarkPath->text().trimmed();
    project->watermarkCorner = corner->currentData().toString();
    project->watermarkScale = scale->value();
    project->watermarkOpacity = opacity->value();
    // Applied even when a factor is 1.
    for (Track &track : project->tracks) {
        for (Clip &clip : track.clips)
            scaleClipPosition(clip, sx, sy);
    }
    project->markModified();
    // Emitted after the clips are moved, so directly connected listeners see the new canvas and
    // the new positions together.
    emit project->structureChanged();
    return true;
}

} // namespace vvs
