// Damaged, misnamed and oddly named media in export and preview runs: each
// run ends on its own, in bounded time, with a message naming its cause.

#include "document/project.h"
#include "tests/damagedpictures.h"
#include "document/snapshotundo.h"
#include "media/export/exportlog.h"
#include "media/export/exportservice.h"
#include "media/export/ffmpeglogscan.h"
#include "media/preview/previewrenderer.h"
#include "media/render/rendergraph.h"

#include "exportfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

namespace {

// Generated media and the projects set up by addClip share this size. Both numbers are even, which
// H.264 in yuv420p needs. The red still in initTestCase and the JSON in loadHandEdited spell out
// 64 and 48 by hand, so a change here has to be carried there too.
constexpr int Width = 64;
constexpr int Height = 48;
// The longest a test waits for one event, not how long a run should take. Tests that care about
// speed measure the elapsed time as well.
constexpr int RunWaitMs = 60000;

// A file that cannot be opened reads as empty, so callers first make sure that it was written.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Asks for the still at 0 and the composed preview; both must fail with
// `expected`, and nothing may be left rendering.
void previewFailsWith(PreviewRenderer &renderer, const QString &expected)
{
    // The spies are attached before the two requests, so a failure signalled from inside the calls
    // themselves is still recorded.
    QSignalSpy failed(&renderer, &PreviewRenderer::failed);
    QSignalSpy timelineFailed(&renderer, &PreviewRenderer::timelineRenderFailed);
    renderer.requestFrame(0);
    renderer.renderTimeline();
    // The still and the composed preview are separate requests and may fail in either order, so
    // the wait ends once both have reported. As in any Qt Test helper, a failed check leaves this
    // function and not the test that called it.
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty() && !timelineFailed.isEmpty(), RunWaitMs);
    QCOMPARE(failed.first().first().toString(), expected);
    QCOMPARE(timelineFailed.first().first().toString(), expected);
    QVERIFY(!renderer.isTimelineRendering());
}

// Gives back the whole path, not its folder, with the platform's separators. This is the form in
// which the missing-stream message quotes a file.
QString clipFolderOf(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// The tests share the media files that initTestCase makes once, and otherwise build their own
// project and service or renderer, so they can run singly. Qt Test calls the matching _data slot
// first and then runs the test once for each row. The ffmpeg found on the PATH must offer libx264
// and aac, and one test also calls ffprobe.
class TestBadMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void reasonLines_data();
    void reasonLines();
    void missingStreamNamesTheFile();

    void exportEndsWithItsCause_data();
    void exportEndsWithItsCause();
    void folderDestinationRefusedBeforeTheRun();
    void startFailureSaysWhy_data();
    void startFailureSaysWhy();
    void percentInStillNamesExports();

    void previewOfUndecodablePictureStops_data();
    void previewOfUndecodablePictureStops();

    void handEditedClipWithoutSourceRange_data();
    void handEditedClipWithoutSourceRange();
    void handEditedImpossibleCanvas_data();
    void handEditedImpossibleCanvas();
    void runWithoutProgressIsStopped();
    void gifPalettePassIsNotCut();
    void longTimelinePreviewsInWindows();
    void twentyThousandClipsPreview();

private:
    // Adds to what the project already holds, so repeated calls build up a timeline. The defaults
    // give one clip of one second, the whole length of the generated videos.
    void addClip(Project &project, const MediaAsset &asset, int count = 1, Tick length = TicksPerSecond) const;
    MediaAsset asset(const QString &path, MediaKind kind, bool hasAudio) const;
    // A project file as a user may have edited it by hand: the clip "Opening"
    // plays the whole of `video`; "Take 3" has the given source range, mask
    // and recorded source length. Loaded into `project`.
    void loadHandEdited(Project &project, const QString &folder, const QString &settings, const QString &take) const;

    // The folder goes when the test object does, so the paths below hold for the whole run.
    QTemporaryDir media;
    QString video;      // picture and sound
    QString silent;     // picture only
    QString zeroPng;    // undecodable picture
    QString damagedPng; // unopenable picture
    QString percentPng; // a picture named like a sequence pattern
};

