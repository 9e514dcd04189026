/*
 * Runs the export questions in sequence: a settings dialog, a save dialog and, for numbered
 * images, a question about images already there. The controls are shared through one struct that
 * the signal handlers change: a new destination sets format and quality, a new format sets quality
 * and the encoder choices, and encoder test answers arriving later refresh the encoder items
 * alone. The last choices are kept in QSettings and put back in an order that respects these
 * reactions. Until the last step has passed, the result stays not accepted.
 */
#include "mainwindow/exportsettingsdialog.h"

#include "app/dialoghelpers.h"
#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/encodertest.h"
#include "media/export/exportformats.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>

#include <cmath>

namespace vvs {

namespace {

const char *const kLastGroup = "export/last";
const char *const kLastFolderKey = "export/lastFolder";

QStandardItem *standardItem(QComboBox *combo, int row)
{
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    return model ? model->item(row) : nullptr;
}

// Missing or out-of-range data falls back to row 0, so callers can index their list directly as
// long as it is not empty.
int selectedRow(const QComboBox *combo, int rowCount)
{
    const int row = combo->currentData().toInt();
    return (row >= 0 && row < rowCount) ? row : 0;
}

QString numberText(double value)
{
    return QString::number(value, 'g', 5);
}

// Creates the controls with the dialog as parent, so the pointers in c die with it. The combo
// items carry their meaning in the item data, which is what gets read and stored, not the visible
// text.
void buildRows(QDialog &dialog, QFormLayout *form, ExportDialogControls &c, const Project &project, bool hasRange,
               Tick rangeStart, Tick rangeEnd)
{
    if (hasRange) {
        c.rangeCheck = new QCheckBox(tr("選択した範囲だけを書き出す（%1秒〜%2秒）")
                                         .arg(QString::number(double(rangeStart) / 1000000.0, 'f', 2),
                                              QString::number(double(rangeEnd) / 1000000.0, 'f', 2)),
                                     &dialog);
        c.rangeCheck->setObjectName(QStringLiteral("exportRange"));
        c.rangeCheck->setChecked(true);
        form->addRow(c.rangeCheck);
    }

    c.destination = new QComboBox(&dialog);
    c.destination->setObjectName(QStringLiteral("exportDestination"));
    const QList<ExportPreset> &presets = exportPresets();
    // The data is the preset's index in exportPresets(), used later to look it up again.
    for (int i = 0; i < presets.size(); ++i)
        c.destination->addItem(presets.at(i).label, i);
    form->addRow(tr("書き出し先"), c.destination);

    c.description = new QLabel(&dialog);
    c.description->setObjectName(QStringLiteral("sectionHint"));
    c.description->setWordWrap(true);
    form->addRow(c.description);

    c.format = new QComboBox(&dialog);
    c.format->setObjectName(QStringLiteral("exportFormat"));
    const QList<VideoExportFormat> &formats = videoExportFormats();
    for (int i = 0; i < formats.size(); ++i)
        c.format->addItem(formats.at(i).label, i);
    form->addRow(tr("形式"), c.format);

    c.encoder = new QComboBox(&dialog);
    c.encoder->setObjectName(QStringLiteral("exportEncoder"));
    // These numbers are cast to EncoderVendor later and have to match that enum. The software item
    // must stay first: the availability code falls back to index 0 and tests from index 1 on.
    c.encoder->addItem(tr("ソフトウェア（CPU・高互換）"), 0);
    c.encoder->addItem(QStringLiteral("NVIDIA NVENC"), 1);
    c.encoder->addItem(QStringLiteral("Intel Quick Sync"), 2);
    c.encoder->addItem(QStringLiteral("AMD AMF"), 3);
    form->addRow(tr("エンコーダー"), c.encoder);

    c.frameRate = new QComboBox(&dialog);
    c.frameRate->setObjectName(QStringLiteral("exportFrameRate"));
    // 0.0 stands for no explicit rate; settingsFromControls then leaves the rate the preset gave,
    // or 0.
    c.frameRate->addItem(tr("プロジェクトのまま（%1 fps）").arg(numberText(project.frameRate)), 0.0);
    for (double rate : {23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0})
        c.frameRate->addItem(QStringLiteral("%1 fps").arg(numberText(rate)), rate);
    form->addRow(tr("フレームレート"), c.frameRate);

    c.rateMode = new QComboBox(&dialog);
    c.rateMode->setObjectName(QStringLiteral("exportRateMode"));
    c.rateMode->addItem(tr("画質で決める（おすすめ）"), 0);
    c.rateMode->addItem(tr("ビットレートで決める"), 1);
    form->addRow(tr("サイズの決め方"), c.rateMode);

    c.quality = new QSpinBox(&dialog);
    c.quality->setObjectName(QStringLiteral("exportQuality"));
    c.quality->setRange(0, 51);
    c.quality->setValue(20);
    c.quality->setSuffix(tr("（小さいほど高画質）"));
    c.quality->setToolTip(tr("目安: 18=高画質、20=標準、28=容量優先。AV1は28前後を推奨します。"));
    form->addRow(tr("画質"), c.quality);

    c.bitrate = new QDoubleSpinBox(&dialog);
    c.bitrate->setObjectName(QStringLiteral("exportBitrate"));
    c.bitrate->setRange(0.5, 400.0);
    c.bitrate->setDecimals(1);
    c.bitrate->setSingleStep(1.0);
    c.bitrate->setValue(12.0);
    c.bitrate->setSuffix(QStringLiteral(" Mbps"));
    c.bitrate->setToolTip(tr("目安: 1080p は 8〜12、4K は 35〜45、720p は 5 前後"));
    // Matches the rate mode's first item. The handler that swaps the two fields runs on a change
    // of mode, so the starting state has to be set here.
    c.bitrate->setEnabled(false);
    form->addRow(tr("ビットレート"), c.bitrate);

    c.audioRate = new QComboBox(&dialog);
    c.audioRate->setObjectName(QStringLiteral("exportAudioRate"));
    c.audioRate->addItem(tr("標準"), 0);
    for (int kbps : {128, 192, 256, 320})
        c.audioRate->addItem(QStringLiteral("%1 kbps").arg(kbps), kbps);
    form->addRow(tr("音声ビットレート"), c.audioRate);

    c.hardwareNote = new QLabel(tr("ハードウェア方式は、対応するGPUとドライバーが必要です。"), &dialog);
    c.hardwareNote->setObjectName(QStringLiteral("sectionHint"));
    c.hardwareNote->setProperty("hardwareNote", true);
    c.hardwareNote->setWordWrap(true);
    form->addRow(c.hardwareNote);

    // Taken before any item is marked as unusable, so that the texts can be rebuilt from these
    // instead of gathering one mark after another.
    for (int i = 0; i < c.encoder->count(); ++i)
        c.encoderBaseTexts << c.encoder->itemText(i);
}

// The order matters, since the handlers are already connected. Restoring the destination can set
// format and quality, and restoring the format resets the quality, so destination comes first,
// then format, and quality after both. The encoder follows the format because that decides whether
// the encoder box is enabled.
void restoreLastChoices(ExportDialogControls &c)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kLastGroup));
    restoreComboFromSettings(settings, c.destination, QStringLiteral("destination"));
    restoreComboFromSettings(settings, c.format, QStringLiteral("format"));
    if (c.encoder->isEnabled())
        restoreComboFromSettings(settings, c.encoder, QStringLiteral("encoder"));
    if (settings.contains(QStringLiteral("quality")))
        c.quality->setValue(settings.value(QStringLiteral("quality")).toInt());
    restoreComboFromSettings(settings, c.frameRate, QStringLiteral("frameRate"));
    restoreComboFromSettings(settings, c.rateMode, QStringLiteral("rateMode"));
    if (settings.contains(QStringLiteral("bitrateMbps")))
        c.bitrate->setValue(settings.value(QStringLiteral("bitrateMbps")).toDouble());
    restoreComboFromSettings(settings, c.audioRate, QStringLiteral("audioRate"));
    settings.endGroup();
}

