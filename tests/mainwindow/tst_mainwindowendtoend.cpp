/*
 * Drives a real main window through two user journeys and checks the files they leave on disk. The
 * first builds short red and blue clips and a subtitle file, imports and arranges them, saves and
 * reopens the project, exports it, then measures the result with ffprobe and extracted frames. The
 * second records the screen and expects the recording among the project's assets. Dialogs block
 * their caller, so their answers are arranged before the action that opens them; results that
 * arrive later are awaited with signal spies or timed polling. Both journeys write into one
 * temporary folder, and the stored settings are cleared before each.
 */
#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "app/text/translation.h"
#include "document/effectfactories.h"
#include "document/project.h"
#include "mainwindow/screenrecordingdialog.h"
#include "media/capture/screenrecorder.h"
#include "media/export/encodertest.h"
#include "media/export/exportformats.h"
#include "media/services/mediaprobe.h"
#include "views/inspector/inspectorwidget.h"
#include "views/timeline/timelinewidget.h"

#include "mainwindowfixture.h"
#include "modaldriver.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace vvs {

namespace {

// Tick counts are divided by 1e6 below to get seconds, so Second + Second / 2 is 1500000 ticks, or
// 1.5 s.
constexpr Tick Second = TicksPerSecond;

// Gives the first match in track order, or a null id when the project has no track of that kind;
// the title step relies on the null to decide whether to add a track.
QUuid firstTrack(const Project &project, TrackKind kind)
{
    for (const Track &track : project.tracks)
        if (track.kind == kind)
            return track.id;
    return {};
}

// Paths are compared as exact strings, so pass the same spelling that was given to the import. An
// unknown path gives a null id.
QUuid assetOf(const Project &project, const QString &path)
{
    for (const MediaAsset &asset : project.assets)
        if (asset.path == path)
            return asset.id;
    return {};
}

// Returns bare values, one line per stream, because csv=p=0 leaves out the section names. If
// ffprobe cannot start or prints nothing, the result is empty and the caller's comparison fails.
QString ffprobe(const QString &entries, const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-show_entries"), entries, QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), path});
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// Writes one frame to `png` and loads it back; a failed extraction gives a null image. The time is
// printed with three decimals, so 2.625 s reaches ffmpeg unrounded.
QImage frameAt(const QString &video, double seconds, const QString &png)
{
    if (!testing::makeMedia({"-ss", QString::number(seconds, 'f', 3), "-i", video, "-frames:v", "1", png}))
        return {};
    return QImage(png);
}

// Emits the list's signal directly instead of sending mouse events, so the tile need not be
// visible. The match must be exact, since フェード is also part of クロスフェード. A failed QVERIFY leaves
// only this helper, not the test that called it.
void doubleClickTile(QStackedWidget *rooms, int page, const QString &text)
{
    auto *list = rooms->widget(page)->findChild<QListWidget *>();
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    emit list->itemDoubleClicked(items.first());
}

} // namespace

class MainWindowEndToEndTest : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

    void waitForImport(MainWindow &window, const QStringList &paths)
    {
        // The spy has to exist before the import starts, or a batch that finishes early would go
        // unseen.
        QSignalSpy done(window.mediaProbe, &MediaProbe::batchFinished);
        window.importPaths(paths);
        QVERIFY(done.wait(30000));
    }

private slots:
    void initTestCase()
    {
        testing::nameTheApplication();
        QVERIFY(work.isValid());
        // No GPU encoder on the test machine; no test encodes are run.
        for (VideoCodec codec : {VideoCodec::H264, VideoCodec::H265, VideoCodec::AV1})
            for (EncoderVendor vendor : {EncoderVendor::Nvenc, EncoderVendor::QuickSync, EncoderVendor::Amf})
                encoderProbeCache().insert(gpuEncoderName(vendor, codec), false);
    }

    // Runs before every test function, ahead of the window being built, so settings stored by one
    // test do not reach the next one's window.
    void init() { QSettings().clear(); }