// Qt Test runs this before the other slots and skips them if a check here fails, so the tests can
// take these files for granted.
void TestBadMedia::initTestCase()
{
    QVERIFY(media.isValid());
    video = media.filePath(QStringLiteral("clip.mp4"));
    silent = media.filePath(QStringLiteral("silent.mp4"));
    zeroPng = media.filePath(QStringLiteral("zero.png"));
    percentPng = media.filePath(QStringLiteral("100%d.png"));
    // One second at 10 frames per second gives ten pictures. The frame rate matches the one that
    // asset() records and addClip gives the project.
    const QString picture = QStringLiteral("testsrc2=size=%1x%2:rate=10").arg(Width).arg(Height);
    // Both lavfi sources are endless. The "-t 1" stands after the inputs and so limits the output,
    // which ends picture and sound together.
    QVERIFY(testing::runFfmpeg({"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "1",
                                "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", video}));
    QVERIFY(testing::runFfmpeg({"-f", "lavfi", "-i", picture, "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", silent}));
    // Without "-update 1" the image writer would read the %d in the name as a frame number and
    // write a file under another name.
    QVERIFY(testing::runFfmpeg({"-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1", "-update", "1",
                                percentPng}));
    // An exit code of 0 does not tell under which name the picture was written, so the literal
    // name is looked for.
    QVERIFY(QFile::exists(percentPng));
    QFile zero(zeroPng);
    QVERIFY(zero.open(QIODevice::WriteOnly));
    zero.write(testing::ZeroPng);
    damagedPng = media.filePath(QStringLiteral("damaged.png"));
    QFile damaged(damagedPng);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(testing::DamagedPng);
}

// Fills in a record without looking at the file, so the record can be made to disagree with it.
// The test for vanished sound needs this: it passes hasAudio as true for a file that has a picture
// only.
MediaAsset TestBadMedia::asset(const QString &path, MediaKind kind, bool hasAudio) const
{
    MediaAsset asset;
    asset.path = path;
    asset.displayName = QFileInfo(path).fileName();
    asset.kind = kind;
    // A still has no length of its own and is given five seconds. Everything else gets the one
    // second that the generated videos last. The frame rate below follows the same split, with 0
    // for a still.
    asset.duration = kind == MediaKind::Image ? 5 * TicksPerSecond : TicksPerSecond;
    asset.width = Width;
    asset.height = Height;
    asset.frameRate = kind == MediaKind::Image ? 0 : 10;
    asset.hasAudio = hasAudio;
    return asset;
}

// Appends `count` clips of `asset` end to end on the first video track, beginning where the
// project now ends. It also sets the project's canvas and frame rate, so a test that needs another
// canvas has to add its clips itself.
void TestBadMedia::addClip(Project &project, const MediaAsset &asset, int count, Tick length) const
{
    project.width = Width;
    project.height = Height;
    project.frameRate = 10;
    // A second call with the same asset reuses the one already in the project.
    if (!project.asset(asset.id))
        QVERIFY(project.addAsset(asset));
    // The id stays null if the project has no video track; the check on the new clip's id below is
    // there to catch a clip that could not be placed.
    QUuid videoTrack;
    for (const Track &track : project.tracks) {
        if (track.kind == TrackKind::Video) {
            videoTrack = track.id;
            break;
        }
    }
    Tick at = project.duration();
    for (int i = 0; i < count; ++i) {
        const QUuid clipId = project.addClip(videoTrack, asset.id, at);
        QVERIFY(!clipId.isNull());
        // addClip on the project takes no length, so the clip is cut afterwards. The next start
        // moves on by the same length and the clips touch: three clips of length L on a project
        // ending at D start at D, D+L and D+2L.
        project.findClip(clipId)->sourceOut = length;
        at += length;
    }
}

void TestBadMedia::reasonLines_data()
{
    QTest::addColumn<QString>("log");
    // An empty reason means that the log holds no line worth showing.
    QTest::addColumn<QString>("reason");

    // A killed run's last words are its status line and stream metadata.
    QTest::newRow("spaced status values")
        << "[mp4 @ 0x1] could not find tag\nframe=  20 fps=0.0 q=28.0 size=   256kB time=00:00:02.00 "
           "bitrate=  99.8kbits/s speed=1.2x\nbitrate=  99.8kbits/s\n"
        << "[mp4 @ 0x1] could not find tag";
    // The indented line looks like a message with brackets in it, but is metadata of the output
    // and must not be reported.
    QTest::newRow("metadata is no reason") << "Output #0, mp4, to 'out.mp4':\n    vendor_id       : [0][0][0][0]\n"
                                           << "";
    // Four lines here could pass for the cause. The first one names what happened, and the later
    // ones only follow from it, so the scanner has to keep the first and not the last.
    QTest::newRow("disk full before the generic end")
        << "[aac @ 0x1] Qavg: 1.0\nav_interleaved_write_frame(): No space left on device\n"
           "Error writing trailer of out.mp4: No space left on device\n[aac @ 0x2] Error while filtering\n"
           "Conversion failed!\n"
        << "av_interleaved_write_frame(): No space left on device";
    QTest::newRow("error before the generic end") << "[aac @ 0x1] more samples than frame size\nConversion failed!\n"
                                                  << "[aac @ 0x1] more samples than frame size";
    // The closing line says nothing about the cause, yet it is better than an empty reason when
    // the log offers no other.
    QTest::newRow("generic end alone") << "Stream mapping:\nConversion failed!\n" << "Conversion failed!";
}

