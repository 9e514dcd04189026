/*
 * Collects the settings of a screen recording in a form and converts them to
 * ScreenRecordingOptions on request. The constructor sets the defaults and ties the region boxes
 * to the whole-screen check box; options then reads the controls as they stand. The output path is
 * not part of the form, so the caller passes it in when it asks for the options.
 */
#include "mainwindow/screenrecordingdialog.h"

#include "app/text/translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace vvs {

namespace {

// The range must come before the value: a new QSpinBox stops at 99, so 1280 set first would be cut
// to 99.
QSpinBox *regionSpin(int value, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(0, 16384);
    spin->setValue(value);
    return spin;
}

} // namespace

ScreenRecordingDialog::ScreenRecordingDialog(const QStringList &audioDevices, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("画面の録画"));
    setMinimumWidth(430);
    auto *form = new QFormLayout(this);

    frameRate = new QSpinBox(this);
    frameRate->setRange(1, 60);
    frameRate->setValue(30);
    frameRate->setSuffix(QStringLiteral(" fps"));
    form->addRow(tr("フレームレート"), frameRate);

    drawMouse = new QCheckBox(tr("マウスカーソルを含める"), this);
    drawMouse->setChecked(true);
    form->addRow(drawMouse);
    wholeScreen = new QCheckBox(tr("画面全体を録る"), this);
    wholeScreen->setChecked(true);
    form->addRow(wholeScreen);

    regionX = regionSpin(0, this);
    regionY = regionSpin(0, this);
    regionWidth = regionSpin(1280, this);
    regionHeight = regionSpin(720, this);
    form->addRow(tr("左からの位置"), regionX);
    form->addRow(tr("上からの位置"), regionY);
    form->addRow(tr("幅"), regionWidth);
    form->addRow(tr("高さ"), regionHeight);

    audio = new QComboBox(this);
    // This entry has a null string as its data, while the device entries below carry their name as
    // both text and data. That lets options read the source the same way for every choice.
    audio->addItem(tr("録音しない"), QString());
    for (const QString &device : audioDevices)
        audio->addItem(device, device);
    form->addRow(tr("音声"), audio);
    // A count of 1 means only the "no recording" entry is there, so audioDevices was empty. The
    // note explains why no source can be picked.
    if (audio->count() == 1) {
        auto *note = new QLabel(
            tr("マイクが見つからないため、音声なしで録画します。あとから「ナレーション録音」で足せます。"), this);
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("sectionHint"));
        form->addRow(note);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("保存先を選ぶ"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("キャンセル"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(wholeScreen, &QCheckBox::toggled, this, &ScreenRecordingDialog::updateRegionControls);
    // The box was ticked before the connection was made, so no toggled signal reached the slot.
    // Without this call the region boxes would start out enabled.
    updateRegionControls();
}

// Disabling keeps the numbers, so a region typed earlier is still there when whole-screen is
// switched off again.
void ScreenRecordingDialog::updateRegionControls()
{
    const bool region = !wholeScreen->isChecked();
    for (QSpinBox *spin : {regionX, regionY, regionWidth, regionHeight})
        spin->setEnabled(region);
}

ScreenRecordingOptions ScreenRecordingDialog::options(const QString &outputPath) const
{
    ScreenRecordingOptions options;
    options.frameRate = frameRate->value();
    options.drawMouse = drawMouse->isChecked();
    // The check box decides, not the numbers, because the disabled boxes still hold values such as
    // 1280 and 720. For the whole screen, region keeps its default. QRect takes a position and a
    // size here, so 100, 50, 1280, 720 covers columns 100 to 1379.
    if (!wholeScreen->isChecked())
        options.region = QRect(regionX->value(), regionY->value(), regionWidth->value(), regionHeight->value());
    options.audioDevice = audio->currentData().toString();
    options.outputPath = outputPath;
    return options;
}

} // namespace vvs