    // The editor as a new user meets it: import, arrange, cut, blend, title,
    // save, reopen and export; then the file is checked frame by frame.
    void wholeEditor()
    {
        const QString red = work.filePath(QStringLiteral("red.mp4"));
        const QString blue = work.filePath(QStringLiteral("blue.mp4"));
        for (const auto &[path, colour] : {std::pair{red, "red"}, std::pair{blue, "blue"}}) {
            QVERIFY(testing::makeMedia({"-f", "lavfi", "-i", QStringLiteral("color=%1:size=320x180:rate=25").arg(colour),
                                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "3",
                                        "-pix_fmt", "yuv420p", "-c:a", "aac", path}));
        }
        const QString srt = work.filePath(QStringLiteral("words.srt"));
        QFile subtitles(srt);
        QVERIFY(subtitles.open(QIODevice::WriteOnly));
        subtitles.write("1\n00:00:04,000 --> 00:00:05,000\nhello\n\n");
        // Closing flushes the buffered text to disk before the import reads it.
        subtitles.close();

        MainWindow window;
        window.show();
        window.project.width = 320;
        window.project.height = 180;
        window.project.frameRate = 25;
        waitForImport(window, {red, blue});
        QCOMPARE(window.project.assets.size(), 2);
        answerFileDialog(srt);
        window.importSubtitles();
        int subtitleClips = 0;
        for (const Track &track : window.project.tracks)
            if (track.kind == TrackKind::Subtitle)
                subtitleClips += int(track.clips.size());
        QCOMPARE(subtitleClips, 1);

        const QUuid video = firstTrack(window.project, TrackKind::Video);
        const QUuid first = window.project.addClip(video, assetOf(window.project, red), 0);
        const QUuid second = window.project.addClip(video, assetOf(window.project, blue), 3 * Second);
        window.project.findClip(first)->sourceOut = 3 * Second;
        window.project.findClip(second)->sourceOut = 3 * Second;
        // The cut at 1.5 s falls inside the red clip, so the join between red and blue stays at 3
        // s.
        QVERIFY(window.project.splitClip(first, Second + Second / 2));

        // The tile carries only its text; the clip it applies to comes from the timeline's
        // selection, so selecting comes first.
        window.timeline->selectClip(second);
        doubleClickTile(window.roomStack, 5, QStringLiteral("クロスフェード"));
        QCOMPARE(window.project.findClip(second)->transitionIn, QStringLiteral("crossfade"));
        const Tick blendStart = window.project.findClip(second)->timelineStart;
        // The cross fade pulls the blue clip 0.75 s back over the red one, from 3 s to 2.25 s.
        QCOMPARE(blendStart, 3 * Second - 750000);

        QUuid titleTrack = firstTrack(window.project, TrackKind::Title);
        if (titleTrack.isNull())
            titleTrack = window.project.addTrack(TrackKind::Title);
        const QUuid title = window.project.addTextClip(titleTrack, 0, Second, QStringLiteral("TITLE"));
        QVERIFY(!title.isNull());
        // Large white letters are what the pixel count on the exported frame looks for.
        window.project.findClip(title)->fontSize = 40;
        window.project.findClip(title)->textColor = Qt::white;
        window.timeline->selectClip(title);
        doubleClickTile(window.roomStack, 5, QStringLiteral("フェード"));
        QCOMPARE(window.project.findClip(title)->transitionIn, QStringLiteral("fade"));

        // An effect's parameter changed in the inspector: brightness back to 0.
        window.project.findClip(first)->effects << makeBasicColorEffect(0.3, 1.0, 1.0);
        emit window.project.structureChanged();
        window.timeline->selectClip(first);
        // The field is recognised by its value: 0.3 differs from the effect's other two arguments,
        // both 1.0. Named fields are skipped, as they are not the ones sought.
        QDoubleSpinBox *brightness = nullptr;
        for (QDoubleSpinBox *spin : window.inspector->findChildren<QDoubleSpinBox *>())
            if (spin->objectName().isEmpty() && qFuzzyCompare(spin->value(), 0.3))
                brightness = spin;
        QVERIFY(brightness);
        brightness->setValue(0.0);
        QCOMPARE(window.project.findClip(first)->effects.first().parameters.value(QStringLiteral("brightness")).value,
                 0.0);
        doubleClickTile(window.roomStack, 1, QStringLiteral("フェードアウト 1秒"));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("音声プリセット「フェードアウト 1秒」を適用しました"));

        const QString saved = work.filePath(QStringLiteral("film.vvp"));
        answerFileDialog(saved);
        QVERIFY(window.saveProject(true));
        // From here on the test uses no clip ids taken before the reload, only blendStart, which
        // is a plain number.
        window.openProject(saved);
        QCOMPARE(window.project.filePath, saved);
        QCOMPARE(window.project.assets.size(), 2);