void TestBadMedia::reasonLines()
{
    QFETCH(QString, log);
    QFETCH(QString, reason);
    FfmpegLogScanner scan;
    // The scanner is told the run's input files before it gets any text.
    scan.startRun({QStringLiteral("/m/a.mp4")});
    // Split mid-line, as the pipe delivers it.
    scan.add(log.left(17));
    // In the "generic end alone" row the first 17 characters are "Stream mapping:", its line break
    // and the "C" of "Conversion". The scanner must join that "C" to the rest, or the line would
    // come out as "onversion failed!".
    scan.add(log.mid(17));
    QCOMPARE(scan.lastProblemLine(), reason);
}

void TestBadMedia::missingStreamNamesTheFile()
{
    FfmpegLogScanner scan;
    // The order matters: a file's place in this list is its input number in the log, so 1 stands
    // for b.mp4.
    scan.startRun({QStringLiteral("/m/a.mp4"), QStringLiteral("/m/b.mp4")});
    // The error text names both [0:a] and [1:a] and does not say which is missing. That follows
    // from the stream lists: input 0 has a sound stream, input 1 has a picture only. The "Stream
    // #0:1: Audio" below "Output #0" belongs to the output and must not be counted for an input.
    scan.add(QStringLiteral("Input #0, mov,mp4, from '/m/a.mp4':\n  Stream #0:0(und): Video: h264, 64x48\n"
                            "  Stream #0:1(und): Audio: aac, 48000 Hz\nInput #1, mov,mp4, from '/m/b.mp4':\n"
                            "  Stream #1:0(und): Video: h264, 64x48\nOutput #0, mp4, to 'o.mp4':\n"
                            "  Stream #0:1: Audio: aac\n"
                            "Stream specifier ':a' in filtergraph description [0:a]anull[a0];[1:a]anull[a1];"
                            "[a0][a1]amix[o] matches no streams.\n"));
    QCOMPARE(scan.missingStreamMessage(),
             QStringLiteral("「/m/b.mp4」に音声のストリームがありません。ファイルが差し替えられた可能性があります。"
                            "素材を読み込み直してください"));
    // The sentence shown for the whole failure is this specific one, not the raw line from ffmpeg.
    QCOMPARE(scan.failureSentence(), scan.missingStreamMessage());
}

void TestBadMedia::exportEndsWithItsCause_data()
{
    // A short key rather than a path; the test turns it into one of the shared files.
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("recordedSound");
    // Either the marker "undecodable", for which the test asks undecodableInputMessage for the
    // text, or the text itself with %1 for the file's path.
    QTest::addColumn<QString>("message");

    QTest::newRow("picture of no size") << QStringLiteral("zero") << int(MediaKind::Image) << false
                                        << QStringLiteral("undecodable");
    QTest::newRow("picture that cannot be opened") << QStringLiteral("damaged") << int(MediaKind::Image) << false
                                                   << QStringLiteral("undecodable");
    // Replaced since it was probed: the record still says it has sound.
    QTest::newRow("sound gone from the source") << QStringLiteral("silent") << int(MediaKind::Video) << true
                                                << QStringLiteral("「%1」に音声のストリームがありません。ファイルが"
                                                                  "差し替えられた可能性があります。素材を読み込み直してください");
}

void TestBadMedia::exportEndsWithItsCause()
{
    QFETCH(QString, source);
    QFETCH(int, kind);
    QFETCH(bool, recordedSound);
    QFETCH(QString, message);

    // Any key other than "zero" and "damaged" means the silent video, so a new row with a new key
    // needs a branch here.
    const QString path = source == QLatin1String("zero")      ? zeroPng
                         : source == QLatin1String("damaged") ? damagedPng
                                                              : silent;
    QTemporaryDir dir;
    Project project;
    // A sound clip comes first, so the bad file is the second of two inputs and the message has to
    // pick out the right one.
    addClip(project, asset(video, MediaKind::Video, true));
    addClip(project, asset(path, MediaKind(kind), recordedSound));
    ExportService service;
    QElapsedTimer timer;
    timer.start();
    const testing::ExportOutcome outcome =
        testing::runExport(service, project, dir.filePath(QStringLiteral("out.mp4")), ExportSettings{}, RunWaitMs);
    QVERIFY(outcome.started);
    // This comes before the check on `ok`. When the wait runs out, runExport returns with `ok`
    // still false, so a hanging run would otherwise look like a proper failure.
    QVERIFY2(!service.isRunning(), "the run did not end");
    QVERIFY(!outcome.ok);
    const QString expected =
        message == QLatin1String("undecodable") ? undecodableInputMessage(path) : message.arg(clipFolderOf(path));
    QCOMPARE(outcome.message, expected);
    // Stopped within seconds, with a log that stopped growing with it.
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    // ffmpeg can repeat a decoding error without end, so the log's size is held to 8 MiB as well
    // as the time.
    QVERIFY(QFileInfo(ExportLog::path()).size() < 8 * 1024 * 1024);
    // Hidden files are listed too, so a partly written output with a leading dot would also be
    // found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestBadMedia::folderDestinationRefusedBeforeTheRun()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("taken.mp4"));
    // Makes a folder with the name of a video file, so that the destination exists but cannot be
    // written as a file.
    QVERIFY(QDir().mkpath(destination));
    Project project;
    addClip(project, asset(video, MediaKind::Video, true));
    ExportService service;
    QString error;
    // The refusal comes from start() itself and its error text. No finished signal is waited for.
    QVERIFY(!service.start(project, destination, &error, ExportSettings{}));
    QVERIFY(!service.isRunning());
    QCOMPARE(error, QStringLiteral("書き出し先がフォルダーです。ファイル名を指定してください（%1）")
                        .arg(QDir::toNativeSeparators(destination)));
    // The destination is a folder, so folders are listed here as well. It must still be there,
    // with nothing beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("taken.mp4")});
}