// Stores the item data, the same values restoreLastChoices looks for. The range tick box is left
// out and starts ticked each time a range exists.
void storeLastChoices(const ExportDialogControls &c)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kLastGroup));
    settings.setValue(QStringLiteral("destination"), c.destination->currentData().toInt());
    settings.setValue(QStringLiteral("format"), c.format->currentData().toInt());
    settings.setValue(QStringLiteral("encoder"), c.encoder->currentData().toInt());
    settings.setValue(QStringLiteral("quality"), c.quality->value());
    settings.setValue(QStringLiteral("frameRate"), c.frameRate->currentData().toDouble());
    settings.setValue(QStringLiteral("rateMode"), c.rateMode->currentData().toInt());
    settings.setValue(QStringLiteral("bitrateMbps"), c.bitrate->value());
    settings.setValue(QStringLiteral("audioRate"), c.audioRate->currentData().toInt());
    settings.endGroup();
}

ExportSettings settingsFromControls(const ExportDialogControls &c)
{
    const int formatRow = selectedRow(c.format, int(videoExportFormats().size()));
    const VideoExportFormat &format = videoExportFormats().at(formatRow);
    const ExportPreset &preset = exportPresets().at(selectedRow(c.destination, int(exportPresets().size())));

    ExportSettings s;
    s.codec = format.codec;
    s.container = format.container;
    s.encoder = EncoderVendor(c.encoder->currentData().toInt());
    s.crf = c.quality->value();
    // -1 marks no range; exportSettingsDialog fills in both ends when the range box is ticked.
    s.rangeStart = -1;
    s.rangeEnd = -1;
    s.audioOnly = false;
    s.audioFormat = AudioExportKind::Aac;
    s.width = s.height = 0;
    s.fps = 0.0;
    s.videoBitrateKbps = s.audioBitrateKbps = 0;
    // The preset's size and rate count only while its own format is still selected. After a switch
    // to another format, width and height stay 0.
    if (preset.formatIndex == formatRow) {
        s.width = preset.width;
        s.height = preset.height;
        s.fps = preset.fps;
    }
    const double chosenRate = c.frameRate->currentData().toDouble();
    // A rate picked by hand wins over the preset's: preset 30 with 24 chosen gives 24.
    if (chosenRate > 0.0)
        s.fps = chosenRate;
    // GIF and PNG keep both bitrates at 0, whatever the controls show.
    const bool stillsOrGif = format.codec == VideoCodec::GIF || format.codec == VideoCodec::PNG;
    if (!stillsOrGif) {
        // In quality mode the video bitrate stays 0. In bitrate mode 12.5 Mbps becomes 12500 kbps,
        // rounded so that a product just under a whole number is not cut down.
        if (c.rateMode->currentData().toInt() == 1)
            s.videoBitrateKbps = int(std::lround(c.bitrate->value() * 1000.0));
        s.audioBitrateKbps = c.audioRate->currentData().toInt();
    }
    return s;
}

