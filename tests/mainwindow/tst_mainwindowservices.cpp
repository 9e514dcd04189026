/*
 * Exercises MainWindow from the outside in: tests put it in a given state, trigger something, then
 * read back its bar, status line, project and undo stack. The job tests emit the services' signals
 * by hand, so no media work has to run, while the source and export tests make real files and wait
 * for the background work on them. Dialog tests arm an answer first and then make the blocking
 * call that opens the dialog. Settings, the cache folder and the PATH outlive a single window, so
 * settings are cleared before each test and the PATH is put back by the test that changes it.
 */
#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "app/text/translation.h"
#include "document/snapshotundo.h"
#include "media/export/exportsettings.h"
#include "media/export/exportservice.h"
#include "media/preview/previewrenderer.h"
#include "media/services/analysisservice.h"
#include "media/services/autocolorservice.h"
#include "media/services/mediaprobe.h"
#include "media/services/proxyservice.h"
#include "media/services/sourcerecheck.h"
#include "media/services/stabilizationservice.h"
#include "views/library/medialibrarywidget.h"

#include "mainwindowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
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

// A copy of what the bar shows at one moment, so a test can compare it after the widgets have
// moved on. A maximum of 0 is how QProgressBar shows a busy indicator with no percentage.
struct BarState
{
    bool shown = false;
    QString text;
    bool abortShown = false;
    int maximum = 100; // 0 while busy without a percentage
    int value = 0;
};

// Finds the widgets by type, so it relies on the bar having a label, a push button and a progress
// bar, the wanted one being the first of its type. It asks isHidden() and not isVisible(), because
// the tests do not show the window, and a child of an unshown window is never visible even when it
// has not been hidden itself.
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
    // Has to be called before the code that opens the dialog: a modal dialog blocks its caller,
    // and the timer ticks inside the dialog's own event loop. The timer has no parent and keeps
    // polling until a dialog turns up, then removes itself.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            // Stopping before the answer runs keeps a second tick from answering again if the
            // answer spins the event loop. Deletion is deferred because this lambda, with the
            // answer it captured, belongs to the timer and is still running.
            poll->deleteLater();
            poll->stop();
            answer(dialog);
        }
    });
    poll->start(5);
}

// The codec types of a file's streams, in order.
QStringList streamTypes(const QString &path)
{
    // Needs ffprobe on the PATH. A program that does not start or takes longer than 30 s gives an
    // empty list, as does output that is not the expected JSON, so a comparison with a non-empty
    // list then fails. A file with a picture and a sound stream gives "video", "audio".
    QProcess ffprobe;
    ffprobe.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_type"_s, u"-of"_s, u"json"_s, path});
    if (!ffprobe.waitForFinished(30000))
        return {};
    QStringList types;
    const QJsonArray streams = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object().value(u"streams"_s).toArray();
    for (const QJsonValue &stream : streams)
        types << stream.toObject().value(u"codec_type"_s).toString();
    return types;
}

// Sets time and value only; the other fields keep the defaults of Keyframe.
vvs::Keyframe key(vvs::Tick time, double value)
{
    vvs::Keyframe k;
    k.time = time;
    k.value = value;
    return k;
}

} // namespace

