#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "media/export/exportservice.h"
#include "media/preview/previewrenderer.h"
#include "media/services/analysisservice.h"
#include "media/services/autocolorservice.h"
#include "media/services/proxyservice.h"
#include "media/services/stabilizationservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

struct BarState
{
    bool shown = false;
    QString text;
    bool abortShown = false;
    int maximum = 100; // 0 while busy without a percentage
    int value = 0;
};

BarState barState(vvs::BusyBar *bar)
{
    BarState state;
    state.shown = !bar->isHidden();
    state.text = bar->findChild<QLabel *>()->text();
    state.abortShown = !bar->findChild<QPushButton *>()->isHidden();
    state.maximum = bar->findChild<QProgressBar *>()->maximum();
    state.value = bar->findChild<QProgressBar *>()->value();
    return state;
}

// Runs `answer` on the next modal dialog once it is up.
void answerNextDialog(std::function<void(QDialog *)> answer)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            answer(dialog);
        }
    });
    poll->start(5);
}

vvs::Keyframe key(vvs::Tick time, double value)
{
    vvs::Keyframe k;
    k.time = time;
    k.value = value;
    return k;
}

} // namespace

namespace vvs {

class MainWindowServicesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
    }

    void init() { QSettings().clear(); }

    // What each job's signal does to the shared bar and the status line,
    // after the signals that bring its job to that point.
    void jobFeedback_data()
    {
        QTest::addColumn<QStringList>("sequence"); // signals, in order
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximum"); // 0: busy without a percentage
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("status");

        const auto row = [](const char *name, const QStringList &signalNames, bool shown, const QString &text,
                            int maximum, int value, const QString &status) {
            QTest::newRow(name) << signalNames << shown << text << maximum << value << status;
        };
        row("shake started", {u"shake started"_s}, true, u"「pier」の手ぶれを解析中"_s, 100, 0, {});
        row("shake progress", {u"shake started"_s, u"shake 40"_s}, true, u"「pier」の手ぶれを解析中"_s, 100, 40, {});
        row("shake failed", {u"shake started"_s, u"shake 40"_s, u"shake failed"_s}, false, {}, 0, 0, u"no way"_s);
        row("shake finished", {u"shake started"_s, u"shake finished"_s}, false, {}, 0, 0,
            u"手ぶれ補正の解析が完了しました"_s);
        row("colour started", {u"colour started"_s}, true, u"「pier」の色を測定中"_s, 0, 0, {});
        row("colour failed", {u"colour started"_s, u"colour failed"_s}, false, {}, 0, 0, u"no way"_s);
        row("analysis started", {u"analysis started"_s}, true, u"「pier」を解析中"_s, 0, 0, {});
        row("analysis failed", {u"analysis started"_s, u"analysis failed"_s}, false, {}, 0, 0, u"no way"_s);
        row("proxy progress", {u"proxy 1 of 4"_s}, true, u"プロキシを作成中"_s, 100, 25,
            u"Generating proxy: pier.mp4"_s);
        row("proxy without total", {u"proxy 3 of 0"_s}, true, u"プロキシを作成中"_s, 100, 0,
            u"Generating proxy: pier.mp4"_s);
        row("proxies cancelled", {u"proxy 1 of 4"_s, u"proxies cancelled"_s}, false, {}, 0, 0,
            u"Proxy generation cancelled"_s);
        row("proxies done", {u"proxy 1 of 4"_s, u"proxies done"_s}, false, {}, 0, 0, u"Proxy generation complete"_s);
        row("render progress", {u"analysis started"_s, u"render 70"_s}, true, u"「pier」を解析中"_s, 100, 70, {});
        row("render cancelled", {u"analysis started"_s, u"render 70"_s, u"render cancelled"_s}, false, {}, 0, 0, {});
        row("export progress", {u"analysis started"_s, u"export 55"_s}, true, u"「pier」を解析中"_s, 100, 55, {});
    }

    void jobFeedback()
    {
        QFETCH(QStringList, sequence);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(QString, status);

        MainWindow window;
        const QString clip = u"pier"_s;
        const QHash<QString, std::function<void()>> emitters = {
            {u"shake started"_s, [&] { emit window.stabilizationService->started(clip); }},
            {u"shake 40"_s, [&] { emit window.stabilizationService->progress(40); }},
            {u"shake failed"_s, [&] { emit window.stabilizationService->failed(u"no way"_s); }},
            {u"shake finished"_s, [&] { emit window.stabilizationService->finished(QUuid::createUuid()); }},
            {u"colour started"_s, [&] { emit window.autoColorService->started(clip); }},
            {u"colour failed"_s, [&] { emit window.autoColorService->failed(u"no way"_s); }},
            {u"analysis started"_s, [&] { emit window.analysisService->started(clip); }},
            {u"analysis failed"_s, [&] { emit window.analysisService->failed(u"no way"_s); }},
            {u"proxy 1 of 4"_s, [&] { emit window.proxyService->progress(1, 4, u"pier.mp4"_s); }},
            {u"proxy 3 of 0"_s, [&] { emit window.proxyService->progress(3, 0, u"pier.mp4"_s); }},
            {u"proxies cancelled"_s, [&] { emit window.proxyService->finished(true); }},
            {u"proxies done"_s, [&] { emit window.proxyService->finished(false); }},
            {u"render 70"_s, [&] { emit window.previewRenderer->timelineRenderProgress(70); }},
            {u"render cancelled"_s, [&] { emit window.previewRenderer->timelineRenderCancelled(); }},
            {u"export 55"_s, [&] { emit window.exportService->progress(55); }},
        };
        for (const QString &name : sequence) {
            QVERIFY2(emitters.contains(name), qPrintable(name));
            emitters.value(name)();
        }

        const BarState state = barState(window.busyBar);
        QCOMPARE(state.shown, shown);
        if (shown) {
            QVERIFY2(state.text.startsWith(text), qPrintable(state.text));
            QVERIFY(state.abortShown);
            QCOMPARE(state.maximum, maximum);
            if (maximum > 0)
                QCOMPARE(state.value, value);
        }
        QCOMPARE(window.statusBar()->currentMessage(), status);
    }

    // A proxy run during a shake analysis feeds the bar without restarting it.
    // Preview and proxy work folders of editors that no longer run go at
    // start; the window's own preview folder goes when it closes.
    void workFoldersOfEndedEditorsAreRemoved()
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        const QStringList left{cache + u"/Preview/run-999999-deadbeef"_s, cache + u"/Proxies/run-999999-deadbeef"_s};
        for (const QString &folder : left) {
            QVERIFY(QDir().mkpath(folder));
            QFile partial(folder + u"/timeline1.vvs-partial-0badc0de.mp4"_s);
            QVERIFY(partial.open(QIODevice::WriteOnly));
        }
        QString ownFolder;
        {
            vvs::MainWindow window;
            for (const QString &folder : left)
                QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
            ownFolder = window.previewRenderer->previewFolder();
            QVERIFY(ownFolder.startsWith(cache + u"/Preview/run-"_s));
            QVERIFY(QFileInfo(ownFolder).isDir());
        }
        QVERIFY(!QFileInfo::exists(ownFolder));
    }

    void twoJobsShareTheBar()
    {
        MainWindow window;
        emit window.stabilizationService->started(u"pier"_s);
        emit window.stabilizationService->progress(10);
        emit window.proxyService->progress(3, 4, u"b.mp4"_s);
        const BarState state = barState(window.busyBar);
        QVERIFY(state.text.startsWith(u"「pier」の手ぶれを解析中"_s));
        QCOMPARE(state.value, 75);
    }

    // The abort button stops the jobs and hides the bar, whoever started it.
    void abortButtonCancelsAll()
    {
        MainWindow window;
        emit window.autoColorService->started(u"pier"_s);
        window.busyBar->findChild<QPushButton *>()->click();
        QVERIFY(window.busyBar->isHidden());
        QCOMPARE(window.statusBar()->currentMessage(), u"処理を中止しました"_s);
    }

    // Only ffmpeg is looked for on the PATH; ffprobe is not.
    void ffmpegOnThePathIsEnough()
    {
        QTemporaryDir bin;
        QFile fake(bin.filePath(u"ffmpeg"_s));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\n");
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        MainWindow window;
        bool boxShown = false;
        QTimer::singleShot(100, &window, [&boxShown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxShown = true;
                box->accept();
            }
        });
        QTest::qWait(200);
        qputenv("PATH", path);
        QVERIFY(!boxShown);
    }

    // A new canvas size moves every position and its keyframes with it, in
    // one undo step; a frame rate alone leaves them.
    void projectSettingsRescale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("frameRate");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::addColumn<QString>("status");
        QTest::newRow("720p") << 1280 << 720 << 30.0 << 2.0 / 3 << 2.0 / 3 << u"1280×720 / 30 fps に変更しました"_s;
        QTest::newRow("vertical") << 1080 << 1920 << 29.97 << 0.5625 << 1920.0 / 1080
                                  << u"1080×1920 / 29.97 fps に変更しました"_s;
        QTest::newRow("rate only") << 1920 << 1080 << 25.0 << 1.0 << 1.0 << u"1920×1080 / 25 fps に変更しました"_s;
    }

    void projectSettingsRescale()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, frameRate);
        QFETCH(double, sx);
        QFETCH(double, sy);
        QFETCH(QString, status);

        MainWindow window;
        MediaAsset asset;
        asset.path = u"/media/a.mp4"_s;
        asset.kind = MediaKind::Video;
        asset.duration = 4 * TicksPerSecond;
        window.project.addAsset(asset);
        const QUuid clipId = window.project.addClip(window.project.tracks.first().id, asset.id, 0);
        Clip *clip = window.project.findClip(clipId);
        clip->transform.x = 300.0;
        clip->transform.x.keyframes = {key(0, 90.0), key(TicksPerSecond, -600.0)};
        clip->transform.y = -120.0;
        clip->transform.y.keyframes = {key(0, 54.0)};
        clip->transform.scaleX = 2.0;
        window.undoStack->clear();
        const ClipTransform before = clip->transform;

        answerNextDialog([&](QDialog *dialog) {
            const QList<QSpinBox *> sizes = dialog->findChildren<QSpinBox *>();
            sizes.at(0)->setValue(width);
            sizes.at(1)->setValue(height);
            dialog->findChildren<QDoubleSpinBox *>().at(0)->setValue(frameRate);
            dialog->accept();
        });
        window.showProjectSettings();

        QCOMPARE(window.project.width, width);
        QCOMPARE(window.project.height, height);
        QCOMPARE(window.project.frameRate, frameRate);
        const ClipTransform &after = window.project.findClip(clipId)->transform;
        QCOMPARE(after.x.value, 300.0 * sx);
        QCOMPARE(after.x.keyframes.at(0).value, 90.0 * sx);
        QCOMPARE(after.x.keyframes.at(1).value, -600.0 * sx);
        QCOMPARE(after.x.keyframes.at(1).time, TicksPerSecond);
        QCOMPARE(after.y.value, -120.0 * sy);
        QCOMPARE(after.y.keyframes.at(0).value, 54.0 * sy);
        QCOMPARE(after.scaleX, before.scaleX);
        QCOMPARE(window.statusBar()->currentMessage(), status);
        QVERIFY(window.dirty);

        QCOMPARE(window.undoStack->count(), 1);
        QCOMPARE(window.undoStack->text(0), u"プロジェクト設定を変更"_s);
        window.undoStack->undo();
        QCOMPARE(window.project.width, 1920);
        QCOMPARE(window.project.findClip(clipId)->transform, before);
    }

    // Values outside the lists show (and take) the first item; the path is
    // stored trimmed; OK without a change marks the project but adds no step.
    void projectSettingsFields()
    {
        MainWindow window;
        window.project.audioSampleRate = 22050;
        window.project.watermarkCorner = u"middle"_s;
        window.undoStack->clear();
        window.dirty = false;
        answerNextDialog([](QDialog *dialog) {
            const QList<QComboBox *> lists = dialog->findChildren<QComboBox *>();
            QCOMPARE(lists.at(0)->currentText(), u"44100 Hz"_s);
            QCOMPARE(lists.at(1)->currentText(), u"右下"_s);
            dialog->accept();
        });
        window.showProjectSettings();
        QCOMPARE(window.project.audioSampleRate, 44100);
        QCOMPARE(window.project.watermarkCorner, u"bottom-right"_s);
        QCOMPARE(window.undoStack->count(), 1);

        window.undoStack->clear();
        answerNextDialog([](QDialog *dialog) {
            const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
            for (QLineEdit *field : fields) {
                if (field->placeholderText() == u"画像を選ぶと全体に重ねます"_s)
                    field->setText(u"  /pics/logo.png \t"_s);
            }
            dialog->accept();
        });
        window.showProjectSettings();
        QCOMPARE(window.project.watermarkPath, u"/pics/logo.png"_s);

        window.undoStack->clear();
        window.dirty = false;
        answerNextDialog([](QDialog *dialog) { dialog->accept(); });
        window.showProjectSettings();
        QCOMPARE(window.undoStack->count(), 0);
        QVERIFY(window.dirty);

        answerNextDialog([](QDialog *dialog) {
            const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
            for (QPushButton *button : buttons) {
                if (button->text() == u"外す"_s)
                    button->click();
            }
            dialog->accept();
        });
        window.showProjectSettings();
        QVERIFY(window.project.watermarkPath.isEmpty());

        window.statusBar()->clearMessage();
        answerNextDialog([](QDialog *dialog) {
            dialog->findChildren<QSpinBox *>().at(0)->setValue(640);
            dialog->reject();
        });
        window.showProjectSettings();
        QCOMPARE(window.project.width, 1920);
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
    }
};

} // namespace vvs

QTEST_MAIN(vvs::MainWindowServicesTest)
#include "tst_mainwindowservices.moc"