void TestBadMedia::startFailureSaysWhy_data()
{
    QTest::addColumn<QByteArray>("program"); // what lies on the PATH as ffmpeg; empty: the real one
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("clips");
    QTest::addColumn<QString>("message");
    // The script would be valid, but it gets no execute permission, so starting it fails for that
    // reason alone.
    QTest::newRow("not allowed to run")
        << QByteArray("#!/bin/sh\n") << false << 1
        << QStringLiteral("FFmpeg（%1）を実行する権限がありません。実行を許可する（chmod +x）か、別のFFmpegを使ってください。");
    // The string is split after \x7f because a hex escape takes in as many hex digits as follow,
    // and the E of "ELF" is one. The bytes begin like a Linux program but hold no complete header,
    // so the system refuses to run them despite the execute permission.
    QTest::newRow("no program for this system")
        << QByteArray("\x7f" "ELF\x02\x01\x01 damaged") << true << 1
        << QStringLiteral("FFmpeg（%1）はこのシステムで実行できるプログラムではありません。壊れているか、別のシステム用のものです。");
    // A GIF is made in one run, whatever its length.
    QTest::newRow("too many clips for one run")
        << QByteArray() << true << 20000
        << QStringLiteral("クリップが多すぎて、1回のFFmpegの実行に収まりません（コマンドラインが長すぎます）");
}

void TestBadMedia::startFailureSaysWhy()
{
    QFETCH(QByteArray, program);
    QFETCH(bool, executable);
    QFETCH(int, clips);
    QFETCH(QString, message);

    QTemporaryDir dir;
    // In the row without a program this file is not made, and the path goes unused because that
    // message has no %1.
    const QString fake = dir.filePath(QStringLiteral("bin/ffmpeg"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    if (!program.isEmpty()) {
        QFile file(fake);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(program);
        // Closed before the run so that the bytes are on disk. Linux also refuses to execute a
        // file that is still open for writing.
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner
                                    | (executable ? QFile::ExeOwner : QFile::Permissions())));
    }
    // The PATH is replaced as a whole and not extended, so that the real ffmpeg cannot be found in
    // place of the fake one.
    const QByteArray path = qgetenv("PATH");
    if (!program.isEmpty())
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))));
    // Runs on each way out of the test, a failed check included. Later tests start the real ffmpeg
    // and would fail with the changed PATH.
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });

    Project project;
    // In the last row this makes 20000 clips of a tenth of a second, a timeline of 2000 seconds.
    addClip(project, asset(video, MediaKind::Video, true), clips, TicksPerSecond / 10);
    ExportSettings settings;
    if (clips > 1) {
        settings.container = ExportContainer::GIF;
        settings.codec = VideoCodec::GIF;
    }
    const QString expected = message.contains(QLatin1String("%1")) ? message.arg(QDir::toNativeSeparators(fake)) : message;
    ExportService service;
    QString error;
    // The failure has to be known when start() returns, with the reason in `error`.
    QVERIFY(!service.start(project, dir.filePath(clips > 1 ? QStringLiteral("out.gif") : QStringLiteral("out.mp4")),
                           &error, settings));
    QCOMPARE(error, expected);
    QVERIFY(!service.isRunning());
    // Lists files directly in the folder. The fake program lies one level down in bin and so does
    // not show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    if (clips > 1)
        return; // a still opens only the clips at its instant
    // A still needs ffmpeg too, and must give the same reason word for word as the export did.
    PreviewRenderer renderer(&project);
    QSignalSpy failed(&renderer, &PreviewRenderer::failed);
    renderer.requestFrame(0);
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), RunWaitMs);
    QCOMPARE(failed.first().first().toString(), expected);
}

