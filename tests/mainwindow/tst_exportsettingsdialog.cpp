/*
 * Drives the export settings dialog through its widgets and checks both the ExportDialogResult it
 * returns and the values it leaves in QSettings. Since exportSettingsDialog() blocks until the
 * dialog closes, each test first registers a callback with whenModal(), which fills in the
 * controls, queues the answers for the dialogs that follow and then presses OK. Most tests go
 * through run() for this; the image sequence test does it by hand because it also has to answer a
 * message box. The project, the temporary folder and the prepared encoder probe results are shared
 * by all tests, while QSettings is emptied before each one.
 */
#include "mainwindow/exportsettingsdialog.h"

#include "document/project.h"
#include "media/export/encodertest.h"
#include "media/export/exportformats.h"

#include "modaldriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

using namespace vvs;

// Lets ExportSettings be the type of a data column, so that a row can carry the complete expected
// result.
Q_DECLARE_METATYPE(vvs::ExportSettings)

namespace {

// What a test does with the open settings dialog before it is answered.
using DialogStep = std::function<void(QDialog *)>;

// Returns null if no child has both this type and this object name.
template <typename T>
T *control(QDialog *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// Selects by item data, not by row, so callers pass preset numbers, format numbers or rates. A
// failed check returns from this helper alone: the test is marked as failed, but the caller's next
// steps still run.
void choose(QComboBox *combo, const QVariant &data)
{
    const int index = combo->findData(data);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

// Clicks the real button instead of calling accept(), so that whatever the dialog has connected to
// OK runs as well.
void acceptDialog(QDialog *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// A single row's enabled state lives in the model, not in the combo box. This relies on the combo
// box using a QStandardItemModel.
bool itemEnabled(QComboBox *combo, int row)
{
    return qobject_cast<QStandardItemModel *>(combo->model())->item(row)->isEnabled();
}

} // namespace

class TestExportSettingsDialog : public QObject
{
    Q_OBJECT

    Project project;
    QTemporaryDir folder;

    // Runs the dialog with `step` applied, accepts it and answers the save
    // dialog with `fileName` in the temporary folder (empty: cancel).
    ExportDialogResult run(const DialogStep &step, const QString &fileName, bool hasRange = false,
                           bool acceptSettings = true)
    {
        // Must be registered before exportSettingsDialog() is called, because that call does not
        // return while the dialog is open. The step and the file name are captured by copy.
        whenModal<QDialog>([=, this](QDialog *dialog) {
            step(dialog);
            if (!acceptSettings) {
                dialog->reject();
                return;
            }
            // The save dialog only comes up after OK, so its answer has to be queued before the
            // click. Cancelling is passed on as an empty string, which joining an empty name to
            // the folder would not give.
            answerFileDialog(fileName.isEmpty() ? QString() : folder.filePath(fileName));
            acceptDialog(dialog);
        });
        // The range is in microseconds: 2500000 to 7250000 is 2.50 s to 7.25 s. It is passed even
        // when hasRange is false.
        return exportSettingsDialog(nullptr, project, hasRange, 2500000, 7250000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        project.name = QStringLiteral("demo");
        project.frameRate = 25.0;
        // Only Quick Sync works on this pretend machine; no test encode runs.
        for (VideoCodec codec : {VideoCodec::H264, VideoCodec::H265, VideoCodec::AV1}) {
            // Fills nine cache entries, three codecs times three vendors, before any dialog is
            // opened.
            for (EncoderVendor vendor : {EncoderVendor::Nvenc, EncoderVendor::QuickSync, EncoderVendor::Amf})
                encoderProbeCache().insert(gpuEncoderName(vendor, codec), vendor == EncoderVendor::QuickSync);
        }
    }

    // Runs before every test function and every data row. The dialog stores its last choices, so
    // without this one row would start from the previous row's values.
    void init() { QSettings().clear(); }

    void rowsAndReactions()
    {
        // Set inside the callback and checked after run(), so the test also fails if the callback
        // never ran.
        bool checked = false;
        run(
            [&](QDialog *dialog) {
                auto *range = control<QCheckBox>(dialog, "exportRange");
                QVERIFY(range);
                checked = range->isChecked();
                QVERIFY(range->text().contains(QStringLiteral("2.50")));
                QVERIFY(range->text().contains(QStringLiteral("7.25")));

                auto *destination = control<QComboBox>(dialog, "exportDestination");
                auto *format = control<QComboBox>(dialog, "exportFormat");
                auto *encoder = control<QComboBox>(dialog, "exportEncoder");
                auto *quality = control<QSpinBox>(dialog, "exportQuality");
                auto *bitrate = control<QDoubleSpinBox>(dialog, "exportBitrate");
                auto *rateMode = control<QComboBox>(dialog, "exportRateMode");
                auto *frameRate = control<QComboBox>(dialog, "exportFrameRate");
                QCOMPARE(frameRate->itemText(0).contains(QStringLiteral("25")), true);
                // With empty settings the dialog starts on preset 0 and shows that preset's
                // quality.
                QCOMPARE(quality->value(), exportPresets().at(0).crf);

                // A preset selects its format and quality.
                choose(destination, 1);
                QCOMPARE(format->currentData().toInt(), exportPresets().at(1).formatIndex);
                QCOMPARE(quality->value(), 18);

                // Unusable encoders are marked and cannot be chosen.
                QVERIFY(encoder->isEnabled());
                // Rows 1 to 3 are the GPU encoders, and only row 2 was given a positive probe
                // result. Row 0 is the software encoder.
                QVERIFY(!itemEnabled(encoder, 1));
                QVERIFY(itemEnabled(encoder, 2));
                QVERIFY(!itemEnabled(encoder, 3));
                QVERIFY(encoder->itemText(1).startsWith(QStringLiteral("NVIDIA NVENC")));
                // An unusable encoder has a note after its name. Only the longer text is checked,
                // so the note's wording may change; the usable one must match exactly.
                QVERIFY(encoder->itemText(1).size() > QStringLiteral("NVIDIA NVENC").size());
                QCOMPARE(encoder->itemText(2), QStringLiteral("Intel Quick Sync"));

                // A CPU-only format resets the encoder and takes its own quality.
                choose(encoder, 2);
                // Quick Sync was selected just before, so index 0 below proves a reset and not
                // merely an untouched default.
                choose(format, 5);
                QVERIFY(!encoder->isEnabled());
                QCOMPARE(encoder->currentIndex(), 0);
                QCOMPARE(quality->value(), videoExportFormats().at(5).defaultCrf);

                // Quality and bitrate exclude each other: rate mode 0 leaves the bitrate field
                // disabled, mode 1 enables it and disables quality.
                QVERIFY(!bitrate->isEnabled());
                choose(rateMode, 1);
                QVERIFY(bitrate->isEnabled());
                QVERIFY(!quality->isEnabled());
            },
            QString(), true, false);
        QVERIFY(checked);
    }

    void filledSettings_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("format"); // -1 keeps the preset's
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("rateMode");
        QTest::addColumn<double>("mbps");
        QTest::addColumn<int>("audioKbps");
        QTest::addColumn<bool>("keepRange");
        QTest::addColumn<ExportSettings>("expected");

        // Fields that are not set here keep the ExportSettings defaults and are compared too. This
        // row enters 12.0 Mbps in rate mode 0, so the video bitrate must stay at its default.
        ExportSettings youtube;
        youtube.width = 1920;
        youtube.height = 1080;
        youtube.crf = 18;
        youtube.rangeStart = 2500000;
        youtube.rangeEnd = 7250000;
        QTest::newRow("preset size, range") << 1 << -1 << 0.0 << 0 << 12.0 << 0 << true << youtube;

        ExportSettings otherFormat;
        otherFormat.codec = VideoCodec::H265;
        otherFormat.crf = 24;
        otherFormat.fps = 50.0;
        // The dialog takes Mbps and the result holds kbps: 7.3 becomes 7300.
        otherFormat.videoBitrateKbps = 7300;
        otherFormat.audioBitrateKbps = 192;
        QTest::newRow("other format drops the preset, own rate")
            << 1 << 1 << 50.0 << 1 << 7.3 << 192 << false << otherFormat;

        ExportSettings gif;
        gif.codec = VideoCodec::GIF;
        gif.container = ExportContainer::GIF;
        // Rate mode 1, 20 Mbps and 320 kbps audio are all entered for this row, yet the expected
        // bitrates stay at their defaults.
        gif.crf = 0;
        gif.width = 480;
        gif.fps = 29.97;
        QTest::newRow("gif ignores bitrates, rate overrides the preset")
            << 7 << -1 << 29.97 << 1 << 20.0 << 320 << false << gif;
    }

    void filledSettings()
    {
        QFETCH(int, preset);
        QFETCH(int, format);
        QFETCH(double, rate);
        QFETCH(int, rateMode);
        QFETCH(double, mbps);
        QFETCH(int, audioKbps);
        QFETCH(bool, keepRange);
        QFETCH(ExportSettings, expected);

        // Uses the extension of the format that ends up selected, so the returned path is expected
        // to equal the typed one.
        const QString name = QStringLiteral("out")
                             + videoExportFormats().at(format >= 0 ? format : exportPresets().at(preset).formatIndex)
                                   .extension;
        const ExportDialogResult result = run(
            [&](QDialog *dialog) {
                control<QCheckBox>(dialog, "exportRange")->setChecked(keepRange);
                // The preset goes first because choosing it also sets the format and quality.
                // Chosen later, it would overwrite the format picked below.
                choose(control<QComboBox>(dialog, "exportDestination"), preset);
                if (format >= 0)
                    choose(control<QComboBox>(dialog, "exportFormat"), format);
                choose(control<QComboBox>(dialog, "exportFrameRate"), rate);
                choose(control<QComboBox>(dialog, "exportRateMode"), rateMode);
                // A disabled spin box still accepts setValue(), so this also works in rate mode 0.
                control<QDoubleSpinBox>(dialog, "exportBitrate")->setValue(mbps);
                choose(control<QComboBox>(dialog, "exportAudioRate"), audioKbps);
            },
            name, true);
        QVERIFY(result.accepted);
        QCOMPARE(result.settings, expected);
        QCOMPARE(result.outputPath, folder.filePath(name));
    }

    // Values come back from the INI file as strings; they must still select
    // the stored items.
    void restoresStringSettings()
    {
        QSettings settings;
        settings.setValue("export/last/destination", QStringLiteral("2"));
        settings.setValue("export/last/format", QStringLiteral("1"));
        settings.setValue("export/last/encoder", QStringLiteral("2"));
        settings.setValue("export/last/quality", QStringLiteral("31"));
        settings.setValue("export/last/frameRate", QStringLiteral("29.97"));
        settings.setValue("export/last/rateMode", QStringLiteral("1"));
        settings.setValue("export/last/bitrateMbps", QStringLiteral("7.5"));
        settings.setValue("export/last/audioRate", QStringLiteral("256"));
        // Writes the strings out before the dialog reads its settings.
        settings.sync();

        // The step does nothing, so every value checked below can only have come from the stored
        // settings.
        const ExportDialogResult result = run([](QDialog *) {}, QStringLiteral("restored.mp4"));
        QVERIFY(result.accepted);
        QCOMPARE(result.settings.codec, VideoCodec::H265);
        QCOMPARE(result.settings.encoder, EncoderVendor::QuickSync);
        QCOMPARE(result.settings.crf, 31);
        QCOMPARE(result.settings.fps, 29.97);
        QCOMPARE(result.settings.videoBitrateKbps, 7500);
        QCOMPARE(result.settings.audioBitrateKbps, 256);
        QCOMPARE(result.settings.width, 0); // another format than the preset's
    }

    void storedUnusableEncoderStaysOnSoftware()
    {
        // Encoder 1 is NVENC, which initTestCase() marked as not working, so the stored choice
        // must not be restored.
        QSettings().setValue("export/last/encoder", 1);
        const ExportDialogResult result = run([](QDialog *) {}, QStringLiteral("cpu.mp4"));
        QCOMPARE(result.settings.encoder, EncoderVendor::Software);
    }

    void cancelledSaveKeepsChoicesButNotFolder()
    {
        const ExportDialogResult result = run(
            [](QDialog *dialog) { choose(control<QComboBox>(dialog, "exportAudioRate"), 128); }, QString());
        // The settings dialog itself was accepted and only the save dialog was cancelled. The
        // audio rate is therefore remembered, but no folder was chosen that could be.
        QVERIFY(!result.accepted);
        QSettings settings;
        QCOMPARE(settings.value("export/last/audioRate").toInt(), 128);
        QVERIFY(!settings.contains("export/lastFolder"));
    }

    void imageSequence_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("replace");
        // The typed extension is removed whatever its case, and a five-digit frame number is
        // added: "frames.PNG" gives "frames_%05d.png", whose first file is "frames_00001.png".
        QTest::newRow("upper-case extension, replace") << "frames.PNG" << "frames_%05d.png" << "frames_00001.png" << true;
        QTest::newRow("cancel the question") << "frames.png" << "" << "frames_00001.png" << false;
        // The result is a printf-style pattern, so a literal percent sign is doubled in it, while
        // the file on disk has just one: "50%_00001.png".
        QTest::newRow("percent in the name") << "50%.png" << "50%%_%05d.png" << "50%_00001.png" << true;
        QTest::newRow("nothing there") << "shots" << "shots_%05d.png" << "" << true;
    }

    void imageSequence()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        QFETCH(QString, existing);
        QFETCH(bool, replace);
        // Each row gets its own subfolder, so frames left by one row cannot raise the replace
        // question in another.
        QTemporaryDir sub(folder.filePath(QStringLiteral("seqXXXXXX")));
        if (!existing.isEmpty()) {
            QFile file(QDir(sub.path()).filePath(existing));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QString question;
        // QTemporaryDir::filePath() does not accept absolute paths, so the path is made relative
        // to the outer folder here and joined to it again below.
        const QString relative = QDir(folder.path()).relativeFilePath(QDir(sub.path()).filePath(typed));
        whenModal<QDialog>([&](QDialog *dialog) {
            choose(control<QComboBox>(dialog, "exportDestination"), 8);
            answerFileDialog(folder.filePath(relative));
            // A message box answer is queued only if a frame already exists, as no question is
            // expected otherwise. Like the file answer, it must be in place before OK is clicked.
            if (!existing.isEmpty())
                answerMessageBox(replace ? QMessageBox::Ok : QMessageBox::Cancel, &question);
            acceptDialog(dialog);
        });
        const ExportDialogResult result = exportSettingsDialog(nullptr, project, false, -1, -1);
        QCOMPARE(result.accepted, replace);
        if (!existing.isEmpty())
            QVERIFY2(question.contains(QStringLiteral("1")), qPrintable(question));
        if (replace)
            QCOMPARE(result.outputPath, QDir(sub.path()).filePath(pattern));
        // Holds for the cancelled question too: the save dialog had already been answered, so its
        // folder is remembered even though the export does not go ahead.
        QCOMPARE(QSettings().value("export/lastFolder").toString(), QDir(sub.path()).absolutePath());
    }
};

QTEST_MAIN(TestExportSettingsDialog)
#include "tst_exportsettingsdialog.moc"
