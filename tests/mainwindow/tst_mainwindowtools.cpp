/*
 * Tests the main window's editing and export commands on real media. initTestCase() generates
 * short clips with known content, and the tests import them through the media probe, place them on
 * tracks and then trigger a command. Probing, detection and export finish later from the event
 * loop, so tests wait on a signal or poll for the result. Answers to modal dialogs have to be
 * registered before the call that opens them. Results are read from the undo stack, the status bar
 * and the project, and exported files are checked with ffprobe.
 */
#include "mainwindow/mainwindow.h"

#include "app/busybar.h"
#include "document/project.h"
#include "mainwindow/batchexportdialog.h"
#include "mainwindow/roompages.h"
#include "media/export/exportservice.h"
#include "media/export/framesavejob.h"
#include "media/services/mediaprobe.h"
#include "views/timeline/timelinewidget.h"

#include "mainwindowfixture.h"
#include "modaldriver.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <sys/stat.h>

namespace vvs {

namespace {

// Shorthand for times on the timeline. The numbers used further down imply a million ticks per
// second: 6.5 s is 6500000 and 5 ms is 5000.
constexpr Tick Second = TicksPerSecond;

// Takes the first track of the kind in stored order. A null id means there is none, which the
// narration test uses to show that a track is gone again.
QUuid firstTrack(const Project &project, TrackKind kind)
{
    for (const Track &track : project.tracks)
        if (track.kind == kind)
            return track.id;
    return {};
}

// Finds a command on a page of the room stack by its exact text; page is the index in the stack,
// and that page must contain a list widget. Returns null when no tile has the text.
QListWidgetItem *tile(QStackedWidget *rooms, int page, const QString &text)
{
    auto *list = rooms->widget(page)->findChild<QListWidget *>();
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
}

// Runs ffprobe and returns its trimmed standard output. Error messages go to the other channel, so
// a file that cannot be read gives an empty string and fails the caller's comparison.
QString ffprobe(const QStringList &args)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), QStringList{QStringLiteral("-v"), QStringLiteral("error")} + args);
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace

// The generated media live in a temporary folder owned by the test object, so they are there for
// all tests and are removed together with it.
class MainWindowToolsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    QString videoWithSound; // 4 s testsrc + sine
    QString quietMiddle;    // 6 s: tone, 2 s of silence, tone
    QString twoScenes;      // 4 s: red then blue
    QString voice;          // 2 s WAV

    // Imports the files through the probe, as a user's import does.
    void importAll(MainWindow &window, const QStringList &paths)
    {
        // wait() counts only signals that arrive while it runs, so this relies on the batch
        // finishing from the event loop, not inside importPaths().
        QSignalSpy done(window.mediaProbe, &MediaProbe::batchFinished);
        window.importPaths(paths);
        QVERIFY(done.wait(30000));
    }

    // Looks the asset up by its path, so the file must have been imported before. Several calls
    // with one path make several clips of one asset. A file that is not in the library gives a
    // null id.
    QUuid placed(MainWindow &window, const QString &path, TrackKind kind, Tick start = 0)
    {
        for (const MediaAsset &asset : window.project.assets)
            if (asset.path == path)
                return window.project.addClip(firstTrack(window.project, kind), asset.id, start);
        return {};
    }