void TestBadMedia::percentInStillNamesExports()
{
    // As a clip and as the watermark: image2 would read "%d" as a sequence.
    QTemporaryDir dir;
    Project project;
    addClip(project, asset(percentPng, MediaKind::Image, false));
    // The watermark reaches ffmpeg as a further picture input, so its name needs the same care as
    // the clip's.
    project.watermarkPath = percentPng;
    const QString destination = dir.filePath(QStringLiteral("out.mp4"));
    ExportService service;
    const testing::ExportOutcome outcome = testing::runExport(service, project, destination, ExportSettings{}, RunWaitMs);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    QVERIFY(QFileInfo(destination).size() > 0);
}

void TestBadMedia::previewOfUndecodablePictureStops_data()
{
    // Chooses between the two broken pictures: true is the one that opens but has no size, false
    // the one that fails on opening.
    QTest::addColumn<bool>("opens");
    QTest::newRow("picture of no size") << true;
    QTest::newRow("picture that cannot be opened") << false;
}

void TestBadMedia::previewOfUndecodablePictureStops()
{
    QFETCH(bool, opens);
    const QString picture = opens ? zeroPng : damagedPng;
    Project project;
    addClip(project, asset(picture, MediaKind::Image, false));
    PreviewRenderer renderer(&project);
    QSignalSpy failed(&renderer, &PreviewRenderer::failed);
    QSignalSpy timelineFailed(&renderer, &PreviewRenderer::timelineRenderFailed);
    renderer.requestFrame(0);
    renderer.renderTimeline();
    // Waits for a count of exactly one on both sides, so a request that reports its failure twice
    // before the other reports does not pass.
    QTRY_VERIFY_WITH_TIMEOUT(failed.size() == 1 && timelineFailed.size() == 1, RunWaitMs);
    QCOMPARE(failed.first().first().toString(), undecodableInputMessage(picture));
    QCOMPARE(timelineFailed.first().first().toString(), undecodableInputMessage(picture));
    QVERIFY(!renderer.isTimelineRendering());
}