namespace vvs {

// Each private slot is a test, and a slot with the same name plus _data fills the table whose rows
// that test is run with.
class MainWindowServicesTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. QSettings and the cache location are both derived from
    // these names, so they have to be set before either is used.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
    }

    // Runs before each test and each table row, so nothing a window stored in the settings carries
    // over to the next one.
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

        // Builds one table row. Where shown is false, the text, maximum and value are not
        // compared, so those rows just pass empty text and zeros. The status is compared in each
        // row, and an empty one means the status line must be blank.
        const auto row = [](const char *name, const QStringList &signalNames, bool shown, const QString &text,
                            int maximum, int value, const QString &status) {
            QTest::newRow(name) << signalNames << shown << text << maximum << value << status;
        };
        // The shake analysis reports percentages, so its bar starts as 0 of 100. The colour and
        // analysis jobs below report none and use a maximum of 0.
        row("shake started", {u"shake started"_s}, true, u"「pier」の手ぶれを解析中"_s, 100, 0, {});
        row("shake progress", {u"shake started"_s, u"shake 40"_s}, true, u"「pier」の手ぶれを解析中"_s, 100, 40, {});
        row("shake failed", {u"shake started"_s, u"shake 40"_s, u"shake failed"_s}, false, {}, 0, 0, u"no way"_s);
        row("shake finished", {u"shake started"_s, u"shake finished"_s}, false, {}, 0, 0,
            u"手ぶれ補正の解析が完了しました"_s);
        row("colour started", {u"colour started"_s}, true, u"「pier」の色を測定中"_s, 0, 0, {});
        row("colour failed", {u"colour started"_s, u"colour failed"_s}, false, {}, 0, 0, u"no way"_s);
        row("analysis started", {u"analysis started"_s}, true, u"「pier」を解析中"_s, 0, 0, {});
        row("analysis failed", {u"analysis started"_s, u"analysis failed"_s}, false, {}, 0, 0, u"no way"_s);
        // 1 of 4 is shown as 25 of 100.
        row("proxy progress", {u"proxy 1 of 4"_s}, true, u"プロキシを作成中"_s, 100, 25,
            u"Generating proxy: pier.mp4"_s);
        // A total of 0 must give 0 percent and not a division by zero.
        row("proxy without total", {u"proxy 3 of 0"_s}, true, u"プロキシを作成中"_s, 100, 0,
            u"Generating proxy: pier.mp4"_s);
        row("proxies cancelled", {u"proxy 1 of 4"_s, u"proxies cancelled"_s}, false, {}, 0, 0,
            u"Proxy generation cancelled"_s);
        row("proxies done", {u"proxy 1 of 4"_s, u"proxies done"_s}, false, {}, 0, 0, u"Proxy generation complete"_s);
        // Never "complete" when a proxy was not made; the next run starts afresh.
        row("proxy failed", {u"proxy 1 of 4"_s, u"proxy failed"_s, u"proxies done"_s}, false, {}, 0, 0,
            u"プロキシを作れなかった素材があります（1本）: pier.mp4: disk full"_s);
        // The first "proxies done" ends a run with a failure; the second run has none, so its end
        // must report plain completion.
        row("failure not carried over", {u"proxy failed"_s, u"proxies done"_s, u"proxy 1 of 4"_s, u"proxies done"_s},
            false, {}, 0, 0, u"Proxy generation complete"_s);
        // Another job's signals leave the bar to the job that shows it.
        row("render progress", {u"analysis started"_s, u"render 70"_s}, true, u"「pier」を解析中"_s, 0, 0, {});
        row("render cancelled", {u"analysis started"_s, u"render 70"_s, u"render cancelled"_s}, true,
            u"「pier」を解析中"_s, 0, 0, {});
        row("export progress", {u"analysis started"_s, u"export 55"_s}, true, u"「pier」を解析中"_s, 0, 0, {});
        // The bar stays with the analysis, yet the failure of the other job still reaches the
        // status line.
        row("other job fails", {u"analysis started"_s, u"shake failed"_s}, true, u"「pier」を解析中"_s, 0, 0,
            u"no way"_s);
    }

    void jobFeedback()
    {
        QFETCH(QStringList, sequence);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(QString, status);

        // A new window for each row, so no job from an earlier row still holds the bar.
        MainWindow window;
        const QString clip = u"pier"_s;
        // Maps the names used in the table to the signals they stand for. The lambdas capture by
        // reference, which holds because they are called while window and clip are still in scope.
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
            {u"proxy failed"_s,
             [&] { emit window.proxyService->failed(QUuid::createUuid(), u"pier.mp4"_s, u"disk full"_s); }},
            {u"render 70"_s, [&] { emit window.previewRenderer->timelineRenderProgress(70); }},
            {u"render cancelled"_s, [&] { emit window.previewRenderer->timelineRenderCancelled(); }},
            {u"export 55"_s, [&] { emit window.exportService->progress(55); }},
        };
        for (const QString &name : sequence) {
            // A name missing from the map fails here with that name; value() would otherwise
            // return an empty function, and calling it throws.
            QVERIFY2(emitters.contains(name), qPrintable(name));
            emitters.value(name)();
        }

        // Read straight after the last signal without running the event loop, so the window has to
        // react to these signals synchronously.
        const BarState state = barState(window.busyBar);
        QCOMPARE(state.shown, shown);
        if (shown) {
            // Compared as a prefix, so the bar may add something after the expected text.
            QVERIFY2(state.text.startsWith(text), qPrintable(state.text));
            QVERIFY(state.abortShown);
            // The value counts only next to a real maximum; with 0 the bar is just busy.
            QCOMPARE(state.maximum, maximum);
            if (maximum > 0)
                QCOMPARE(state.value, value);
        }
        QCOMPARE(window.statusBar()->currentMessage(), status);
    }

    // Preview and proxy work folders of editors that no longer run go at
    // start; the window's own preview folder goes when it closes.
    void workFoldersOfEndedEditorsAreRemoved()
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // One leftover folder for each of the two kinds. Both get a file below, so removing them
        // takes more than deleting an empty directory.
        const QStringList left{cache + u"/Preview/run-999999-deadbeef"_s, cache + u"/Proxies/run-999999-deadbeef"_s};
        for (const QString &folder : left) {
            QVERIFY(QDir().mkpath(folder));
            QFile partial(folder + u"/timeline1.vvs-partial-0badc0de.mp4"_s);
            QVERIFY(partial.open(QIODevice::WriteOnly));
        }
        // Declared outside the block because the folder is checked once more after the window's
        // destructor has run at the end of the block.
        QString ownFolder;
        {
            vvs::MainWindow window;
            for (const QString &folder : left)
                QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
            ownFolder = window.previewRenderer->previewFolder();
            // The window's own folder has the same "run-" prefix as the leftovers, so the clean-up
            // at start must tell them apart and spare this one.
            QVERIFY(ownFolder.startsWith(cache + u"/Preview/run-"_s));
            QVERIFY(QFileInfo(ownFolder).isDir());
        }
        QVERIFY(!QFileInfo::exists(ownFolder));
    }

    // A proxy run that starts during a shake analysis waits its turn on the
    // bar, its percentages kept; the analysis's end hands the bar over.
    void theBarBelongsToItsJobUntilItEnds()
    {
        MainWindow window;
        emit window.stabilizationService->started(u"pier"_s);
        emit window.stabilizationService->progress(10);
        // Arrives while the shake analysis holds the bar, so the text and the value of 10 must
        // stay as they are.
        emit window.proxyService->progress(3, 4, u"b.mp4"_s);
        BarState state = barState(window.busyBar);
        QVERIFY(state.text.startsWith(u"「pier」の手ぶれを解析中"_s));
        QCOMPARE(state.value, 10);

        emit window.stabilizationService->finished(QUuid::createUuid());
        state = barState(window.busyBar);
        QVERIFY(state.shown);
        QVERIFY(state.text.startsWith(u"プロキシを作成中"_s));
        // 3 of 4 is 75. The signal came before the handover and is not repeated, so the bar must
        // have kept the value for the waiting job.
        QCOMPARE(state.value, 75);
        QVERIFY(state.abortShown);

        // A job that waits and ends before its turn leaves the bar alone.
        emit window.autoColorService->started(u"pier"_s);
        emit window.autoColorService->failed(u"no way"_s);
        QVERIFY(barState(window.busyBar).text.startsWith(u"プロキシを作成中"_s));
        // The bar hides only if no job is left waiting, so this also shows that the failed colour
        // job was taken out of the queue.
        emit window.proxyService->finished(false);
        QVERIFY(window.busyBar->isHidden());
    }

    // The abort button stops the job on show only; the next one takes the bar.
    void abortStopsTheJobOnShow()
    {
        MainWindow window;
        emit window.autoColorService->started(u"pier"_s);
        emit window.analysisService->started(u"quay"_s);
        // The second job cannot have the bar yet, so the status line says that it is running and
        // will appear there later.
        QCOMPARE(window.statusBar()->currentMessage(),
                 vvs::tr("%1（実行中。いまバーに出ている処理が終わるとバーに出ます）").arg(u"「quay」を解析中"_s));
        window.busyBar->findChild<QPushButton *>()->click();
        QCOMPARE(window.statusBar()->currentMessage(), u"処理を中止しました"_s);
        QVERIFY(barState(window.busyBar).text.startsWith(u"「quay」を解析中"_s));
        // The same button now acts on the job that took over; with no other job waiting, the bar
        // is hidden after it.
        window.busyBar->findChild<QPushButton *>()->click();
        QVERIFY(window.busyBar->isHidden());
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
        // The PATH now holds nothing but the temporary folder, so ffmpeg is found there and
        // ffprobe is not found at all. This comes before the window is made, so its look for the
        // tools sees the changed PATH.
        qputenv("PATH", QFile::encodeName(bin.path()));
        MainWindow window;
        bool boxShown = false;
        // Fires within the 200 ms wait below, or inside the box's own event loop if one has
        // opened. Accepting the box keeps a failing test from hanging on it.
        QTimer::singleShot(100, &window, [&boxShown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxShown = true;
                box->accept();
            }
        });
        QTest::qWait(200);
        // Put back before the check, because a failing QVERIFY leaves the function at once and
        // later tests need the real ffmpeg and ffprobe.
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
        // sx and sy are the new size over the starting 1920×1080: here 1280 / 1920 and 720 / 1080,
        // both 2/3. In the vertical row they differ, 0.5625 and about 1.78, which catches the two
        // axes being mixed up. The status shows 30.0 as "30" but keeps the decimals of 29.97.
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
        // The plain value and the keyframes are set apart from each other, with both signs, so
        // scaling only one of them would be noticed.
        clip->transform.x = 300.0;
        clip->transform.x.keyframes = {key(0, 90.0), key(TicksPerSecond, -600.0)};
        clip->transform.y = -120.0;
        clip->transform.y.keyframes = {key(0, 54.0)};
        // Scale is a factor and not a position, so a new canvas size must leave it alone.
        clip->transform.scaleX = 2.0;
        // Drops whatever came before, so the count of 1 further down is the dialog's own step.
        window.undoStack->clear();
        const ClipTransform before = clip->transform;

        answerNextDialog([&](QDialog *dialog) {
            // The boxes are told apart by their order in the dialog: width first, then height. The
            // captured references stay valid because the dialog is answered before
            // showProjectSettings() returns.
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
        // Looked up again by id, so the checks do not depend on the pointer taken before the edit.
        const ClipTransform &after = window.project.findClip(clipId)->transform;
        // At 1280×720 the x of 300 becomes 200 and its keyframes 60 and -400; at 1080×1920 they
        // become 168.75, 50.625 and -337.5. QCOMPARE allows for rounding between doubles.
        QCOMPARE(after.x.value, 300.0 * sx);
        QCOMPARE(after.x.keyframes.at(0).value, 90.0 * sx);
        QCOMPARE(after.x.keyframes.at(1).value, -600.0 * sx);
        // Only the values move; keyframe times must not change with the size or the frame rate.
        QCOMPARE(after.x.keyframes.at(1).time, TicksPerSecond);
        QCOMPARE(after.y.value, -120.0 * sy);
        QCOMPARE(after.y.keyframes.at(0).value, 54.0 * sy);
        QCOMPARE(after.scaleX, before.scaleX);
        QCOMPARE(window.statusBar()->currentMessage(), status);
        QVERIFY(window.dirty);

        QCOMPARE(window.undoStack->count(), 1);
        QCOMPARE(window.undoStack->text(0), u"プロジェクト設定を変更"_s);
        // One undo has to bring back both the canvas size and the clip's whole transform.
        window.undoStack->undo();
        QCOMPARE(window.project.width, 1920);
        QCOMPARE(window.project.findClip(clipId)->transform, before);
    }

    // Values outside the lists show (and take) the first item; the path is
    // stored trimmed; OK without a change marks the project but adds no step.
    void projectSettingsFields()
    {
        MainWindow window;
        // Neither this rate nor the corner below is offered by the dialog's lists.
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
        // Accepting writes back what the lists show, so merely confirming replaces the unknown
        // values, and that counts as a change with an undo step.
        QCOMPARE(window.project.audioSampleRate, 44100);
        QCOMPARE(window.project.watermarkCorner, u"bottom-right"_s);
        QCOMPARE(window.undoStack->count(), 1);

        window.undoStack->clear();
        answerNextDialog([](QDialog *dialog) {
            const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
            for (QLineEdit *field : fields) {
                // Picked out by its placeholder because findChildren() goes down into all widgets,
                // and spin boxes contain line edits of their own.
                if (field->placeholderText() == u"画像を選ぶと全体に重ねます"_s)
                    field->setText(u"  /pics/logo.png \t"_s);
            }
            dialog->accept();
        });
        window.showProjectSettings();
        QCOMPARE(window.project.watermarkPath, u"/pics/logo.png"_s);

        window.undoStack->clear();
        // Reset so that the dirty flag checked below can only come from this dialog.
        window.dirty = false;
        answerNextDialog([](QDialog *dialog) { dialog->accept(); });
        window.showProjectSettings();
        QCOMPARE(window.undoStack->count(), 0);
        QVERIFY(window.dirty);

        answerNextDialog([](QDialog *dialog) {
            const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
            for (QPushButton *button : buttons) {
                // Works on the watermark path stored two dialogs earlier, which is still set in
                // the project.
                if (button->text() == u"外す"_s)
                    button->click();
            }
            dialog->accept();
        });
        window.showProjectSettings();
        QVERIFY(window.project.watermarkPath.isEmpty());

        // Cleared first, so an empty status line afterwards shows that a cancelled dialog reports
        // nothing.
        window.statusBar()->clearMessage();
        answerNextDialog([](QDialog *dialog) {
            dialog->findChildren<QSpinBox *>().at(0)->setValue(640);
            dialog->reject();
        });
        window.showProjectSettings();
        QCOMPARE(window.project.width, 1920);
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
    }

    // After the cache was emptied, a reopened project gets its thumbnails
    // and waveforms back without a new import; a waveform file of the older
    // form is replaced as well.
    void emptiedCacheComesBackOnReopen()
    {
        QTemporaryDir folder;
        const QString clip = folder.filePath(u"clip.mp4"_s);
        QVERIFY(testing::makeClipWithSound(clip));
        // Probing also writes the thumbnail and waveform files, which the next line relies on.
        const MediaAsset probed = MediaProbe::probeFile(clip);
        QVERIFY(QFile::exists(probed.thumbnailPath) && QFile::exists(probed.waveformPath));
        MediaAsset saved = probed;
        // The saved record names a waveform outside the cache, so the window has to correct the
        // path as well as make the file again.
        saved.waveformPath = folder.filePath(u"older.wave"_s);
        Project project;
        QVERIFY(project.addAsset(saved));
        const QString path = folder.filePath(u"film.vvp"_s);
        QVERIFY(project.save(path));
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Emptied after saving and before the window exists, so the files seen later must have
        // been made on opening.
        QVERIFY(QDir(cache + u"/Thumbnails"_s).removeRecursively());
        QVERIFY(QDir(cache + u"/Waveforms"_s).removeRecursively());

        MainWindow window;
        window.openProject(path);
        // The files are made in the background, so this polls for up to 30 s. The comparison with
        // the probed paths works because the same source leads to the same cache paths again.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(probed.thumbnailPath) && QFile::exists(probed.waveformPath), 30000);
        QTRY_COMPARE(window.project.assets.first().waveformPath, probed.waveformPath);
        QCOMPARE(window.project.assets.first().thumbnailPath, probed.thumbnailPath);
        // Restored cache files are no edit: the project stays unmarked even though the waveform
        // path in its record has changed.
        QVERIFY(!window.dirty);
        // The library shows the picture again, not the placeholder, once it is read.
        QCOMPARE(window.mediaLibrary->count(), 1);
        QTRY_VERIFY(window.mediaLibrary->item(0)->icon().availableSizes().contains(QSize(192, 108)));
    }

    // A source replaced by another file at the same path, before the
    // project is opened or while it is open: the record becomes the file's,
    // the library shows the new file's picture, the user is told, and the
    // export asks only for the streams the file has. The clip keeps its 3 s
    // on the timeline, though the shorter file fills only part of them.
    void replacedSourceIsReadAgain_data()
    {
        QTest::addColumn<bool>("whileOpen");
        QTest::addColumn<bool>("comingBack"); // seen on coming back to the window, before the export
        QTest::addColumn<QStringList>("replacement");
        QTest::addColumn<MediaKind>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("hasAudio");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QStringList>("exported");
        // 160×120 scaled to a width of 192 gives the 192×144 thumbnail expected below; the
        // original's 160×90 would give 192×108.
        const QStringList otherVideo{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x120:rate=30:duration=1.5"_s,
                                     u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s};
        const QStringList soundOnly{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=660:duration=1.5"_s, u"-c:a"_s, u"aac"_s};
        // 0 replaces the file before opening, 1 while the project is open, 2 while it is open and
        // the user then returns to the window. With two replacements this makes six rows.
        for (const int when : {0, 1, 2}) {
            const char *name = when == 0 ? "before opening" : when == 1 ? "while open" : "while away from the window";
            QTest::addRow("%s: other size, shorter, no sound", name)
                << (when > 0) << (when == 2) << otherVideo << MediaKind::Video << QSize(160, 120) << false
                << QSize(192, 144) << QStringList{u"video"_s};
            // QSize(0, 0) is the size recorded for sound, while QSize() is invalid and tells the
            // test to expect no thumbnail. The export still has a video stream, because the
            // timeline is drawn even without a picture source.
            QTest::addRow("%s: sound only", name) << (when > 0) << (when == 2) << soundOnly << MediaKind::Audio
                                                  << QSize(0, 0) << true << QSize()
                                                  << QStringList{u"video"_s, u"audio"_s};
        }
    }

    void replacedSourceIsReadAgain()
    {
        QFETCH(bool, whileOpen);
        QFETCH(bool, comingBack);
        QFETCH(QStringList, replacement);
        QFETCH(MediaKind, kind);
        QFETCH(QSize, size);
        QFETCH(bool, hasAudio);
        QFETCH(QSize, thumbnail);
        QFETCH(QStringList, exported);

        QTemporaryDir folder;
        const QString clip = folder.filePath(u"clip.mp4"_s);
        QVERIFY(testing::makeMedia({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x90:rate=25:duration=3"_s, u"-f"_s,
                                    u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=3"_s, u"-c:v"_s, u"libx264"_s,
                                    u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, u"-shortest"_s, clip}));
        const MediaAsset original = MediaProbe::probeFile(clip);
        QVERIFY(original.hasAudio && QFile::exists(original.thumbnailPath));
        Project saved;
        saved.width = 320;
        saved.height = 180;
        saved.frameRate = 25;
        QVERIFY(saved.addAsset(original));
        QVERIFY(!saved.addClip(saved.tracks.first().id, original.id, 0).isNull());
        const QString projectPath = folder.filePath(u"film.vvp"_s);
        QVERIFY(saved.save(projectPath));
        // The new file is made under another name and swapped in when complete. The old one has to
        // go first, since QFile::rename() does not overwrite. The chain stops at the first step
        // that fails and returns false.
        const auto replace = [&] {
            const QString made = folder.filePath(u"made.mp4"_s);
            return testing::makeMedia(replacement + QStringList{made}) && QFile::remove(clip) && QFile::rename(made, clip);
        };

        MainWindow window;
        if (!whileOpen)
            QVERIFY(replace());
        window.openProject(projectPath);
        if (whileOpen) {
            // The look at opening finds the file as it was.
            QTRY_VERIFY_WITH_TIMEOUT(!window.sourceRecheck->isBusy(), 30000);
            QCOMPARE(window.project.assets.first(), original);
            QVERIFY(!window.dirty);
            // An edit made before the file is replaced: undoing it later
            // brings back the record of the earlier file.
            {
                // The inner block ends the edit before the file is replaced, so its undo step
                // belongs to the time of the earlier record.
                ProjectEditScope scope(&window.project, window.undoStack, u"marker"_s);
                window.project.addMarker(TicksPerSecond, u"m"_s);
            }
            QVERIFY(replace());
        }
        if (comingBack) {
            // Sent by hand in place of a real switch back to the window. The look has to begin at
            // once, as the next line checks without waiting, and the record must then be corrected
            // before an export is asked for.
            emit qApp->applicationStateChanged(Qt::ApplicationActive);
            QVERIFY(window.sourceRecheck->isBusy());
            QTRY_COMPARE_WITH_TIMEOUT(window.project.assets.first().kind, kind, 30000);
            QTRY_COMPARE(window.project.assets.first().hasAudio, hasAudio);
        }

        const QString output = folder.filePath(u"out.mp4"_s);
        // Set up before the export starts, so its end cannot be missed.
        QSignalSpy finished(window.exportService, &ExportService::finished);
        answerNextDialog([](QDialog *box) { box->accept(); });
        // The export looks at the files first (an open project is looked at
        // in the background and may not have got that far), as a job.
        window.startExport(output, ExportSettings());
        // Empty when no check is under way; the export must then be running already.
        if (window.exportCheck) {
            QSignalSpy checked(window.exportCheck.data(), &SourceCheck::finished);
            QVERIFY(checked.wait(30000));
        }
        QVERIFY(window.exportService->isRunning());
        // This reference is used only up to the undo below; after that, the records are read from
        // window.project again.
        const MediaAsset &asset = window.project.assets.first();
        QCOMPARE(asset.kind, kind);
        QCOMPARE(QSize(asset.width, asset.height), size);
        QCOMPARE(asset.hasAudio, hasAudio);
        // 1.5 s in ticks, with 0.1 s of leeway because encoded streams seldom end exactly on the
        // requested time. The original's 3 s would be far outside.
        QVERIFY(std::abs(asset.duration - 1500000) < 100000);
        // The id must survive the re-reading, because it is how the clip refers to its asset.
        QCOMPARE(asset.id, original.id);
        QVERIFY(window.dirty);
        QCOMPARE(window.statusBar()->currentMessage(),
                 vvs::tr("「%1」は別のファイルに差し替えられていたため、読み込み直しました").arg(u"clip.mp4"_s));
        QVERIFY(finished.wait(60000));
        // The signal carries success first and a message second, which is printed if the export
        // failed.
        QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
        QCOMPARE(streamTypes(output), exported);

        // The new file's pictures, made after the export began: its own
        // thumbnail (or the sound's placeholder) in the library, and a
        // waveform only with sound.
        QTRY_VERIFY_WITH_TIMEOUT(!window.sourceRecheck->isMakingPictures(), 30000);
        if (thumbnail.isValid()) {
            QVERIFY(asset.thumbnailPath != original.thumbnailPath);
            QCOMPARE(QImage(asset.thumbnailPath).size(), thumbnail);
            QTRY_VERIFY(window.mediaLibrary->item(0)->icon().availableSizes().contains(thumbnail));
        } else {
            QVERIFY(asset.thumbnailPath.isEmpty());
        }
        // Holds both ways: with sound there must be a waveform, without sound there must be none.
        QCOMPARE(asset.waveformPath.isEmpty(), !hasAudio);
        QVERIFY(asset.waveformPath != original.waveformPath);

        if (whileOpen) {
            // Undoing the edit keeps the record of the file as it is now.
            window.undoStack->undo();
            // Shows that the undo really happened, so the checks on the record that follow mean
            // something.
            QVERIFY(window.project.markers.isEmpty());
            QCOMPARE(window.project.assets.first().kind, kind);
            QCOMPARE(window.project.assets.first().hasAudio, hasAudio);
            QCOMPARE(window.project.assets.first().width, size.width());
        }
        // Saved, the file holds the corrected record, in the form it always had.
        QVERIFY(window.saveProject(false));
        Project reread;
        QVERIFY(reread.load(projectPath));
        QCOMPARE(reread.assets.first().kind, kind);
        QCOMPARE(reread.assets.first().hasAudio, hasAudio);
        // The clip keeps its 3 s out point even though the asset now lasts 1.5 s.
        QCOMPARE(reread.tracks.first().clips.first().sourceOut, original.duration);
    }

    // A record of the same file that says something else (an older reading
    // of it) is corrected as well, but the file is not called replaced.
    void sameFileReadDifferentlyIsCorrected()
    {
        QTemporaryDir folder;
        const QString clip = folder.filePath(u"clip.mp4"_s);
        QVERIFY(testing::makeMedia({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x90:rate=25:duration=1"_s, u"-c:v"_s,
                                    u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, clip}));
        MediaAsset older = MediaProbe::probeFile(clip);
        // The file has 25 frames per second and no sound, so both altered fields contradict it
        // while its path and contents stay the same.
        older.frameRate = 60;
        older.hasAudio = true;
        Project saved;
        QVERIFY(saved.addAsset(older));
        const QString path = folder.filePath(u"film.vvp"_s);
        QVERIFY(saved.save(path));

        MainWindow window;
        window.openProject(path);
        QTRY_COMPARE_WITH_TIMEOUT(window.project.assets.first().frameRate, 25.0, 30000);
        QVERIFY(!window.project.assets.first().hasAudio);
        // The contents did not change, so neither does the thumbnail path, unlike after a
        // replacement.
        QCOMPARE(window.project.assets.first().thumbnailPath, older.thumbnailPath);
        QCOMPARE(window.statusBar()->currentMessage(), vvs::tr("「%1」の情報をファイルから読み直しました").arg(u"clip.mp4"_s));
        // Here saved facts about the source were corrected, so the project counts as changed,
        // unlike when only cache files were restored.
        QVERIFY(window.dirty);
    }
};

} // namespace vvs

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// moc output, required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(vvs::MainWindowServicesTest)
#include "tst_mainwindowservices.moc"