private slots:
    // Runs once and generates the media for all tests. The names are set first because QSettings()
    // depends on them.
    void initTestCase()
    {
        testing::nameTheApplication();
        QVERIFY(media.isValid());
        videoWithSound = media.filePath(QStringLiteral("clip.mp4"));
        // Both generators run without end, so the four-second limit is what makes the file finite.
        QVERIFY(testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000", "-t", "4", "-pix_fmt", "yuv420p",
                                    "-c:a", "aac", videoWithSound}));
        quietMiddle = media.filePath(QStringLiteral("quiet.wav"));
        // The volume is zero between seconds 2 and 4. eval=frame computes the expression anew for
        // each frame; without it the filter would compute it once and the volume would not change
        // over time.
        QVERIFY(testing::makeMedia({"-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000:duration=6,volume='if(between(t,2,4),0,1)':eval=frame",
                                    quietMiddle}));
        twoScenes = media.filePath(QStringLiteral("scenes.mp4"));
        // Two plain colours joined without a transition leave exactly one scene change, at 2 s.
        QVERIFY(testing::makeMedia({"-f", "lavfi", "-i", "color=red:size=160x90:rate=25:duration=2", "-f", "lavfi",
                                    "-i", "color=blue:size=160x90:rate=25:duration=2", "-filter_complex",
                                    "[0][1]concat=n=2:v=1", "-pix_fmt", "yuv420p", twoScenes}));
        voice = media.filePath(QStringLiteral("voice.wav"));
        QVERIFY(testing::makeMedia({"-f", "lavfi", "-i", "sine=frequency=300:duration=2", voice}));
    }

    void init() { QSettings().clear(); }

    // Each room command's effect, as one undo step; a refusal leaves none.
    void roomCommands_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("tileText");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QString>("status");
        QTest::newRow("audio preset") << 1 << "フェードイン 1秒" << false << true << "音声プリセット「フェードイン 1秒」を適用しました";
        QTest::newRow("effect") << 3 << "ガウスぼかし" << false << true << "「ガウスぼかし」を適用しました";
        QTest::newRow("placement") << 6 << "左上" << false << true << "「左上」を適用しました";
        QTest::newRow("mask") << 6 << "楕円マスク" << false << true << "「楕円マスク」を適用しました";
        QTest::newRow("closing transition") << 5 << "円形に閉じる" << false << true << "トランジション「円形に閉じる」を適用しました";
        // No clip touches the selected one, so there is nothing to fade from. The command must
        // refuse and leave no undo step.
        QTest::newRow("crossfade without a neighbour") << 5 << "クロスフェード" << false << false << "直前に接するクリップが必要です";
        QTest::newRow("film canvas") << 7 << "映画 24p" << false << true << "映画 24pを適用しました（3840×2160 / 24 fps）";
        // All three clips are selected, but the layout takes exactly two, so nothing may change.
        QTest::newRow("two across with three clips") << 7 << "2画面分割" << true << false << "動画または画像クリップを2本選択してください";
    }

    // Runs one command per row on the same timeline and compares the message and the number of
    // undo steps.
    void roomCommands()
    {
        QFETCH(int, page);
        QFETCH(QString, tileText);
        QFETCH(bool, selectAll);
        QFETCH(bool, changes);
        QFETCH(QString, status);
        MainWindow window;
        importAll(window, {videoWithSound});
        // Each clip is 4 s long, so they cover 1 to 5, 10 to 14 and 20 to 24 s. The gaps are what
        // makes the crossfade row fail.
        const QUuid clip = placed(window, videoWithSound, TrackKind::Video, Second);
        // Set beforehand so that the closing transition row can show that it changes only the end
        // of the clip and leaves its start alone.
        window.project.findClip(clip)->transitionIn = QStringLiteral("fade");
        placed(window, videoWithSound, TrackKind::Video, 10 * Second);
        placed(window, videoWithSound, TrackKind::Video, 20 * Second);
        if (selectAll)
            window.timeline->selectAll();
        else
            window.timeline->selectClip(clip);
        // Drops whatever the preparation put on the stack, so the count below belongs to the
        // command alone.
        window.undoStack->clear();

        QListWidgetItem *item = tile(window.roomStack, page, tileText);
        QVERIFY(item);
        // Emits the signal a double click would cause, so neither a visible window nor mouse
        // positions are needed.
        emit item->listWidget()->itemDoubleClicked(item);
        QCOMPARE(window.statusBar()->currentMessage(), status);
        QCOMPARE(window.undoStack->count(), changes ? 1 : 0);
        if (tileText == QStringLiteral("円形に閉じる")) {
            QCOMPARE(window.project.findClip(clip)->transitionOut, QStringLiteral("iris-out"));
            QCOMPARE(window.project.findClip(clip)->transitionIn, QStringLiteral("fade"));
        }
    }

    void crossfadeThenOtherTransitionIsOneStep()
    {
        MainWindow window;
        importAll(window, {videoWithSound});
        placed(window, videoWithSound, TrackKind::Video, 0);
        // The first clip ends at 4 s, exactly where this one starts, so the two touch and a
        // crossfade is possible.
        const QUuid second = placed(window, videoWithSound, TrackKind::Video, 4 * Second);
        window.timeline->selectClip(second);
        emit window.roomStack->widget(5)->findChild<QListWidget *>()->itemDoubleClicked(
            tile(window.roomStack, 5, QStringLiteral("クロスフェード")));
        QCOMPARE(window.project.findClip(second)->transitionIn, QStringLiteral("crossfade"));
        // A crossfade needs both clips at the same time, so the second one is moved to the left
        // over the end of the first.
        QVERIFY(window.project.findClip(second)->timelineStart < 4 * Second);
        window.undoStack->clear();
        // A plain fade needs no overlap. Switching to it must also move the clip back to 4 s,
        // within the same undo step.
        emit window.roomStack->widget(5)->findChild<QListWidget *>()->itemDoubleClicked(
            tile(window.roomStack, 5, QStringLiteral("フェード")));
        QCOMPARE(window.project.findClip(second)->transitionIn, QStringLiteral("fade"));
        QCOMPARE(window.project.findClip(second)->timelineStart, 4 * Second);
        QCOMPARE(window.undoStack->count(), 1);
    }

    // Hidden files and folders are skipped and a link loop does not trap
    // the walk.
    void folderImport()
    {
        QTemporaryDir folder;
        QDir root(folder.path());
        QVERIFY(root.mkpath(QStringLiteral("sub")));
        QVERIFY(root.mkpath(QStringLiteral(".hidden")));
        QVERIFY(QFile::copy(videoWithSound, root.filePath(QStringLiteral("a.mp4"))));
        QVERIFY(QFile::copy(voice, root.filePath(QStringLiteral("sub/b.wav"))));
        QVERIFY(QFile::copy(voice, root.filePath(QStringLiteral(".c.wav"))));
        QVERIFY(QFile::copy(voice, root.filePath(QStringLiteral(".hidden/d.wav"))));
        // A link from the subfolder back to the root: a walk that followed it blindly would never
        // end.
        QVERIFY(QFile::link(folder.path(), root.filePath(QStringLiteral("sub/loop"))));
        // An ordinary visible file that is not media, so it has to be left out by its type.
        QFile text(root.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();

        MainWindow window;
        QSignalSpy done(window.mediaProbe, &MediaProbe::batchFinished);
        // Registered before importFolder(), which blocks in the folder dialog until it is
        // answered.
        answerFileDialog(folder.path());
        window.importFolder();
        QVERIFY(done.wait(30000));
        QStringList names;
        for (const MediaAsset &asset : window.project.assets)
            names << QFileInfo(asset.path).fileName();
        // Sorted because the order of the import is not part of what is tested.
        names.sort();
        QCOMPARE(names, (QStringList{"a.mp4", "b.wav"}));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Import complete"));
    }

    // Files the probe refuses are named with their reasons; none of them
    // reaches the library.
    void failedImportsAreNamed()
    {
        QTemporaryDir folder;
        QDir root(folder.path());
        QVERIFY(QFile::copy(videoWithSound, root.filePath(QStringLiteral("a.mp4"))));
        QFile empty(root.filePath(QStringLiteral("empty.mp4")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // Opening a named pipe for reading waits until somebody writes to it. The file must
        // therefore be refused by its type, before anything tries to read it.
        QVERIFY(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("pipe.mp4"))).constData(), 0600) == 0);

        MainWindow window;
        QSignalSpy done(window.mediaProbe, &MediaProbe::batchFinished);
        window.importPaths({root.filePath(QStringLiteral("a.mp4")), root.filePath(QStringLiteral("empty.mp4")),
                            root.filePath(QStringLiteral("pipe.mp4"))});
        QVERIFY(done.wait(30000));
        QCOMPARE(window.project.assets.size(), 1);
        const QString message = window.statusBar()->currentMessage();
        // The counts are files loaded out of files given: one of three.
        QVERIFY2(message.startsWith(QStringLiteral("1 / 3 個のファイルを読み込みました: ")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("pipe.mp4: 通常のファイルではありません")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("empty.mp4: ")), qPrintable(message));
        // Nothing answered this box, so it does not block the import. It is found as a child of
        // the window instead.
        auto *box = window.findChild<QMessageBox *>();
        QVERIFY(box);
        // One line for each refused file: the empty one and the pipe.
        QCOMPARE(box->informativeText().split(QLatin1Char('\n')).size(), 2);
    }

    void subtitlesAndMediaInfo()
    {
        MainWindow window;
        window.undoStack->clear();
        // An empty path comes first: the import must then add no undo step.
        answerFileDialog(QString());
        window.importSubtitles();
        QCOMPARE(window.undoStack->count(), 0);

        QTemporaryDir out;
        const QString srt = QDir(out.path()).filePath(QStringLiteral("in.srt"));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The percent sign would be damaged if the text were ever used as a format string. The
        // export below must return it unchanged.
        file.write("1\n00:00:01,000 --> 00:00:02,500\n50% off\n\n");
        // Closing flushes the text, which would otherwise not have to be on disk when the import
        // reads the file.
        file.close();
        answerFileDialog(srt);
        window.importSubtitlesFromRoom();
        QCOMPARE(window.undoStack->count(), 1);

        // The name has no extension, so the export has to add ".srt" itself.
        answerFileDialog(QDir(out.path()).filePath(QStringLiteral("out")));
        window.exportSubtitles();
        QFile written(QDir(out.path()).filePath(QStringLiteral("out.srt")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("50% off"));

        // With no clip selected the command answers in the status bar. A message box here would
        // block, as no answer is registered.
        window.showMediaInfo();
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("タイムラインでクリップを選択してください"));
        importAll(window, {videoWithSound});
        window.timeline->selectClip(placed(window, videoWithSound, TrackKind::Video));
        QString info;
        // The text of the box is copied into info, as the box is gone when showMediaInfo()
        // returns.
        answerMessageBox(QMessageBox::Ok, &info);
        window.showMediaInfo();
        QVERIFY2(info.contains(QStringLiteral("160 × 90")), qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("clip.mp4")));
    }

    // Detection takes one dialog before it and one after: the input first, then the question that
    // names how many places were found.
    void silenceCutting()
    {
        MainWindow window;
        importAll(window, {quietMiddle});
        const QUuid clip = placed(window, quietMiddle, TrackKind::Audio);
        // Makes sure the clip covers all six seconds, including the tone after the silence.
        window.project.findClip(clip)->sourceOut = 6 * Second;
        window.timeline->selectClip(clip);
        window.undoStack->clear();

        whenModal<QInputDialog>([](QInputDialog *dialog) {
            dialog->setDoubleValue(1.0);
            dialog->accept();
        });
        QString question;
        answerMessageBox(QMessageBox::Yes, &question);
        window.detectSilence();
        // Detection runs in the background, so detectSilence() returns early. The undo step
        // appears only after the question has been answered with Yes.
        QTRY_VERIFY_WITH_TIMEOUT(window.undoStack->count() == 1, 30000);
        QVERIFY2(question.contains(QStringLiteral("1か所")), qPrintable(question));
        QCOMPARE(window.undoStack->text(0), QStringLiteral("無音の部分を切り取る"));
        // isHidden() tells the bar's own state, also when the window around it is not on screen.
        QVERIFY(window.busyBar->isHidden());
        // Adds up the source length of all clips that are left. Of 6 s about 2 are silent, so
        // about 4 remain; the limit of 5 s leaves room for margins kept around the cut.
        Tick total = 0;
        for (const Track &track : window.project.tracks)
            for (const Clip &c : track.clips)
                total += c.sourceOut - c.sourceIn;
        QVERIFY(total < 5 * Second);
    }

    void sceneSplitting()
    {
        MainWindow window;
        importAll(window, {twoScenes});
        const QUuid clip = placed(window, twoScenes, TrackKind::Video);
        window.project.findClip(clip)->sourceOut = 4 * Second;
        window.timeline->selectClip(clip);
        window.undoStack->clear();
        window.detectSceneChanges();
        // No question is registered here: the splits are made as soon as the analysis ends.
        QTRY_VERIFY_WITH_TIMEOUT(window.undoStack->count() == 1, 30000);
        int clips = 0;
        for (const Track &track : window.project.tracks)
            clips += int(track.clips.size());
        // One change of colour gives one cut, and one cut makes two clips out of one.
        QCOMPARE(clips, 2);
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("1か所で分割しました"));
    }

    void narrationPlacement_data()
    {
        QTest::addColumn<int>("selected"); // 0 audio track, 1 video track, 2 no audio tracks at all
        QTest::newRow("selected audio track") << 0;
        QTest::newRow("video track selected") << 1;
        QTest::newRow("no audio track") << 2;
    }

    void narrationPlacement()
    {
        QFETCH(int, selected);
        MainWindow window;
        QUuid second;
        if (selected == 2) {
            // Runs backwards because removeAt() shifts the later tracks down; going forwards would
            // skip the track after each removed one.
            for (int i = int(window.project.tracks.size()) - 1; i >= 0; --i)
                if (window.project.tracks.at(i).kind == TrackKind::Audio)
                    window.project.tracks.removeAt(i);
        } else {
            // An additional audio track, so that "the selected track" and "the first audio track"
            // are two different answers.
            second = window.project.addTrack(TrackKind::Audio);
        }
        window.timeline->selectTrack(selected == 0 ? second : firstTrack(window.project, TrackKind::Video));
        window.timeline->setPlayhead(3 * Second);
        window.undoStack->clear();

        QSignalSpy done(window.mediaProbe, &MediaProbe::batchFinished);
        // Plays the end of a recording. The file goes through the probe like any import, and the
        // clip is placed only when that batch is done.
        window.onNarrationFinished(voice, 2.0);
        QVERIFY(done.wait(30000));
        // Emptied once the clip is placed; otherwise a later import could be taken for the
        // narration again.
        QVERIFY(window.pendingNarrationPath.isEmpty());
        QCOMPARE(window.undoStack->count(), 1);
        const Track *target = nullptr;
        // The timeline was empty, so the track that has a clip now is the one the narration chose.
        for (const Track &track : window.project.tracks)
            if (!track.clips.isEmpty())
                target = &track;
        QVERIFY(target);
        QCOMPARE(target->kind, TrackKind::Audio);
        QCOMPARE(target->clips.first().timelineStart, 3 * Second);
        if (selected == 0)
            QCOMPARE(target->id, second);
        // A video track cannot take sound, so the first audio track is used, not the one added
        // above.
        if (selected == 1)
            QCOMPARE(target->id, firstTrack(window.project, TrackKind::Audio));
        if (selected == 2) {
            QCOMPARE(target->name, QStringLiteral("ナレーション"));
            // The new track and its clip are one step, so a single undo removes both. The imported
            // file stays in the library.
            window.undoStack->undo();
            QVERIFY(firstTrack(window.project, TrackKind::Audio).isNull());
            QCOMPARE(window.project.assets.size(), 1);
        }
    }

    void exportFromTheDialog()
    {
        MainWindow window;
        // The preview's preparation would take the bar once the export ends.
        window.setAutoPrepareComposedPreview(false);
        importAll(window, {videoWithSound});
        placed(window, videoWithSound, TrackKind::Video);
        QTemporaryDir out;
        const QString target = QDir(out.path()).filePath(QStringLiteral("film.mp4"));
        // Runs while the export dialog is open. The file dialog appears in response to OK, so its
        // answer must be registered before the click.
        whenModal<QDialog>([&](QDialog *dialog) {
            answerFileDialog(target);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        window.exportVideo();
        // exportVideo() has returned while the export still runs, and the bar shows that.
        QVERIFY(!window.busyBar->isHidden());

        // A second export while one runs is refused without touching the bar.
        window.timeline->setInPoint(0);
        window.timeline->setOutPoint(Second);
        answerFileDialog(QDir(out.path()).filePath(QStringLiteral("sound.flac")));
        QString refusal;
        answerMessageBox(QMessageBox::Ok, &refusal);
        // The first export still runs, so this one has to end in a message instead of starting.
        window.exportAudioOnly();
        QVERIFY(!refusal.isEmpty());
        QVERIFY(!window.busyBar->isHidden());

        QString outcome;
        // Registered only now, so the refusal above cannot use up the answer meant for the end of
        // the first export.
        answerMessageBox(QMessageBox::Ok, &outcome);
        QTRY_VERIFY_WITH_TIMEOUT(!outcome.isEmpty(), 60000);
        QVERIFY(window.busyBar->isHidden());
        QVERIFY(QFile::exists(target));
        // One line per stream, in file order. The sound of the clip must have been exported along
        // with the picture.
        QCOMPARE(ffprobe({"-show_entries", "stream=codec_type", "-of", "csv=p=0", target}),
                 QStringLiteral("video\naudio"));
    }

    // Every output kind of the dialog, one second of the timeline each.
    void exportKinds_data()
    {
        // The format's number as stored in the combo box entry, which need not be its position in
        // the list.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("codec");
        QTest::newRow("H.264 MP4") << 0 << "k.mp4" << "h264";
        QTest::newRow("H.265 MP4") << 1 << "k.mp4" << "hevc";
        QTest::newRow("H.264 MOV") << 2 << "k.mov" << "h264";
        QTest::newRow("H.264 MKV") << 4 << "k.mkv" << "h264";
        QTest::newRow("VP9 WebM") << 5 << "k.webm" << "vp9";
        QTest::newRow("GIF") << 6 << "k.gif" << "gif";
        // A sequence writes one file per frame, so the typed "k" becomes a numbered name and the
        // first picture is checked.
        QTest::newRow("PNG sequence") << 7 << "k_00001.png" << "png";
    }

    void exportKinds()
    {
        QFETCH(int, format);
        QFETCH(QString, file);
        QFETCH(QString, codec);
        MainWindow window;
        // A small canvas and a one-second range keep the work of each encoder low.
        window.project.width = 320;
        window.project.height = 180;
        importAll(window, {videoWithSound});
        placed(window, videoWithSound, TrackKind::Video);
        window.timeline->setInPoint(0);
        window.timeline->setOutPoint(Second);
        QTemporaryDir out;
        whenModal<QDialog>([&](QDialog *dialog) {
            auto *formats = dialog->findChild<QComboBox *>(QStringLiteral("exportFormat"));
            // findData() turns the format number into a row, so the test does not depend on the
            // order of the entries.
            formats->setCurrentIndex(formats->findData(format));
            // Typed without an extension in each row, so the export has to choose the ending that
            // fits the format.
            answerFileDialog(QDir(out.path()).filePath(QStringLiteral("k")));
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        window.exportVideo();
        QString outcome;
        answerMessageBox(QMessageBox::Ok, &outcome);
        QTRY_VERIFY_WITH_TIMEOUT(!outcome.isEmpty(), 120000);
        const QString path = QDir(out.path()).filePath(file);
        // Shows the text of the final box when the file is missing, since that text may hold the
        // encoder's reason.
        QVERIFY2(QFile::exists(path), qPrintable(outcome));
        QCOMPARE(ffprobe({"-select_streams", "v:0", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path}),
                 codec);
    }

    void audioOnlyByExtensionAndFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("codec");
        // The typed ending decides, whatever filter the dialog has selected.
        QTest::newRow("extension wins") << "a.flac" << "" << "a.flac" << "flac";
        // Nothing in the name tells the format, so the chosen filter supplies both the ending and
        // the codec.
        QTest::newRow("filter when no extension") << "b" << "WAV音声 (*.wav)" << "b.wav" << "pcm_s16le";
    }

    void audioOnlyByExtensionAndFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, file);
        QFETCH(QString, codec);
        MainWindow window;
        importAll(window, {videoWithSound});
        placed(window, videoWithSound, TrackKind::Video);
        // In at 1 s and out at 2 s: just one second may be exported.
        window.timeline->setInPoint(Second);
        window.timeline->setOutPoint(2 * Second);
        QTemporaryDir out;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            if (!filter.isEmpty())
                dialog->selectNameFilter(filter);
            // The folder is set before the name is selected, because changing it afterwards could
            // disturb the selection.
            dialog->setDirectory(out.path());
            // A name field that has the focus keeps its text through
            // selectFile: accept only once the dialog reports the typed name.
            acceptWhenSelected(dialog, QDir(out.path()).filePath(typed), 3000);
        });
        window.exportAudioOnly();
        QString outcome;
        answerMessageBox(QMessageBox::Ok, &outcome);
        QTRY_VERIFY_WITH_TIMEOUT(!outcome.isEmpty(), 60000);
        const QString path = QDir(out.path()).filePath(file);
        QVERIFY2(QFile::exists(path), qPrintable(outcome + QDir(out.path()).entryList(QDir::Files).join(QLatin1Char(' '))));
        QCOMPARE(ffprobe({"-show_entries", "stream=codec_name", "-of", "csv=p=0", path}), codec);
        const double length = ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", path}).toDouble();
        // Compressed audio is written in whole blocks, so the length may differ slightly from one
        // second. The whole clip would be 4 s and fail clearly.
        QVERIFY2(length > 0.9 && length < 1.2, qPrintable(QString::number(length)));
    }

    void frameCapture()
    {
        MainWindow window;
        // Without any clip there is no picture to save, so the command must stop before it opens a
        // file dialog.
        window.saveCurrentFrame();
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("タイムラインに素材がありません"));

        importAll(window, {videoWithSound});
        placed(window, videoWithSound, TrackKind::Video);
        window.timeline->setPlayhead(Second);
        QTemporaryDir out;
        answerFileDialog(QDir(out.path()).filePath(QStringLiteral("still")));
        QSignalSpy saved(window.frameSaveJob, &FrameSaveJob::finished);
        window.saveCurrentFrame();
        QVERIFY(saved.wait(60000));
        const QImage still(QDir(out.path()).filePath(QStringLiteral("still.png")));
        // The picture has the size of the project canvas, not the 160 by 90 of the clip.
        QCOMPARE(still.size(), QSize(1920, 1080));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("画像を保存しました: still.png"));
    }

    void batchFromTheWindow()
    {
        MainWindow window;
        QTemporaryDir out;
        // Never saved, answered No: the queue starts empty.
        answerMessageBox(QMessageBox::No);
        // Registered after the question's answer and before the call, as both dialogs come up
        // inside showBatchExport().
        whenModal<BatchExportDialog>([](BatchExportDialog *dialog) {
            QCOMPARE(dialog->findChild<QTableWidget *>()->rowCount(), 0);
            dialog->reject();
        });
        window.showBatchExport();

        // Saved and unchanged: no question, the project is the first row.
        const QString saved = QDir(out.path()).filePath(QStringLiteral("saved.vvp"));
        // Writes the file and then opens it, so the window has a project with a path and no
        // unsaved changes.
        QVERIFY(window.project.save(saved));
        window.openProject(saved);
        // Starts at a value no table can have, so the test also fails if the dialog never appears.
        int rows = -1;
        whenModal<BatchExportDialog>([&rows](BatchExportDialog *dialog) {
            rows = dialog->findChild<QTableWidget *>()->rowCount();
            dialog->reject();
        });
        window.showBatchExport();
        QCOMPARE(rows, 1);
    }

    void angleSyncAndSwitch()
    {
        // One room heard by two recorders, the second started 1.5 s later.
        const QString a = media.filePath(QStringLiteral("angleA.wav"));
        const QString b = media.filePath(QStringLiteral("angleB.wav"));
        // Low rumble whose loudness wanders.
        const QString room = media.filePath(QStringLiteral("room.wav"));
        // The fixed seed makes the same noise in each run. The wandering loudness gives the
        // recordings a shape by which they can be matched; a steady sound would fit anywhere.
        QVERIFY(testing::makeMedia({"-f", "lavfi", "-i", "anoisesrc=color=brown:seed=42:sample_rate=8000:duration=16",
                                    "-af", "lowpass=f=60,volume='0.2+0.8*abs(sin(1.3*t)*sin(0.37*t+1))':eval=frame",
                                    room}));
        // Both recordings are cut from the same room sound, beginning at 1 s and at 2.5 s, so the
        // second starts 1.5 s later.
        QVERIFY(testing::makeMedia({"-ss", "1", "-t", "12", "-i", room, a}));
        QVERIFY(testing::makeMedia({"-ss", "2.5", "-t", "12", "-i", room, b}));
        MainWindow window;
        importAll(window, {a, b});
        const QUuid second = window.project.addTrack(TrackKind::Audio);
        const QUuid clipA = placed(window, a, TrackKind::Audio, 5 * Second);
        QUuid clipB;
        // Done by hand because placed() uses the first audio track, and the two clips have to be
        // on different tracks to overlap.
        for (const MediaAsset &asset : window.project.assets)
            if (asset.path == b)
                clipB = window.project.addClip(second, asset.id, 0);
        window.timeline->selectAll();
        // The current clip is the reference the others are moved to, so the expected times below
        // depend on it being clip A.
        QCOMPARE(window.timeline->currentClipId(), clipA);
        window.undoStack->clear();
        window.syncAnglesByAudio();
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("1本を音で合わせました"));
        // A stands at 5 s and B started 1.5 s after it, so B belongs at 6.5 s, which is 6500000
        // ticks.
        const Tick start = window.project.findClip(clipB)->timelineStart;
        // To the waveform value (5 ms).
        QVERIFY2(std::abs(start - 6500000) <= 5000, qPrintable(QString::number(start)));
        QCOMPARE(window.undoStack->count(), 1);

        // With the cache emptied, the sound is read again for the next try.
        window.undoStack->undo();
        // Removes the stored waveforms that the comparison works from. The clips and their media
        // files stay.
        for (const MediaAsset &asset : window.project.assets)
            QVERIFY(QFile::remove(asset.waveformPath));
        window.timeline->selectAll();
        // This attempt only starts reading the sound again and says so; nothing is aligned yet.
        window.syncAnglesByAudio();
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("基準にするクリップの音を読み直しています。少し待ってからもう一度お試しください"));
        // Waits until all waveform files are back, since the next attempt needs both.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(window.project.assets.cbegin(), window.project.assets.cend(),
                                             [](const MediaAsset &asset) { return QFile::exists(asset.waveformPath); }),
                                 30000);
        window.timeline->selectAll();
        window.syncAnglesByAudio();
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("1本を音で合わせました"));

        window.timeline->selectClip(clipB);
        window.switchAngle();
        // The message asks for at least two clips that overlap at the playhead, and that is not
        // the case here.
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("再生位置に重なっているクリップが2つ以上必要です"));
    }

    void angleBeforeTheReferenceMovesTheReference()
    {
        // A 200 s reference; one angle started 7.5 s before it, one 150 s
        // into it. Noise in bursts of random loudness, at a low rate.
        const QString scene = media.filePath(QStringLiteral("scene.wav"));
        // Blocks of 800 samples at 8000 Hz last 0.1 s. Each is played at 0.05 or at full volume,
        // chosen by a random number, so a long stretch has a pattern of its own.
        QVERIFY(testing::makeMedia({"-f", "lavfi", "-i",
                                    "anoisesrc=seed=5:amplitude=0.5:sample_rate=8000:duration=230,"
                                    "asetnsamples=n=800,volume=0.05+0.95*gt(random(0)\\,0.6):eval=frame",
                                    scene}));
        const QString reference = media.filePath(QStringLiteral("main camera.wav"));
        const QString early = media.filePath(QStringLiteral("early camera.wav"));
        const QString late = media.filePath(QStringLiteral("late camera.wav"));
        // The starts within the scene are 10, 2.5 and 160 s. Against the reference, the early
        // camera begins 7.5 s before it and the late one 150 s after it.
        QVERIFY(testing::makeMedia({"-ss", "10", "-t", "200", "-i", scene, reference}));
        QVERIFY(testing::makeMedia({"-ss", "2.5", "-t", "30", "-i", scene, early}));
        QVERIFY(testing::makeMedia({"-ss", "160", "-t", "60", "-i", scene, late}));
        MainWindow window;
        importAll(window, {reference, early, late});
        const QUuid referenceClip = placed(window, reference, TrackKind::Audio);
        // Gives each further clip a new track, because clips that belong to the same moment have
        // to overlap.
        const auto onTrackOfItsOwn = [&window](const QString &path) {
            const QUuid track = window.project.addTrack(TrackKind::Audio);
            for (const MediaAsset &asset : window.project.assets)
                if (asset.path == path)
                    return window.project.addClip(track, asset.id, 0);
            return QUuid();
        };
        // The reference's sound on another layer, grouped with it: it moves
        // with the reference, and as the same recording it is no angle.
        const QUuid partner = onTrackOfItsOwn(reference);
        const QUuid group = QUuid::createUuid();
        // Both clips get the same group id, so moving the reference has to take the partner along.
        window.project.findClip(referenceClip)->groupId = group;
        window.project.findClip(partner)->groupId = group;
        const QUuid earlyClip = onTrackOfItsOwn(early);
        const QUuid lateClip = onTrackOfItsOwn(late);
        window.timeline->selectAll();
        QCOMPARE(window.timeline->currentClipId(), referenceClip);
        window.undoStack->clear();

        window.syncAnglesByAudio();
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("2本を音で合わせました。1本は合う場所が見つかりません"));
        const auto start = [&window](const QUuid &id) { return window.project.findClip(id)->timelineStart; };
        // A clip cannot start before zero. The early one therefore stays at 0 and the reference
        // moves right instead.
        QCOMPARE(start(earlyClip), Tick(0));
        // Allows a difference of 5000 ticks, which is 5 ms.
        const auto near = [](Tick actual, double seconds) {
            return std::llabs(actual - std::llround(seconds * Second)) <= 5000;
        };
        QVERIFY2(near(start(referenceClip), 7.5), qPrintable(QString::number(start(referenceClip))));
        QCOMPARE(start(partner), start(referenceClip));
        // Measured from the moved reference: it stands at 7.5 s, so the late clip ends up near
        // 157.5 s.
        QVERIFY2(near(start(lateClip) - start(referenceClip), 150),
                 qPrintable(QString::number(start(lateClip) - start(referenceClip))));
        // Reference, partner and angles move in one step, so a single undo must bring them all
        // back.
        QCOMPARE(window.undoStack->count(), 1);
        window.undoStack->undo();
        QCOMPARE(start(referenceClip), Tick(0));
        QCOMPARE(start(partner), Tick(0));
    }
};

} // namespace vvs

// Supplies main() with the QApplication the windows need; the include below brings in the
// meta-object code for the class declared here.
QTEST_MAIN(vvs::MainWindowToolsTest)
#include "tst_mainwindowtools.moc"
