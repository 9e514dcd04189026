#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "app/text/translation.h"
#include "media/capture/narrationrecorder.h"
#include "media/capture/screenrecorder.h"
#include "media/export/encodertest.h"
#include "media/export/exportformats.h"
#include "media/export/exportservice.h"
#include "media/preview/previewrenderer.h"
#include "media/services/mediaprobe.h"
#include "media/services/sourcerecheck.h"
#include "views/timeline/timelinewidget.h"

#include "modaldriver.h"
#include "tests/media/capture/noisyscreen.h"
#include "tests/smallfilesystem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Presses the buttons of the message boxes that come up, in order, and
// records their titles.
class BoxAnswers : public QObject
{
public:
    explicit BoxAnswers(QList<QMessageBox::StandardButton> buttons)
        : m_buttons(std::move(buttons))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == m_last || m_buttons.isEmpty())
                return;
            m_last = box;
            titles << box->windowTitle();
            box->button(m_buttons.takeFirst())->click();
        });
        m_poll.start(5);
    }

    QStringList titles;

private:
    QTimer m_poll;
    QList<QMessageBox::StandardButton> m_buttons;
    QPointer<QMessageBox> m_last;
};

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, QStringList{u"-nostdin"_s, u"-y"_s, u"-v"_s, u"error"_s} + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

double probedSeconds(const QString &path)
{
    QProcess probe;
    probe.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format=duration"_s, u"-of"_s,
                               u"csv=p=0"_s, path});
    probe.waitForFinished(20000);
    return QString::fromLatin1(probe.readAllStandardOutput()).trimmed().toDouble();
}

quint32 littleEndian32(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
        | quint32(quint8(bytes[at + 3])) << 24;
}

} // namespace