// `settings` goes into the project object, and `take` holds the remaining fields of "Take 3".
// After a "|", `take` may also carry the recorded length of the file in ticks: "…|20000000"
// records 20000000, and without it the length is 1000000.
void TestBadMedia::loadHandEdited(Project &project, const QString &folder, const QString &settings,
                                  const QString &take) const
{
    // Both clips start at 0 on one track. "Opening" is the first in the list and "Take 3" the
    // second, which later checks rely on. Times are written as strings of ticks.
    const QString text = QStringLiteral(R"({
 "format": "velm-video-project", "version": 3,
 "project": {"name": "edited", %1},
 "assets": [{"id": "22222222-2222-2222-2222-222222222222", "path": "%2", "displayName": "clip.mp4",
             "kind": "video", "duration": "%3", "width": 64, "height": 48, "frameRate": 10, "hasAudio": true}],
 "tracks": [{"id": "33333333-3333-3333-3333-333333333333", "name": "V1", "kind": "video", "clips": [
   {"id": "11111111-1111-1111-1111-111111111111", "assetId": "22222222-2222-2222-2222-222222222222",
    "name": "Opening", "timelineStart": "0", "sourceIn": "0", "sourceOut": "1000000"},
   {"id": "11111111-1111-1111-1111-111111111112", "assetId": "22222222-2222-2222-2222-222222222222",
    "name": "Take 3", "timelineStart": "0", %4}]}]
})");
    // The file stays in `folder`, so tests that list the folder afterwards expect edited.vvp in
    // it.
    const QString path = QDir(folder).filePath(QStringLiteral("edited.vvp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QStringList parts = take.split(QLatin1Char('|'));
    // One call to arg() with four values fills the places in a single pass, so a percent sign
    // inside a value is not taken for another place.
    file.write(text.arg(settings, video, parts.value(1, QStringLiteral("1000000")), parts.first()).toUtf8());
    file.close();
    QString error;
    // Loading has to accept the odd values. The tests are about what export and preview then do
    // with them.
    QVERIFY2(project.load(path, &error), qPrintable(error));
}

void TestBadMedia::handEditedClipWithoutSourceRange_data()
{
    QTest::addColumn<QString>("take");
    QTest::addColumn<bool>("composedInWindows");
    // The end lies before the start, 200000 against 800000, so the clip's length would be -600000
    // ticks. The row with 500000 for both covers a length of exactly zero.
    const QString emptyRange = QStringLiteral(R"("sourceIn": "800000", "sourceOut": "200000")");
    // The masked clip's export and preview waited for ever for its frames.
    QTest::newRow("masked") << emptyRange + QStringLiteral(R"(, "maskType": "rectangle")") << false;
    QTest::newRow("not masked") << emptyRange << false;
    QTest::newRow("masked, out at in") << QStringLiteral(R"("sourceIn": "500000", "sourceOut": "500000", "maskType": "circle")")
                                       << false;
    // Composed in windows side by side, as a long timeline is.
    QTest::newRow("masked, in windows") << emptyRange + QStringLiteral(R"(, "maskType": "rectangle")") << true;
}

void TestBadMedia::handEditedClipWithoutSourceRange()
{
    QFETCH(QString, take);
    QFETCH(bool, composedInWindows);
    QTemporaryDir dir;
    Project project;
    loadHandEdited(project, dir.path(), QStringLiteral(R"("width": 64, "height": 48, "frameRate": 10)"), take);
    // Export and preview both have to give this notice, with the clip's name in it.
    const QString leftOut =
        QStringLiteral("終了位置が開始位置より後ろにないため、次のクリップをレンダリングから外しました: Take 3");

    QElapsedTimer timer;
    timer.start();
    ExportService service;
    const QString destination = dir.filePath(QStringLiteral("out.mp4"));
    const testing::ExportOutcome outcome = testing::runExport(service, project, destination, ExportSettings{}, RunWaitMs);
    QVERIFY2(outcome.started, qPrintable(outcome.startError));
    QVERIFY2(!service.isRunning(), "the export did not end");
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    // The export counts as a success. The notice follows the usual closing sentence after an empty
    // line.
    QCOMPARE(outcome.message, QStringLiteral("書き出しが完了しました\n\n") + leftOut);
    QVERIFY(QFileInfo(destination).size() > 0);

    PreviewRenderer renderer(&project);
    if (composedInWindows) {
        // The same timeline, long enough to be shared out: "Opening" plays
        // its second again and again.
        Clip &opening = project.tracks.first().clips.first();
        opening.sourceOut = 500000;
        for (Tick at = 500000; at < 12 * TicksPerSecond; at += 500000) {
            Clip again = opening;
            again.id = QUuid::createUuid();
            again.timelineStart = at;
            project.tracks.first().clips << again;
        }
    }
    QSignalSpy ready(&renderer, &PreviewRenderer::timelineReady);
    QSignalSpy failed(&renderer, &PreviewRenderer::timelineRenderFailed);
    QSignalSpy still(&renderer, &PreviewRenderer::rendered);
    renderer.requestFrame(0);
    renderer.renderTimeline();
    // Waits for either outcome, so that a failure shows its own text at once and not as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty() || !failed.isEmpty(), RunWaitMs);
    // The message may be evaluated even if the check passes, so the condition keeps first() away
    // from an empty list.
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
    QCOMPARE(renderer.timelineNotice(), leftOut);
    QTRY_VERIFY_WITH_TIMEOUT(!still.isEmpty(), RunWaitMs);
    // The clock started before the export, so export, composed preview and still together must fit
    // into the time that a single wait may take.
    QVERIFY2(timer.elapsed() < RunWaitMs, qPrintable(QString::number(timer.elapsed())));
    // The file keeps the clip as it was written.
    QCOMPARE(project.tracks.first().clips.at(1).name, QStringLiteral("Take 3"));
}

void TestBadMedia::handEditedImpossibleCanvas_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("expected");
    // The three messages share this ending. Each row spoils one value and keeps the other two
    // valid, so the message must name that value.
    const QString fix = QStringLiteral("では映像を作れません。プロジェクト設定で直してください");
    // Before, ffmpeg's "Invalid argument" after the export's start, and
    // "The preview could not be made".
    QTest::newRow("width 0") << QStringLiteral(R"("width": 0, "height": 48, "frameRate": 10)")
                             << QStringLiteral("プロジェクトの幅（0）") + fix;
    QTest::newRow("height -1") << QStringLiteral(R"("width": 64, "height": -1, "frameRate": 10)")
                               << QStringLiteral("プロジェクトの高さ（-1）") + fix;
    QTest::newRow("frame rate 0") << QStringLiteral(R"("width": 64, "height": 48, "frameRate": 0)")
                                  << QStringLiteral("プロジェクトのフレームレート（0 fps）") + fix;
}