        const QString output = work.filePath(QStringLiteral("film.mp4"));
        whenModal<QDialog>([&](QDialog *dialog) {
            // click() runs the dialog's handlers before it returns, so the file name must be
            // arranged before OK is pressed.
            answerFileDialog(output);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QString outcome;
        window.exportVideo();
        answerMessageBox(QMessageBox::Ok, &outcome);
        // The export runs on after exportVideo() returns; the text of its closing message box,
        // stored in `outcome`, marks the end.
        QTRY_VERIFY_WITH_TIMEOUT(!outcome.isEmpty(), 120000);
        // The export's bar is gone; a preparation of the preview that waited
        // for the export may follow it.
        const QString barText = window.busyBar->findChild<QLabel *>()->text();
        QVERIFY2(window.busyBar->isHidden() || barText.startsWith(vvs::tr("合成プレビューを準備しています")),
                 qPrintable(barText));

        QCOMPARE(ffprobe(QStringLiteral("stream=codec_type"), output), QStringLiteral("video\naudio"));
        QCOMPARE(ffprobe(QStringLiteral("stream=width,height"), output).section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("320,180"));
        // Two 3 s clips overlapping by 0.75 s make 5.25 s. The title ends at 1 s and the subtitle
        // at 5 s, so neither lengthens the film; without the overlap it would last 6 s and fail.
        const double length = ffprobe(QStringLiteral("format=duration"), output).toDouble();
        QVERIFY2(std::abs(length - 5.25) < 0.2, qPrintable(QString::number(length)));

        // The title shows white letters over the red picture.
        const QImage titled = frameAt(output, 0.8, work.filePath(QStringLiteral("title.png")));
        QVERIFY(!titled.isNull());
        // Pure red has a qGray of about 87, far below 200, so the background does not count as
        // white.
        int white = 0;
        for (int y = 0; y < titled.height(); ++y)
            for (int x = 0; x < titled.width(); ++x)
                white += qGray(titled.pixel(x, y)) > 200 ? 1 : 0;
        QVERIFY2(white > 50, qPrintable(QString::number(white)));

        // Halfway through the cross fade red and blue are mixed.
        const QImage blend = frameAt(output, (blendStart + 375000) / 1e6, work.filePath(QStringLiteral("blend.png")));
        // The 0.75 s blend starts at 2.25 s, so its middle is at 2.625 s. An unmixed picture would
        // have one of the two channels near 0 and the other near 255, outside the 60 to 200 band.
        const QColor mid = blend.pixelColor(blend.width() / 2, blend.height() / 2);
        QVERIFY2(mid.red() > 60 && mid.red() < 200 && mid.blue() > 60 && mid.blue() < 200,
                 qPrintable(mid.name()));
    }

    void screenRecordingFromTheOptions()
    {
        MainWindow window;
        // The name is given without a suffix; the recording is expected under the same name with
        // .mp4 added.
        const QString target = work.filePath(QStringLiteral("desktop"));
        whenModal<ScreenRecordingDialog>([&](ScreenRecordingDialog *dialog) {
            answerFileDialog(target);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        // setChecked() does not emit triggered(), so the test sets the state and then calls
        // toggleScreenRecording() itself.
        window.screenRecordingAction->setChecked(true);
        // The dialog opens once the sound sources are known.
        QSignalSpy started(window.screenRecorder, &ScreenRecorder::started);
        window.toggleScreenRecording();
        QVERIFY(started.wait(30000));
        QVERIFY(window.screenRecorder->isRecording());
        QCOMPARE(window.screenRecordingAction->text(), QStringLiteral("Stop recording"));
        // ffmpeg writes the file's header once its first picture is
        // encoded; on a busy machine that can be a second after it starts.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target + QStringLiteral(".mp4")).size() > 0, 30000);
        // Records long enough for the asset to pass the 500000 tick (0.5 s) minimum checked below.
        QTest::qWait(1500);

        // Stopping leads to the new file being probed, so the end of that batch is the point at
        // which the asset can be checked.
        QSignalSpy done(window.mediaProbe, &MediaProbe::batchFinished);
        window.toggleScreenRecording();
        QVERIFY(done.wait(30000));
        QVERIFY(!window.screenRecordingAction->isChecked());
        QCOMPARE(window.project.assets.size(), 1);
        QCOMPARE(window.project.assets.first().path, target + QStringLiteral(".mp4"));
        QVERIFY2(window.project.assets.first().duration > 500000,
                 qPrintable(QString::number(window.project.assets.first().duration)));
        // The recording joins the assets only; nothing is placed on the timeline.
        int clips = 0;
        for (const Track &track : window.project.tracks)
            clips += int(track.clips.size());
        QCOMPARE(clips, 0);
    }
};

} // namespace vvs

QTEST_MAIN(vvs::MainWindowEndToEndTest)
#include "tst_mainwindowendtoend.moc"