namespace vvs {

class MainWindowJobsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"DizuVadad"_s);
        QCoreApplication::setApplicationName(u"DizuVadad Studio"_s);
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(u"source clip.mp4"_s);
        QVERIFY(runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x90:rate=30"_s, u"-f"_s, u"lavfi"_s,
                           u"-i"_s, u"sine=frequency=440:sample_rate=48000"_s, u"-t"_s, u"10"_s, u"-c:v"_s,
                           u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, m_clip}));
    }

    void init() { QSettings().clear(); }

    // No keeps the export and the window; Yes stops the export even when
    // the save question then keeps the window open.
    void closeWhileExporting()
    {
        MainWindow window;
        startLongExport(window);

        {
            BoxAnswers answers({QMessageBox::No});
            QCloseEvent event;
            window.closeEvent(&event);
            QVERIFY(!event.isAccepted());
            QCOMPARE(answers.titles, QStringList{u"Export in progress"_s});
            QVERIFY(window.exportService->isRunning());
        }
        {
            BoxAnswers answers({QMessageBox::Yes, QMessageBox::Cancel});
            QCloseEvent event;
            window.closeEvent(&event);
            QVERIFY(!event.isAccepted());
            QCOMPARE(answers.titles, (QStringList{u"Export in progress"_s, u"Unsaved changes"_s}));
            QVERIFY(!window.exportService->isRunning());
            QVERIFY(!QFile::exists(m_dir.filePath(u"long.mp4"_s)));
        }
        BoxAnswers answers({QMessageBox::Discard});
        QCloseEvent event;
        window.closeEvent(&event);
        QVERIFY(event.isAccepted());
    }

    // An export that ends while the question is up takes the question with
    // it: closing goes on (after the export's own report) to the save
    // question, and the file is complete.
    void closeQuestionGoesWhenTheExportEnds()
    {
        MainWindow window;
        startLongExport(window, 1, u"short.mp4"_s);
        QStringList titles;
        QPointer<QMessageBox> last;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == last)
                return;
            last = box;
            titles << box->windowTitle();
            if (titles.size() == 1)
                return; // left for the export's end to close
            if (QAbstractButton *discard = box->button(QMessageBox::Discard))
                discard->click();
            else
                box->button(QMessageBox::Ok)->click();
        });
        poll.start(5);
        QCloseEvent event;
        window.closeEvent(&event);
        QVERIFY(event.isAccepted());
        QCOMPARE(titles.size(), 3);
        QCOMPARE(titles.first(), u"Export in progress"_s);
        QCOMPARE(titles.last(), u"Unsaved changes"_s);
        QVERIFY(!window.exportService->isRunning());
        QVERIFY(probedSeconds(m_dir.filePath(u"short.mp4"_s)) > 9.5);
    }

    // The close lets both recordings finish their files: a complete WAV and
    // a playable MP4.
    void closeStopsTheRecordings()
    {
        const QString wav = m_dir.filePath(u"narration.wav"_s);
        const QString mp4 = m_dir.filePath(u"screen.mp4"_s);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString error;
        QVERIFY2(window.narrationRecorder->start(wav, &error), qPrintable(error));
        ScreenRecordingOptions options;
        options.frameRate = 10;
        options.region = QRect(0, 0, 160, 120);
        options.outputPath = mp4;
        QVERIFY2(window.screenRecorder->start(options, &error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(wav).size() > 4800, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(mp4).size() > 0, 20000);
        QTest::qWait(1000);

        QCloseEvent event;
        window.closeEvent(&event);
        QVERIFY(event.isAccepted());
        QVERIFY(!window.narrationRecorder->isRecording());
        QVERIFY(!window.screenRecorder->isRecording());

        QFile file(wav);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(qint64(littleEndian32(bytes, 4)), bytes.size() - 8);
        QVERIFY(probedSeconds(mp4) > 0.5);
    }

    // The bar's abort button stops a running export.
    void abortStopsTheExport()
    {
        MainWindow window;
        startLongExport(window);
        window.showJob(window.exportService, u"export"_s, true);
        window.busyBar->findChild<QPushButton *>()->click();
        QVERIFY(!window.exportService->isRunning());
        QVERIFY(window.busyBar->isHidden());
        QCOMPARE(window.statusBar()->currentMessage(), u"処理を中止しました"_s);
        window.dirty = false;
    }

    // An export holds the bar from its start to its end. A preparation of
    // the composed preview that runs gives way to it, one that an edit asks
    // for meanwhile waits, and the preparation runs once the export ended.
    void preparationWaitsForTheExport()
    {
        MainWindow window;
        window.show();
        addLongTimeline(window);
        window.prepareComposedPreview(); // as the timer would after an edit
        QVERIFY(window.previewRenderer->isTimelineRendering());

        window.startExport(m_dir.filePath(u"waiting.mp4"_s), ExportSettings());
        QVERIFY(window.exportService->isRunning());
        QVERIFY(!window.previewRenderer->isTimelineRendering());
        auto *label = window.busyBar->findChild<QLabel *>();
        auto *abort = window.busyBar->findChild<QPushButton *>();
        const auto showsTheExport = [&] { return label->text().startsWith(vvs::tr("書き出し中")) && !abort->isHidden(); };
        QVERIFY(showsTheExport());

        // An effect change during the export.
        window.timeline->selectClip(window.project.tracks.first().clips.first().id);
        window.applyEffectPreset(u"style.grayscale"_s, u"白黒"_s);
        QVERIFY(window.autoPreviewTimer->isActive());
        window.prepareComposedPreview(); // as the timer would
        QVERIFY(!window.previewRenderer->isTimelineRendering());
        QCOMPARE(window.statusBar()->currentMessage(), vvs::tr("合成プレビューは実行中の処理が終わってから準備します"));
        QTest::qWait(1000);
        QVERIFY(showsTheExport());

        abort->click();
        QVERIFY(!window.exportService->isRunning());
        QCOMPARE(window.statusBar()->currentMessage(), vvs::tr("処理を中止しました"));
        QVERIFY(window.previewRenderer->isTimelineRendering());
        QVERIFY(label->text().startsWith(vvs::tr("合成プレビューを準備しています")));
        QVERIFY(abort->isHidden());
        window.previewRenderer->cancelTimelineRender();
        QVERIFY(window.busyBar->isHidden());
        window.dirty = false;
    }

    // An export on a hardware encoder not yet tested waits for the test as a
    // job, refuses a second export meanwhile, and falls back to the CPU with
    // the notice when the encoder cannot be used (no GPU on the test machine).
    // Its abort drops the export; the test's answer then starts nothing.
    void exportWaitsForItsEncoderTest()
    {
        const QString nvenc = gpuEncoderName(EncoderVendor::Nvenc, VideoCodec::H264);
        encoderProbeCache().remove(nvenc);
        MainWindow window;
        addLongTimeline(window, 1);
        ExportSettings settings;
        settings.encoder = EncoderVendor::Nvenc;
        settings.codec = VideoCodec::H264;
        auto *label = window.busyBar->findChild<QLabel *>();
        auto *abort = window.busyBar->findChild<QPushButton *>();

        {
            BoxAnswers answers({QMessageBox::Ok, QMessageBox::Ok});
            QSignalSpy finished(window.exportService, &ExportService::finished);
            window.startExport(m_dir.filePath(u"gpu.mp4"_s), settings);
            QVERIFY(!window.exportService->isRunning());
            QCOMPARE(label->text(), vvs::tr("GPUエンコーダーを確かめています"));
            QVERIFY(!abort->isHidden());
            window.startExport(m_dir.filePath(u"second.mp4"_s), ExportSettings());
            QCOMPARE(answers.titles, QStringList{QCoreApplication::translate("vvs::MainWindow", "Export error")});
            QVERIFY(finished.wait(60000));
            QVERIFY(finished.first().at(0).toBool());
            QVERIFY2(finished.first().at(1).toString().contains(
                         vvs::tr("選んだGPUエンコーダー（%1）はこのPCで使えなかったため、CPUで書き出しました").arg(nvenc)),
                     qPrintable(finished.first().at(1).toString()));
            QTRY_COMPARE(answers.titles.size(), 2);
            QVERIFY(QFile::exists(m_dir.filePath(u"gpu.mp4"_s)));
            QVERIFY(!QFile::exists(m_dir.filePath(u"second.mp4"_s)));
        }

        encoderProbeCache().remove(nvenc);
        QSignalSpy answered(&EncoderTests::instance(), &EncoderTests::answered);
        window.startExport(m_dir.filePath(u"dropped.mp4"_s), settings);
        QVERIFY(!abort->isHidden());
        abort->click();
        QCOMPARE(window.statusBar()->currentMessage(), vvs::tr("処理を中止しました"));
        // The check is gone from the bar; a preview it held back, if any, is
        // prepared again.
        if (!window.busyBar->isHidden()) {
            QVERIFY(window.previewRenderer->isTimelineRendering());
            QVERIFY(label->text() != vvs::tr("GPUエンコーダーを確かめています"));
        }
        QVERIFY(answered.wait(60000));
        QCoreApplication::processEvents();
        QVERIFY(!window.exportService->isRunning());
        QVERIFY(!QFile::exists(m_dir.filePath(u"dropped.mp4"_s)));
        window.dirty = false;
    }

    // "Stop now" on a render that playback waits for stops it, and nothing
    // plays afterwards.
    void stopNowStopsTheRenderPlaybackWaitsFor()
    {
        MainWindow window;
        window.show();
        addLongTimeline(window);
        window.setAutoPrepareComposedPreview(false);
        window.togglePlayback();
        QVERIFY(window.playComposedWhenReady);
        QVERIFY(window.previewRenderer->isTimelineRendering());
        window.busyBar->findChild<QPushButton *>()->click();
        QVERIFY(!window.previewRenderer->isTimelineRendering());
        QVERIFY(!window.playComposedWhenReady);
        QVERIFY(window.busyBar->isHidden());
        QCOMPARE(window.statusBar()->currentMessage(), vvs::tr("処理を中止しました"));
        QTest::qWait(500);
        QVERIFY(!window.isPlaying());
        window.dirty = false;
    }

    // Last: it takes the sound server away from every later test.
    // A screen recording onto a disk that fills before its first picture is
    // written, and a narration whose sound server goes before its first
    // sample is: each says that nothing could be recorded and why, leaves
    // no file and adds nothing, and its entry is ready to record again.
    void recordingsThatKeptNothingSaySo()
    {
        SmallFileSystem disk(256 * 1024);
        if (!disk.isMounted())
            QSKIP("needs the right to mount a small tmpfs");
        QVERIFY(disk.leaveFree(8192));
        const QRect area(0, 0, 320, 180);
        testing::NoisyScreen noise(area);
        QVERIFY(noise.isShown());
        MainWindow window;
        ScreenRecordingOptions options;
        options.frameRate = 15;
        options.region = area;
        options.outputPath = disk.filePath(u"screen.mp4"_s);
        QSignalSpy screenFailed(window.screenRecorder, &ScreenRecorder::failed);
        QString error;
        QVERIFY2(window.screenRecorder->start(options, &error), qPrintable(error));
        QVERIFY(window.screenRecordingAction->isChecked());
        QVERIFY(screenFailed.wait(30000));
        const QString screenMessage = window.statusBar()->currentMessage();
        QVERIFY2(screenMessage.startsWith(u"何も録画できませんでした: "_s)
                     && screenMessage.endsWith(u"No space left on device"_s),
                 qPrintable(screenMessage));
        QVERIFY(!QFileInfo::exists(options.outputPath));
        QVERIFY(!window.screenRecordingAction->isChecked());
        QCOMPARE(window.screenRecordingAction->text(), u"Record the screen..."_s);

        const QString wav = m_dir.filePath(u"nothing.wav"_s);
        answerFileDialog(wav);
        window.narrationAction->setChecked(true); // as the menu does before the command
        window.toggleNarrationRecording();
        QVERIFY(window.narrationRecorder->isRecording());
        QCOMPARE(window.narrationAction->text(), u"ナレーション録音を停止"_s);
        // Before the event loop turns, which is when samples are written.
        QProcess pactl;
        pactl.start(u"pactl"_s, {u"unload-module"_s, u"module-native-protocol-unix"_s});
        QVERIFY(pactl.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!window.narrationRecorder->isRecording(), 10000);
        QCOMPARE(window.statusBar()->currentMessage(),
                 u"ナレーションを何も録音できませんでした: マイク入力でエラーが発生しました"_s);
        QVERIFY(!QFileInfo::exists(wav));
        QVERIFY(!window.narrationAction->isChecked());
        QCOMPARE(window.narrationAction->text(), u"ナレーション録音を開始…"_s);
        QVERIFY(window.pendingNarrationPath.isEmpty());
        QVERIFY(window.project.assets.isEmpty());
    }

private:
    // Ten minutes of a small canvas: long enough to be running throughout.
    void addLongTimeline(MainWindow &window, int clips = 60)
    {
        const MediaAsset asset = MediaProbe::probeFile(m_clip);
        QVERIFY(asset.kind == MediaKind::Video);
        window.project.addAsset(asset);
        // Probed as it is now, as the import's own probe is: no check before an export.
        window.sourceRecheck->remember(asset);
        window.project.width = 320;
        window.project.height = 180;
        const QUuid track = window.project.tracks.first().id;
        for (int i = 0; i < clips; ++i)
            QVERIFY(!window.project.addClip(track, asset.id, Tick(i) * 10 * TicksPerSecond).isNull());
    }

    void startLongExport(MainWindow &window, int clips = 60, const QString &name = u"long.mp4"_s)
    {
        addLongTimeline(window, clips);
        QString error;
        QVERIFY2(window.exportService->start(window.project, m_dir.filePath(name), &error, ExportSettings()),
                 qPrintable(error));
        QVERIFY(window.exportService->isRunning());
    }

    QTemporaryDir m_dir;
    QString m_clip;
};

} // namespace vvs

QTEST_MAIN(vvs::MainWindowJobsTest)
#include "tst_mainwindowjobs.moc"
