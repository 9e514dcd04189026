/*
 * Tests how the recording dialog turns its widgets into ScreenRecordingOptions, and what it shows
 * when no audio device is passed in. Widgets are found by type and position, so reordering them in
 * the dialog breaks these tests.
 */
#include "mainwindow/screenrecordingdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

using namespace vvs;

class TestScreenRecordingDialog : public QObject
{
    Q_OBJECT

private slots:
    void regionFollowsWholeScreen()
    {
        ScreenRecordingDialog dialog({QStringLiteral("mic.monitor")}, nullptr);
        const QList<QSpinBox *> spins = dialog.findChildren<QSpinBox *>();
        QCOMPARE(spins.size(), 5); // rate, x, y, width, height
        // Starts at 1 to leave the rate alone. Disabled spin boxes still accept setValue, so x, y,
        // width and height become 10, 20, 30 and 40.
        for (int i = 1; i < 5; ++i) {
            QVERIFY(!spins.at(i)->isEnabled());
            spins.at(i)->setValue(10 * i);
        }
        ScreenRecordingOptions options = dialog.options(QStringLiteral("/tmp/a.mp4"));
        // While the whole screen is chosen the values are held back and the region stays invalid;
        // unchecking the box below releases them as QRect(10, 20, 30, 40).
        QVERIFY(!options.region.isValid());
        QCOMPARE(options.frameRate, 30);
        QVERIFY(options.drawMouse);
        QVERIFY(options.audioDevice.isEmpty());
        QCOMPARE(options.outputPath, QStringLiteral("/tmp/a.mp4"));

        QCheckBox *whole = dialog.findChildren<QCheckBox *>().at(1);
        whole->setChecked(false);
        QVERIFY(spins.at(1)->isEnabled());
        dialog.findChild<QComboBox *>()->setCurrentIndex(1);
        options = dialog.options(QString());
        QCOMPARE(options.region, QRect(10, 20, 30, 40));
        QCOMPARE(options.audioDevice, QStringLiteral("mic.monitor"));
        QVERIFY(dialog.findChildren<QLabel *>(QStringLiteral("sectionHint")).isEmpty());
    }

    void withoutDevicesShowsHint()
    {
        ScreenRecordingDialog dialog({}, nullptr);
        // The single entry left is the one without a device, which gives an empty audioDevice.
        QCOMPARE(dialog.findChild<QComboBox *>()->count(), 1);
        QCOMPARE(dialog.findChildren<QLabel *>(QStringLiteral("sectionHint")).size(), 1);
    }
};

QTEST_MAIN(TestScreenRecordingDialog)
#include "tst_screenrecordingdialog.moc"