// A remembered folder that has since been removed gives way to the user's movies folder.
QString startFolder()
{
    const QString stored = QSettings().value(QLatin1String(kLastFolderKey)).toString();
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

// The numbered images already in the folder that a sequence named `base`
// would write over or sit beside.
int existingSequenceImages(const QString &folder, const QString &base)
{
    // The base name is a wildcard pattern here; escape its own wildcards.
    QString pattern = base;
    // The opening bracket has to go first, because the other two replacements insert brackets of
    // their own. "a*[1]" becomes "a*[[]1]" and then "a[*][[]1]".
    pattern.replace(QLatin1Char('['), QStringLiteral("[[]"));
    pattern.replace(QLatin1Char('*'), QStringLiteral("[*]"));
    pattern.replace(QLatin1Char('?'), QStringLiteral("[?]"));
    return int(QDir(folder).entryList({pattern + QStringLiteral("_*.png")}, QDir::Files).size());
}

// Cancel is both the default and the escape button, so pressing Enter or closing the box leaves
// the existing images alone.
bool confirmSequenceOverwrite(QWidget *parent, int existing)
{
    QMessageBox box(QMessageBox::Warning, tr("既存の連番画像があります"),
                    tr("既存の連番画像が見つかりました（%1枚）。\n\n同じ名前の画像は置き換えますが、新しい書き出しに含まれない"
                       "古い画像は削除しません。\n新しい画像だけを保存したい場合は、空のフォルダーを選択してください。")
                        .arg(existing),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Ok)->setText(tr("置き換えて続ける"));
    box.button(QMessageBox::Cancel)->setText(tr("キャンセル"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

} // namespace

void restoreComboFromSettings(QSettings &settings, QComboBox *combo, const QString &key)
{
    if (!combo || !settings.contains(key))
        return;
    const QVariant stored = settings.value(key);
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i);
        // Copied afresh for each item because convert() changes the variant in place, even when it
        // fails.
        QVariant value = stored;
        if (!value.convert(data.metaType()) || value != data)
            continue;
        // A match on a disabled item ends the search and leaves the current selection as it was.
        if (QStandardItem *item = standardItem(combo, i); item && !item->isEnabled())
            return;
        combo->setCurrentIndex(i);
        return;
    }
}

// Kept apart from showEncoderAnswers so that a test answer arriving late does not throw away a
// quality the user has typed.
void updateEncoderAvailability(ExportDialogControls &c)
{
    const VideoExportFormat &row = videoExportFormats().at(selectedRow(c.format, int(videoExportFormats().size())));
    c.quality->setValue(row.defaultCrf);
    showEncoderAnswers(c);
}

// Runs again on each format change and each test answer, so it derives every item's state and text
// from scratch.
void showEncoderAnswers(ExportDialogControls &c)
{
    const VideoExportFormat &row = videoExportFormats().at(selectedRow(c.format, int(videoExportFormats().size())));
    c.encoder->setEnabled(row.gpuCapable);
    if (!row.gpuCapable)
        c.encoder->setCurrentIndex(0);

    int unusable = 0;
    // Single items can be disabled only through a standard item model; with another model the list
    // is left unmarked and unusable stays 0.
    if (qobject_cast<QStandardItemModel *>(c.encoder->model())) {
        for (int i = 1; i < c.encoder->count(); ++i) {
            const QString name = gpuEncoderName(EncoderVendor(c.encoder->itemData(i).toInt()), row.codec);
            // An encoder not yet tested is offered; its test runs meanwhile,
            // and an export that chose it waits for the answer.
            std::optional<bool> answer = EncoderTests::answer(name);
            if (row.gpuCapable && !answer)
                EncoderTests::instance().request(name);
            // For a CPU-only format the items stay unmarked, since the whole box is disabled
            // anyway. Otherwise only a definite "no" from the test makes an encoder unusable.
            const bool usable = !row.gpuCapable || answer.value_or(true);
            standardItem(c.encoder, i)->setEnabled(usable);
            const QString base = c.encoderBaseTexts.value(i, c.encoder->itemText(i));
            c.encoder->setItemText(i, usable ? base : base + tr("（このPCでは使えません）"));
            if (!usable && row.gpuCapable) {
                ++unusable;
                // Moves a selection that has just proved unusable back to software.
                if (c.encoder->currentIndex() == i)
                    c.encoder->setCurrentIndex(0);
            }
        }
    }

    if (row.gpuCapable) {
        // The software item is left out of the count: with four items, all three GPU encoders must
        // have failed before the note says so.
        c.hardwareNote->setText(
            unusable == c.encoder->count() - 1
                ? tr("このPCで使えるGPUエンコーダーが見つからなかったため、CPUで書き出します。")
                : tr("ハードウェア方式は、対応するGPUとドライバーが必要です。"));
    } else {
        c.hardwareNote->setText(
            tr("この形式はCPUでのみ書き出せます。時間はかかりますが、どの環境でも同じ結果になります。"));
    }
}

// Setting the format fires its handler only if the index changes, so the update is also called
// directly. It resets the quality to the format's default, hence the preset's own quality comes
// last; a preset crf of 0 keeps the default.
void applyExportPreset(ExportDialogControls &c)
{
    const ExportPreset &preset = exportPresets().at(selectedRow(c.destination, int(exportPresets().size())));
    c.description->setText(preset.description);
    const int formatIndex = c.format->findData(preset.formatIndex);
    if (formatIndex >= 0)
        c.format->setCurrentIndex(formatIndex);
    updateEncoderAvailability(c);
    if (preset.crf > 0)
        c.quality->setValue(preset.crf);
}

ExportDialogResult exportSettingsDialog(QWidget *parent, const Project &project, bool hasRange, Tick rangeStart,
                                        Tick rangeEnd)
{
    ExportDialogResult result;
    // Declared outside the dialog's block because the handlers hold it by reference and must not
    // outlive it. Once the block ends its widget pointers are dangling, so whatever is needed
    // later is copied out first.
    ExportDialogControls c;
    int formatRow = 0;
    {
        QDialog dialog(parent);
        dialog.setWindowTitle(tr("動画の書き出し設定"));
        dialog.setMinimumWidth(430);
        auto *form = new QFormLayout(&dialog);
        buildRows(dialog, form, c, project, hasRange, rangeStart, rangeEnd);

        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(tr("保存先を選ぶ"));
        buttons->button(QDialogButtonBox::Cancel)->setText(tr("キャンセル"));
        form->addRow(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

        QObject::connect(c.rateMode, &QComboBox::currentIndexChanged, &dialog, [&c] {
            const bool byBitrate = c.rateMode->currentData().toInt() == 1;
            c.bitrate->setEnabled(byBitrate);
            c.quality->setEnabled(!byBitrate);
        });
        QObject::connect(c.format, &QComboBox::currentIndexChanged, &dialog, [&c] { updateEncoderAvailability(c); });
        // The test object outlives the dialog; with the dialog as context the connection ends
        // along with it.
        QObject::connect(&EncoderTests::instance(), &EncoderTests::answered, &dialog, [&c] { showEncoderAnswers(c); });
        QObject::connect(c.destination, &QComboBox::currentIndexChanged, &dialog, [&c] { applyExportPreset(c); });

        // Both calls come after the connections, as restoring relies on the handlers. The preset
        // goes first so that a first run with nothing stored still shows matching values.
        applyExportPreset(c);
        restoreLastChoices(c);

        if (dialog.exec() != QDialog::Accepted)
            return result;

        // Saved as soon as the settings are confirmed, so they are remembered even if the save
        // dialog is then cancelled.
        storeLastChoices(c);
        result.settings = settingsFromControls(c);
        formatRow = selectedRow(c.format, int(videoExportFormats().size()));
        if (c.rangeCheck && c.rangeCheck->isChecked()) {
            result.settings.rangeStart = rangeStart;
            result.settings.rangeEnd = rangeEnd;
        }
    }

    const VideoExportFormat &format = videoExportFormats().at(formatRow);
    const QString proposed =
        QDir(startFolder()).filePath(project.name + format.extension);
    QString path = QFileDialog::getSaveFileName(parent, tr("動画を書き出し"), dialogStartFile(proposed),
                                                format.fileFilter);
    if (path.isEmpty())
        return result;
    // Case is ignored, so a name already ending in the extension in capitals does not get it
    // twice.
    if (!path.endsWith(format.extension, Qt::CaseInsensitive))
        path += format.extension;
    const QFileInfo chosen(path);
    QSettings().setValue(QLatin1String(kLastFolderKey), chosen.absolutePath());

    if (format.container == ExportContainer::PngSequence) {
        // Drops only the last suffix: "shot.v2.png" gives "shot.v2".
        const QString base = chosen.completeBaseName();
        // FFmpeg reads "%" in the pattern as a conversion: the typed name's
        // own percent signs are doubled.
        QString escapedBase = base;
        escapedBase.replace(QLatin1Char('%'), QStringLiteral("%%"));
        // A name of "50%" gives "50%%_%05d.png", which FFmpeg writes as 50%_00001.png and so on.
        // The search below takes the unescaped base, because the files on disk carry a single
        // percent sign.
        path = chosen.absolutePath() + QLatin1Char('/') + escapedBase + QStringLiteral("_%05d.png");
        const int existing = existingSequenceImages(chosen.absolutePath(), base);
        if (existing > 0 && !confirmSequenceOverwrite(parent, existing))
            return result;
    }

    result.outputPath = path;
    result.accepted = true;
    return result;
}

} // namespace vvs