void TestBadMedia::handEditedImpossibleCanvas()
{
    QFETCH(QString, settings);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Project project;
    // "Take 3" gets a proper range here, which leaves the canvas as the one thing wrong.
    loadHandEdited(project, dir.path(), settings, QStringLiteral(R"("sourceIn": "0", "sourceOut": "500000")"));

    ExportService service;
    QString error;
    // The project is refused before any run begins, so the reason is in `error` and the folder
    // keeps nothing but the project file.
    QVERIFY(!service.start(project, dir.filePath(QStringLiteral("out.mp4")), &error, ExportSettings{}));
    QCOMPARE(error, expected);
    QVERIFY(!service.isRunning());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("edited.vvp")});

    PreviewRenderer renderer(&project);
    previewFailsWith(renderer, expected);

    // Its sound alone still exports.
    ExportSettings sound;
    // The same service is used again after its refusal. Sound needs neither a picture size nor a
    // frame rate, so the bad values do not stand in its way.
    sound.audioOnly = true;
    const testing::ExportOutcome outcome =
        testing::runExport(service, project, dir.filePath(QStringLiteral("out.m4a")), sound, RunWaitMs);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
}

void TestBadMedia::runWithoutProgressIsStopped()
{
    // A masked clip whose range lies past its file's end, the file's record
    // still counting a longer file: its input gives no frame, and the mask
    // waits for one for ever. Each run is stopped once it has made no
    // progress for the limit, set short here.
    QTemporaryDir dir;
    Project project;
    // The range from 10000000 to 12000000 fits the recorded length of 20000000, so it passes as
    // valid, while the real file lasts one second and has nothing there.
    loadHandEdited(project, dir.path(), QStringLiteral(R"("width": 64, "height": 48, "frameRate": 10)"),
                   QStringLiteral(R"("sourceIn": "10000000", "sourceOut": "12000000", "maskType": "rectangle"|20000000)"));
    // The limit of 1500 ms appears in the message as 1.5 seconds, so the two have to be changed
    // together.
    const QString stalled = QStringLiteral("1.5秒のあいだ処理が進まなかったため止めました");

    QElapsedTimer timer;
    timer.start();
    ExportService service;
    service.setStallLimit(1500);
    const testing::ExportOutcome outcome =
        testing::runExport(service, project, dir.filePath(QStringLiteral("out.mp4")), ExportSettings{}, RunWaitMs);
    QVERIFY(outcome.started);
    QVERIFY2(!service.isRunning(), "the export did not end");
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, stalled);
    // Nothing of it is left beside the project.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("edited.vvp")});

    PreviewRenderer renderer(&project);
    renderer.setStallLimit(1500);
    previewFailsWith(renderer, stalled);
    // Covers the export, the still and the composed preview. Each is stopped by the 1.5 second
    // limit, so 30 seconds leaves ample room for a slow machine.
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
}

void TestBadMedia::gifPalettePassIsNotCut()
{
    // A GIF's palette is made from every frame before the first is written,
    // and ffmpeg prints no progress until then: that pass, here longer than
    // the limit, is not taken for a stuck run.
    constexpr int Limit = 1500;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("long.mp4"));
    // 12 seconds at 25 frames per second give 300 large pictures for the palette pass to read. The
    // fast preset shortens only the making of the source.
    QVERIFY(testing::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-t", "12", "-c:v", "libx264",
                                "-preset", "ultrafast", "-pix_fmt", "yuv420p", source}));
    Project project;
    project.width = 1280;
    project.height = 720;
    project.frameRate = 25;
    // asset() fills in the size, length and rate of the small test clips, so these are overwritten
    // to match the real file.
    MediaAsset long12 = asset(source, MediaKind::Video, false);
    long12.duration = 12 * TicksPerSecond;
    long12.width = 1280;
    long12.height = 720;
    long12.frameRate = 25;
    QVERIFY(project.addAsset(long12));
    // Placed directly on the project, because the addClip helper would set the canvas back to 64 x
    // 48.
    const QUuid clipId = project.addClip(project.tracks.first().id, long12.id, 0);
    project.findClip(clipId)->sourceOut = long12.duration;

    ExportSettings gif;
    gif.codec = VideoCodec::GIF;
    gif.container = ExportContainer::GIF;
    ExportService service;
    service.setStallLimit(Limit);
    // The test needs the moment of the first progress signal, which runExport does not give, so it
    // keeps its own spies.
    QSignalSpy progress(&service, &ExportService::progress);
    QSignalSpy finished(&service, &ExportService::finished);
    QElapsedTimer timer;
    timer.start();
    QString error;
    QVERIFY2(service.start(project, dir.filePath(QStringLiteral("out.gif")), &error, gif), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() || !finished.isEmpty(), RunWaitMs);
    const qint64 firstProgress = timer.elapsed();
    // wait() looks for a new signal. The second condition accepts one that had already arrived
    // during the wait above.
    QVERIFY(finished.wait(RunWaitMs) || !finished.isEmpty());
    // Success is checked before the possible skip, so a fast machine still tests that the GIF
    // export works.
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
    // A machine that makes the palette within the limit shows nothing here.
    if (firstProgress <= Limit)
        QSKIP(qPrintable(QStringLiteral("The palette took only %1 ms").arg(firstProgress)));
}

void TestBadMedia::longTimelinePreviewsInWindows()
{
    // More inputs than one run opens: rendered in windows, then joined.
    Project project;
    // The 4.0 seconds expected at the end come from here: 20 clips of 0.2 seconds. Changing
    // MaxInputsPerRun changes the number of clips and so that figure.
    addClip(project, asset(video, MediaKind::Video, true), ExportService::MaxInputsPerRun + 4, TicksPerSecond / 5);
    RenderGraph graph;
    QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, false));
    // Makes sure that the project really exceeds the limit. Otherwise the preview could be made in
    // one run and the test would show nothing about windows.
    QVERIFY(graph.inputArgs.count(QStringLiteral("-i")) > ExportService::MaxInputsPerRun);

    PreviewRenderer renderer(&project);
    QSignalSpy ready(&renderer, &PreviewRenderer::timelineReady);
    QSignalSpy failed(&renderer, &PreviewRenderer::timelineRenderFailed);
    renderer.renderTimeline();
    QVERIFY(renderer.isTimelineRendering());
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty() || !failed.isEmpty(), RunWaitMs);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
    QVERIFY(renderer.isTimelinePreviewCurrent());
    QProcess probe;
    // Prints bare values, the stream's height first and the file's duration last, which is why the
    // duration is read from the end of the list.
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("format=duration:stream=height"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), renderer.readyTimelinePath()});
    QVERIFY(probe.waitForFinished(30000));
    const QStringList values = QString::fromUtf8(probe.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                                      Qt::SkipEmptyParts);
    // The canvas is 48 high, but the preview file is expected at 360. This check also fails on
    // empty output, before last() is called on it.
    QVERIFY2(values.contains(QStringLiteral("360")), qPrintable(values.join(' ')));
    // The quarter second allows for rounding to whole frames and sound packets in the joined file.
    // A lost or doubled clip would shift the length by 0.2 seconds, so this catches larger gaps.
    QVERIFY2(std::abs(values.last().toDouble() - 4.0) < 0.25, qPrintable(values.join(' ')));
}

void TestBadMedia::twentyThousandClipsPreview()
{
    // 20,000 clips of a tenth of a second, picture and sound: far more
    // inputs than one command line holds. The composed preview starts without
    // a word of failure and keeps making progress window after window; a
    // stop ends it cleanly, and the project is left as it was.
    QTemporaryDir dir;
    Project project;
    addClip(project, asset(video, MediaKind::Video, true), 20000, TicksPerSecond / 10);
    const QString projectFile = dir.filePath(QStringLiteral("many.vvp"));
    QVERIFY(project.save(projectFile));
    // The project is kept in two forms, the saved bytes and a snapshot of the object in memory, to
    // compare with both after the stop.
    const QByteArray saved = readFile(projectFile);
    const QByteArray snapshot = projectSnapshot(project);

    PreviewRenderer renderer(&project);
    QSignalSpy failed(&renderer, &PreviewRenderer::timelineRenderFailed);
    QSignalSpy cancelled(&renderer, &PreviewRenderer::timelineRenderCancelled);
    renderer.renderTimeline();
    // No events have been handled yet, so this catches a failure reported from within
    // renderTimeline() itself, such as a command line that is too long.
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
    QVERIFY(renderer.isTimelineRendering());

    // Two windows render side by side: a third begins once one has been written.
    const auto windowFiles = [&renderer] {
        QStringList files;
        const QDir preview(renderer.previewFolder());
        for (const QString &work : preview.entryList({QStringLiteral(".vvs-partial-windows-*")},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            files << QDir(preview.filePath(work)).entryList({QStringLiteral("window-*")}, QDir::Files);
        return files;
    };
    QTRY_VERIFY_WITH_TIMEOUT(windowFiles().contains(QStringLiteral("window-0003.mp4")) || !failed.isEmpty(), RunWaitMs);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
    QVERIFY(renderer.isTimelineRendering());

    renderer.cancelTimelineRender();
    // The stop is reported by its own signal, exactly once, and must not show up as a failure too.
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.size(), 1, RunWaitMs);
    QVERIFY(failed.isEmpty());
    QVERIFY(!renderer.isTimelineRendering());
    // No window file may remain after the stop, whether finished or half written.
    QCOMPARE(windowFiles(), QStringList());
    QCOMPARE(projectSnapshot(project), snapshot);
    QCOMPARE(readFile(projectFile), saved);
}

// Gives the tests an event loop, which the signals and waits need, but no GUI, so they also run
// without a display.
QTEST_GUILESS_MAIN(TestBadMedia)
#include "tst_badmedia.moc"
