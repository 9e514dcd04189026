// Stills and composed previews through real ffmpeg runs on tiny clips
// generated at test time.
#include "document/project.h"
#include "media/export/filtergraphfile.h"
#include "media/preview/previewrenderer.h"
#include "media/render/rendergraph.h"

#include "../export/exportfixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vvs;

namespace {

// Canvas and generated videos share this size, so each clip's plain colour fills the picture and
// one pixel at its centre (80, 45) tells which clip is shown. Both numbers are even, as 4:2:0
// video needs.
constexpr int Width = 160;
constexpr int Height = 90;
// An upper limit, not a delay: QSignalSpy::wait returns as soon as the signal comes, so a generous
// value costs time only when a test fails.
constexpr int RenderWaitMs = 60000;
constexpr Tick Second = TicksPerSecond;

using testing::runFfmpeg;

// "video:h264:360", "audio:aac:0" and the length in seconds of a file.
struct Probe
{
    QStringList streams;
    double duration = 0;
};

// Nothing is asserted here, since QVERIFY returns without a value and cannot stand in a function
// that gives one. If ffprobe fails or times out, its output does not parse and the result is an
// empty stream list with length 0, which the callers' comparisons then reject.
Probe probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_type,codec_name,height:format=duration"), QStringLiteral("-of"),
                   QStringLiteral("json"), path});
    ffprobe.waitForFinished(30000);
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    Probe result;
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        // The first arg() fills %1 and %2 together, the second fills %3. An audio stream has no
        // height in ffprobe's answer, and toInt() on the absent value gives the 0 of
        // "audio:aac:0".
        result.streams << QStringLiteral("%1:%2:%3")
                              .arg(stream.value(QStringLiteral("codec_type")).toString(),
                                   stream.value(QStringLiteral("codec_name")).toString())
                              .arg(stream.value(QStringLiteral("height")).toInt());
    }
    result.duration =
        root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return result;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each channel may be off by up to 39 levels, which leaves room for lossy H.264 and the trip
// through YUV. The colours told apart stay far outside that: red and blue differ by 255 in two
// channels, red and black by 255 in one.
bool isNear(QRgb pixel, QColor expected)
{
    return qAbs(qRed(pixel) - expected.red()) < 40 && qAbs(qGreen(pixel) - expected.green()) < 40
           && qAbs(qBlue(pixel) - expected.blue()) < 40;
}

// Gives a null id when the project has no track of that kind. The tests add no track themselves,
// so they rely on a new Project already having a video track.
QUuid firstTrack(const Project &project, TrackKind kind)
{
    for (const Track &track : project.tracks)
        if (track.kind == kind)
            return track.id;
    return {};
}

// Adds the file as an asset and places it on the first video track.
QUuid placeClip(Project &project, const QString &path, MediaKind kind, Tick start, Tick length, bool hasAudio)
{
    MediaAsset asset;
    asset.path = path;
    asset.displayName = QFileInfo(path).baseName();
    asset.kind = kind;
    // A still picture has no length of its own, so the asset says 0 and the clip's source range
    // alone decides how long it is shown.
    asset.duration = kind == MediaKind::Image ? 0 : length;
    asset.width = Width;
    asset.height = Height;
    // Matches the 10 fps of the shared test videos; a test with another rate has to correct the
    // asset afterwards, as the film test does.
    asset.frameRate = 10;
    asset.hasAudio = hasAudio;
    // The asset goes into the project before the clip is made, because addClip() is given only the
    // asset's id.
    project.addAsset(asset);
    const QUuid clipId = project.addClip(firstTrack(project, TrackKind::Video), asset.id, start);
    Clip *clip = project.findClip(clipId);
    // Sets the source range to exactly 0..length, whatever addClip() chose. When no clip is found
    // the id is still returned, so callers check it for null.
    if (clip) {
        clip->sourceIn = 0;
        clip->sourceOut = length;
    }
    return clipId;
}

// Sorted by name, so the tests can compare it with a fixed list. The pattern takes any ending, so
// a leftover whose name begins with "timeline" makes the comparison fail even if it is no finished
// mp4.
QStringList previewFiles(const PreviewRenderer &renderer)
{
    return QDir(renderer.previewFolder()).entryList({QStringLiteral("timeline*")}, QDir::Files | QDir::Hidden,
                                                    QDir::Name);
}

// Anywhere in the cache: the scripts live in a folder of the process's own.
QStringList graphFiles()
{
    // Looks under the cache path that initTestCase() switched to test mode; without that switch it
    // would search the user's real cache and count scripts that are not the test's.
    QStringList found;
    QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), {QStringLiteral("filtergraph-*")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// Qt Test runs initTestCase() once and init() before each test and each data row. A test builds
// its Project first and hands the renderer a pointer to it, so the project must be declared
// earlier and outlive the renderer. Spies are made before the request they watch.
// QSignalSpy::wait() counts only signals that come after it begins, so a signal sent inside a call
// is checked by its count instead.
class TestPreviewRenderer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void previewHeights_data();
    void previewHeights();
    void previewArguments();
    void stillShowsTheClipAtTheInstant_data();
    void stillShowsTheClipAtTheInstant();
    void stillAtAClipsLastFrameShowsItsLastPicture();
    void burstRendersOnlyTheNewest();
    void requestDuringRenderRestartsAtTheNewest();
    void stillThatNothingChangedIsNotRenderedAgain();
    void failedStill_data();
    void failedStill();
    void composedPreview_data();
    void composedPreview();
    void readyPreviewSurvivesFailedAndCancelledRenders();
    void cancelWhenIdle();
    void stillsAndComposedRendersRunSideBySide();
    void twoRenderersKeepTheirOwnFiles();
    void longGraphsGoThroughAScriptFile();
    void missingFfmpeg();

private:
    // Red from 0 to 1 s (with sound when asked), blue from 1 s to 2 s.
    void buildTwoColours(Project &project, bool withSound);

    // Lives as long as the test object, and its files are shared by the tests. A test that deletes
    // or replaces a source first copies it into a folder of its own, or later tests would lose
    // their input.
    QTemporaryDir media;
    QString red;
    QString redWithSound;
    QString blue;
    QString still;
};

void TestPreviewRenderer::initTestCase()
{
    // Must come before anything asks for the cache path: init() deletes the Preview folder below
    // it, which without test mode would be the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(media.isValid());
    red = media.filePath(QStringLiteral("red.mp4"));
    redWithSound = media.filePath(QStringLiteral("red-sound.mp4"));
    blue = media.filePath(QStringLiteral("blue.mp4"));
    still = media.filePath(QStringLiteral("green.png"));
    // One second at 10 fps, so ten pictures of a single colour per file.
    const auto colour = [](const char *name) {
        return QStringLiteral("color=c=%1:s=%2x%3:r=10:d=1").arg(QLatin1String(name)).arg(Width).arg(Height);
    };
    const QStringList h264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p")};
    QVERIFY(runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), colour("red")}
                      + h264 + QStringList{red}));
    QVERIFY(runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), colour("blue")}
                      + h264 + QStringList{blue}));
    // With two inputs and no -map, ffmpeg takes one video and one audio stream by itself. Both
    // last one second, so the sound ends with the picture.
    QVERIFY(runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), colour("red"),
                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1")}
                      + h264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), redWithSound}));
    QVERIFY(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("color=c=green:s=640x360:d=1"), QStringLiteral("-frames:v"),
                       QStringLiteral("1"), still}));
}

// Runs before the test makes its renderer, so no renderer in use loses its folder. A folder that
// does not exist yet is no error.
void TestPreviewRenderer::init()
{
    // Each test starts from an empty preview folder.
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Preview"))
        .removeRecursively();
}

// A QVERIFY that fails here returns only from this helper: the test is marked as failed, but its
// body goes on with a half-built project. The order of the two clips matters to callers, which
// reach the red asset as the first and the blue one as the second.
void TestPreviewRenderer::buildTwoColours(Project &project, bool withSound)
{
    project.width = Width;
    project.height = Height;
    project.frameRate = 10;
    QVERIFY(!placeClip(project, withSound ? redWithSound : red, MediaKind::Video, 0, Second, withSound).isNull());
    QVERIFY(!placeClip(project, blue, MediaKind::Video, Second, Second, false).isNull());
}

// Half the canvas height, held between 360 and 720. 1080 gives 540; 4320 would give 2160 and is
// cut to 720; 480 would give 240 and is raised to 360; the odd 1441 halves to 720.5 and must come
// out as the even 720.
void TestPreviewRenderer::previewHeights_data()
{
    QTest::addColumn<int>("canvasHeight");
    QTest::addColumn<int>("lines");
    QTest::newRow("1080 canvas") << 1080 << 540;
    QTest::newRow("4320 canvas") << 4320 << 720;
    QTest::newRow("480 canvas") << 480 << 360;
    QTest::newRow("1441 canvas") << 1441 << 720;
}

void TestPreviewRenderer::previewHeights()
{
    QFETCH(int, canvasHeight);
    QFETCH(int, lines);
    QCOMPARE(previewHeight(canvasHeight), lines);
}

// Compares whole argument lists without running ffmpeg, so a changed option or a changed order
// fails here. The order is inputs, filter graph, video map, sound, encoder, and the output file
// last, because ffmpeg applies options to the file that follows them.
void TestPreviewRenderer::previewArguments()
{
    RenderGraph graph;
    // A semicolon separates chains in a filter graph, but a file name is an argument of its own,
    // so it has to arrive unchanged and unescaped.
    graph.inputArgs = {QStringLiteral("-i"), QStringLiteral("a;b.mp4")};
    graph.filterGraph = QStringLiteral("color[base]");
    graph.videoLabel = QStringLiteral("base");
    graph.audioLabel = QStringLiteral("aout");
    // "-progress pipe:1" sends machine-readable progress to standard output and "-nostats" drops
    // the usual status line. "+faststart" moves the index to the front of the finished file, so a
    // player can open it without reading to the end.
    const QStringList encoder{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                              QStringLiteral("ultrafast"), QStringLiteral("-crf"), QStringLiteral("28"),
                              QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
                              QStringLiteral("+faststart"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                              QStringLiteral("-nostats"), QStringLiteral("out.mp4")};
    // "-nostdin" keeps ffmpeg from waiting for keys, and "-y" lets it overwrite an existing file
    // without asking.
    const QStringList head{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-i"),
                           QStringLiteral("a;b.mp4")};
    const QStringList sound{QStringLiteral("-map"), QStringLiteral("[pa]"), QStringLiteral("-c:a"),
                            QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")};

    // The two chains are appended to the graph's own text and end in [pv] and [pa], the labels
    // mapped afterwards. "w=-2" keeps the aspect ratio and rounds the width to an even number, as
    // yuv420p needs. The setparams tags name the same BT.601 colours that scale converts to; if
    // they differed, players would show wrong colours.
    const QStringList withSound = head
                                  + QStringList{QStringLiteral("-filter_complex"),
                                                QStringLiteral("color[base];[base]scale=w=-2:h=540:flags=fast_bilinear:"
                                                               "in_color_matrix=auto:in_range=tv:out_color_matrix=bt601:out_range=tv,setparams="
                                                               "colorspace=smpte170m:color_primaries=smpte170m:"
                                                               "color_trc=smpte170m:range=tv[pv];"
                                                               "[aout]aformat=sample_fmts=s16[pa]"),
                                                QStringLiteral("-map"), QStringLiteral("[pv]")}
                                  + sound + encoder;
    QCOMPARE(previewRenderArguments(graph, 540, QStringLiteral("out.mp4")), withSound);
    // The height stays within 180..1080 lines.
    QVERIFY(previewFilterGraph(graph, 100).contains(QLatin1String("h=180:flags=fast_bilinear:")));
    // These limits are wider than the 360 and 720 of previewHeight(), so a caller may ask for a
    // height that function would not give.
    QVERIFY(previewFilterGraph(graph, 4000).contains(QLatin1String("h=1080:flags=fast_bilinear:")));

    // No sound: nothing mapped or encoded for it. A script file replaces the text.
    graph.audioLabel.clear();
    // The script option stands exactly where the inline graph stood, and the text of the graph
    // must not appear as well.
    const QStringList scripted = head
                                 + QStringList{QStringLiteral("-filter_complex_script"), QStringLiteral("/c/g.txt"),
                                               QStringLiteral("-map"), QStringLiteral("[pv]")}
                                 + encoder;
    // The height 360 shows nowhere in these arguments, because scaling belongs to the graph text.
    // Whoever writes the script file has to build that text for the same height.
    QCOMPARE(previewRenderArguments(graph, 360, QStringLiteral("out.mp4"), QStringLiteral("/c/g.txt")), scripted);
}

// Ticks are microseconds here: 500000 is the middle of the red second and 1500000 the middle of
// the blue one. A negative instant is raised to 0, but one past the end is kept, so 5 s is
// reported as 5 s with an empty black canvas.
void TestPreviewRenderer::stillShowsTheClipAtTheInstant_data()
{
    QTest::addColumn<Tick>("at");
    QTest::addColumn<Tick>("renderedAt");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("first clip") << Tick(500000) << Tick(500000) << QColor(Qt::red);
    QTest::newRow("second clip") << Tick(1500000) << Tick(1500000) << QColor(Qt::blue);
    QTest::newRow("negative instant is 0") << Tick(-3 * Second) << Tick(0) << QColor(Qt::red);
    QTest::newRow("past the end is the canvas") << Tick(5 * Second) << Tick(5 * Second) << QColor(Qt::black);
}

void TestPreviewRenderer::stillShowsTheClipAtTheInstant()
{
    QFETCH(Tick, at);
    QFETCH(Tick, renderedAt);
    QFETCH(QColor, colour);
    Project project;
    buildTwoColours(project, false);
    PreviewRenderer renderer(&project);
    QSignalSpy rendered(&renderer, &PreviewRenderer::rendered);
    QSignalSpy failed(&renderer, &PreviewRenderer::failed);
    renderer.requestFrame(at);
    QVERIFY(rendered.wait(RenderWaitMs));
    QCOMPARE(failed.size(), 0);
    const QImage image = rendered.first().at(0).value<QImage>();
    // A still comes at the full canvas size; the 360 line minimum of the composed preview does not
    // apply to it.
    QCOMPARE(image.size(), QSize(Width, Height));
    QVERIFY2(isNear(image.pixel(Width / 2, Height / 2), colour),
             qPrintable(QColor(image.pixel(Width / 2, Height / 2)).name()));
    // The signal's second value is the instant really rendered, after the clamp, and not the one
    // that was asked for.
    QCOMPARE(rendered.first().at(1).value<Tick>(), renderedAt);
}

// 3.003 s of 23.976 fps pictures on a 30 fps canvas covers 91 frames; the
// 91st (at 3.0 s) falls inside the last picture, which starts before it.
void TestPreviewRenderer::stillAtAClipsLastFrameShowsItsLastPicture()
{
    const QString film = media.filePath(QStringLiteral("film.mp4"));
    QVERIFY(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("color=c=red:s=%1x%2:r=24000/1001:d=3.003").arg(Width).arg(Height),
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuv420p"), film}));
    Project project;
    project.width = Width;
    project.height = Height;
    project.frameRate = 30;
    const QUuid clipId = placeClip(project, film, MediaKind::Video, 0, 3003000, false);
    QVERIFY(!clipId.isNull());
    // placeClip() noted 10 fps; the asset must carry the film's real rate before the still is
    // asked for.
    project.assets.last().frameRate = 24000.0 / 1001.0;
    PreviewRenderer renderer(&project);
    QSignalSpy rendered(&renderer, &PreviewRenderer::rendered);
    renderer.requestFrame(3 * Second);
    QVERIFY(rendered.wait(RenderWaitMs));
    const QImage image = rendered.first().at(0).value<QImage>();
    QVERIFY2(isNear(image.pixel(Width / 2, Height / 2), QColor(Qt::red)),
             qPrintable(QColor(image.pixel(Width / 2, Height / 2)).name()));
}

// Asks for 0, 0.3, 0.6, 0.9 and 1.2 s in quick succession. Only the last may be rendered, and as
// it alone falls well inside the blue clip, the colour proves which request won.
void TestPreviewRenderer::burstRendersOnlyTheNewest()
{
    Project project;
    buildTwoColours(project, false);
    PreviewRenderer renderer(&project);
    QSignalSpy started(&renderer, &PreviewRenderer::started);
    QSignalSpy rendered(&renderer, &PreviewRenderer::rendered);
    QElapsedTimer sinceLast;
    for (int i = 0; i < 5; ++i) {
        renderer.requestFrame(i * 300000);
        sinceLast.start();
        // No wait after the last request, so sinceLast measures from that request to the start of
        // the render.
        if (i < 4)
            QTest::qWait(50);
    }
    QVERIFY(started.wait(RenderWaitMs));
    // Each request has to restart the delay; counted from the first request, the render would
    // begin about 200 ms too early. The 5 ms allow for a timer that fires slightly ahead of time.
    QVERIFY2(sinceLast.elapsed() >= PreviewRenderer::DebounceMs - 5, qPrintable(QString::number(sinceLast.elapsed())));
    QVERIFY(rendered.wait(RenderWaitMs));
    // Waits longer than one delay, so that a second render still queued would start and spoil the
    // counts below.
    QTest::qWait(PreviewRenderer::DebounceMs + 50);
    QCOMPARE(started.size(), 1);
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(rendered.first().at(1).value<Tick>(), Tick(1200000));
    QVERIFY(isNear(rendered.first().at(0).value<QImage>().pixel(Width / 2, Height / 2), Qt::blue));
}

// The first run is stopped, so two starts must give one picture and no failure: a process killed
// on purpose is not reported as an error. The two instants lie in different colours, so a late
// picture from the first run would be noticed.
void TestPreviewRenderer::requestDuringRenderRestartsAtTheNewest()
{
    Project project;
    buildTwoColours(project, false);
    PreviewRenderer renderer(&project);
    QSignalSpy started(&renderer, &PreviewRenderer::started);
    QSignalSpy rendered(&renderer, &PreviewRenderer::rendered);
    QSignalSpy failed(&renderer, &PreviewRenderer::failed);
    renderer.requestFrame(200000);
    QVERIFY(started.wait(RenderWaitMs));
    // ffmpeg has only just started: this kills it and renders anew at once.
    renderer.requestFrame(1700000);
    QVERIFY(rendered.wait(RenderWaitMs));
    QTest::qWait(PreviewRenderer::DebounceMs + 50);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(started.size(), 2);
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(rendered.first().at(1).value<Tick>(), Tick(1700000));
    QVERIFY(isNear(rendered.first().at(0).value<QImage>().pixel(Width / 2, Height / 2), Qt::blue));
}

void TestPreviewRenderer::stillThatNothingChangedIsNotRenderedAgain()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    // A copy, because this file is replaced on disk further down.
    QVERIFY(QFile::copy(red, source));
    Project project;
    project.width = Width;
    project.height = Height;
    project.frameRate = 10;
    QVERIFY(!placeClip(project, source, MediaKind::Video, 0, Second, false).isNull());
    PreviewRenderer renderer(&project);
    QSignalSpy started(&renderer, &PreviewRenderer::started);
    QSignalSpy rendered(&renderer, &PreviewRenderer::rendered);
    renderer.requestFrame(500000);
    QVERIFY(started.wait(RenderWaitMs));
    // Asked again while it renders, or while its picture is read: that run answers.
    renderer.requestFrame(500000);
    QVERIFY(rendered.wait(RenderWaitMs));
    QCOMPARE(started.size(), 1);

    // A file imported into the library changes nothing in the picture.
    MediaAsset imported;
    imported.path = blue;
    imported.kind = MediaKind::Video;
    project.addAsset(imported);
    renderer.requestFrame(500000);
    // The picture is announced again although ffmpeg does not run. The announcement must come
    // after requestFrame() has returned, since wait() does not see a signal sent before it began.
    QVERIFY(rendered.wait(RenderWaitMs));
    QCOMPARE(started.size(), 1);
    QCOMPARE(rendered.last().at(1).value<Tick>(), Tick(500000));
    QVERIFY(isNear(rendered.last().at(0).value<QImage>().pixel(Width / 2, Height / 2), Qt::red));

    // The source replaced on disk under its name: rendered anew.
    QVERIFY(QFile::remove(source));
    // QFile::copy never overwrites, so the old file has to be removed first.
    QVERIFY(QFile::copy(blue, source));
    QFile(source).setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    renderer.requestFrame(500000);
    QVERIFY(rendered.wait(RenderWaitMs));
    QCOMPARE(started.size(), 2);
    QVERIFY(isNear(rendered.last().at(0).value<QImage>().pixel(Width / 2, Height / 2), Qt::blue));
}

// A source that is gone gives a general message, while an error found in the project's effects
// gives one that names the file. The second must reach the user unchanged.
void TestPreviewRenderer::failedStill_data()
{
    QTest::addColumn<bool>("vanishedSource");
    QTest::addColumn<QString>("message");
    QTest::newRow("vanished source") << true << QStringLiteral("プレビューを生成できませんでした");
    QTest::newRow("graph error") << false << QStringLiteral("LUTファイルが見つかりません: /nowhere/look.cube");
}

void TestPreviewRenderer::failedStill()
{
    QFETCH(bool, vanishedSource);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("gone.mp4"));
    QVERIFY(QFile::copy(red, copy));
    Project project;
    project.width = Width;
    project.height = Height;
    const QUuid clipId = placeClip(project, copy, MediaKind::Video, 0, Second, false);
    if (vanishedSource) {
        // Removed after the clip was placed and without marking the asset as missing, so the
        // project still takes the file to be there.
        QVERIFY(QFile::remove(copy));
    } else {
        Effect lut;
        lut.type = QStringLiteral("color.lut");
        lut.resourcePath = QStringLiteral("/nowhere/look.cube");
        project.findClip(clipId)->effects << lut;
    }
    PreviewRenderer renderer(&project);
    QSignalSpy rendered(&renderer, &PreviewRenderer::rendered);
    QSignalSpy failed(&renderer, &PreviewRenderer::failed);
    renderer.requestFrame(0);
    // Both kinds of failure have to arrive after requestFrame() returned, even the graph error;
    // one sent inside the call would let this wait run into its limit.
    QVERIFY(failed.wait(RenderWaitMs));
    QCOMPARE(failed.first().first().toString(), message);
    QCOMPARE(rendered.size(), 0);
}

// The canvas has 90 lines, and half of that is raised to the minimum, hence 360. A silent project
// must give a file with no audio stream at all, not one with a silent track.
void TestPreviewRenderer::composedPreview_data()
{
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<QStringList>("streams");
    QTest::newRow("with sound") << true << QStringList{"video:h264:360", "audio:aac:0"};
    QTest::newRow("silent") << false << QStringList{"video:h264:360"};
}

// Follows one renderer through two renders: the output name alternates between timeline1.mp4 and
// timeline0.mp4, so a new render never writes over the file that is ready, and the old one goes
// only when the new one is finished.
void TestPreviewRenderer::composedPreview()
{
    QFETCH(bool, withSound);
    QFETCH(QStringList, streams);
    Project project;
    buildTwoColours(project, withSound);
    PreviewRenderer renderer(&project);
    QSignalSpy started(&renderer, &PreviewRenderer::timelineRenderStarted);
    QSignalSpy progress(&renderer, &PreviewRenderer::timelineRenderProgress);
    QSignalSpy ready(&renderer, &PreviewRenderer::timelineReady);
    QSignalSpy failed(&renderer, &PreviewRenderer::timelineRenderFailed);

    QVERIFY(!renderer.isTimelinePreviewCurrent());
    renderer.renderTimeline();
    // Counted without waiting: timelineRenderStarted is sent inside renderTimeline().
    QCOMPARE(started.size(), 1);
    QVERIFY(renderer.isTimelineRendering());
    renderer.renderTimeline(); // ignored while one runs
    QCOMPARE(started.size(), 1);
    QVERIFY(ready.wait(RenderWaitMs));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(progress.last().first().toInt(), 100);
    const QString first = renderer.previewFolder() + QStringLiteral("/timeline1.mp4");
    QCOMPARE(ready.first().first().toString(), first);
    QCOMPARE(renderer.readyTimelinePath(), first);
    QCOMPARE(previewFiles(renderer), QStringList{QStringLiteral("timeline1.mp4")});
    const Probe facts = probe(first);
    QCOMPARE(facts.streams, streams);
    // The tolerance is a little over one picture at 10 fps, since sound frames and container
    // rounding can move the end slightly.
    QVERIFY2(qAbs(facts.duration - 2.0) < 0.15, qPrintable(QString::number(facts.duration)));
    QVERIFY(renderer.isTimelinePreviewCurrent());

    // Importing media and making cache files change nothing it shows.
    MediaAsset imported;
    imported.path = blue;
    imported.kind = MediaKind::Video;
    project.addAsset(imported);
    project.assets.first().thumbnailPath = QStringLiteral("/cache/thumb.png");
    QVERIFY(renderer.isTimelinePreviewCurrent());

    // An edit makes it stale; the next render writes the other file and
    // removes the first.
    project.tracks.first().clips.first().sourceOut = Second / 2;
    QVERIFY(!renderer.isTimelinePreviewCurrent());
    renderer.renderTimeline();
    QVERIFY(ready.wait(RenderWaitMs));
    QCOMPARE(renderer.readyTimelinePath(), renderer.previewFolder() + QStringLiteral("/timeline0.mp4"));
    QCOMPARE(previewFiles(renderer), QStringList{QStringLiteral("timeline0.mp4")});
    QVERIFY(renderer.isTimelinePreviewCurrent());

    // So does a source that went offline, though the project's text is the same.
    project.assets.last().missing = true;
    QVERIFY(!renderer.isTimelinePreviewCurrent());
}

// Two editors preview at once: neither writes the other's files, so each
// ready preview shows its own timeline, and a closed editor's folder goes.
void TestPreviewRenderer::twoRenderersKeepTheirOwnFiles()
{
    Project twoSeconds;
    buildTwoColours(twoSeconds, false);
    Project oneSecond;
    oneSecond.width = Width;
    oneSecond.height = Height;
    oneSecond.frameRate = 10;
    QVERIFY(!placeClip(oneSecond, blue, MediaKind::Video, 0, Second, false).isNull());

    PreviewRenderer first(&twoSeconds);
    // Held by pointer so that this renderer can be closed in the middle of the test while the
    // first one lives on.
    auto second = std::make_unique<PreviewRenderer>(&oneSecond);
    QVERIFY(first.previewFolder() != second->previewFolder());
    QSignalSpy firstReady(&first, &PreviewRenderer::timelineReady);
    QSignalSpy secondReady(second.get(), &PreviewRenderer::timelineReady);
    first.renderTimeline();
    second->renderTimeline();
    // The two renders end in either order. The count is checked before each wait, because a signal
    // that already came during the other wait would not end this one.
    QVERIFY(firstReady.size() == 1 || firstReady.wait(RenderWaitMs));
    QVERIFY(secondReady.size() == 1 || secondReady.wait(RenderWaitMs));
    QVERIFY(first.readyTimelinePath() != second->readyTimelinePath());
    QVERIFY(first.isTimelinePreviewCurrent());
    QVERIFY(second->isTimelinePreviewCurrent());
    // The lengths tell the files apart: two seconds for the first project, one for the second.
    // Swapped or shared output would fail here.
    QVERIFY(qAbs(probe(first.readyTimelinePath()).duration - 2.0) < 0.15);
    QVERIFY(qAbs(probe(second->readyTimelinePath()).duration - 1.0) < 0.15);

    // Read before the renderer is destroyed; afterwards there is nothing left to ask.
    const QString closedFolder = second->previewFolder();
    second.reset();
    QVERIFY(!QFileInfo::exists(closedFolder));
    QVERIFY(first.isTimelinePreviewCurrent());
}

void TestPreviewRenderer::readyPreviewSurvivesFailedAndCancelledRenders()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("blue.mp4"));
    QVERIFY(QFile::copy(blue, copy));
    Project project;
    buildTwoColours(project, true);
    PreviewRenderer renderer(&project);
    QSignalSpy ready(&renderer, &PreviewRenderer::timelineReady);
    QSignalSpy failed(&renderer, &PreviewRenderer::timelineRenderFailed);
    QSignalSpy cancelled(&renderer, &PreviewRenderer::timelineRenderCancelled);
    renderer.renderTimeline();
    QVERIFY(ready.wait(RenderWaitMs));
    const QString readyFile = renderer.readyTimelinePath();
    const QByteArray readyBytes = readFile(readyFile);

    // Cancelled into the other file, then into the ready file's own name:
    // each time the ready file stays as it was and no partial file is left.
    for (int i = 0; i < 2; ++i) {
        // Cancelled straight after the start, before the event loop runs. The cancel takes effect
        // inside the call, so the signal count and the state are right on the next lines without a
        // wait.
        renderer.renderTimeline();
        renderer.cancelTimelineRender();
        QCOMPARE(cancelled.size(), i + 1);
        QVERIFY(!renderer.isTimelineRendering());
        QCOMPARE(renderer.readyTimelinePath(), readyFile);
        QCOMPARE(readFile(readyFile), readyBytes);
        QCOMPARE(previewFiles(renderer), QStringList{QFileInfo(readyFile).fileName()});
        // A cancelled render leaves the file but not its standing: the preview counts as out of
        // date even though the project did not change.
        QVERIFY(!renderer.isTimelinePreviewCurrent());
    }

    // A failed render (a source vanished) leaves it too.
    project.assets[1].path = copy;
    QVERIFY(QFile::remove(copy));
    renderer.renderTimeline();
    QVERIFY(failed.wait(RenderWaitMs));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("プレビューのレンダリングに失敗しました"));
    QCOMPARE(readFile(readyFile), readyBytes);
    QCOMPARE(previewFiles(renderer), QStringList{QFileInfo(readyFile).fileName()});
    QCOMPARE(probe(readyFile).streams, (QStringList{"video:h264:360", "audio:aac:0"}));
    QVERIFY(!renderer.isTimelinePreviewCurrent());
    // Only the very first render was ever announced as ready.
    QCOMPARE(ready.size(), 1);
}

// With nothing running, cancelling sends no signal, yet it still marks the preview as out of date.
// The ready file stays on disk and keeps its path.
void TestPreviewRenderer::cancelWhenIdle()
{
    Project project;
    buildTwoColours(project, false);
    PreviewRenderer renderer(&project);
    QSignalSpy ready(&renderer, &PreviewRenderer::timelineReady);
    renderer.renderTimeline();
    QVERIFY(ready.wait(RenderWaitMs));
    QVERIFY(renderer.isTimelinePreviewCurrent());
    QSignalSpy cancelled(&renderer, &PreviewRenderer::timelineRenderCancelled);
    renderer.cancelTimelineRender();
    QCOMPARE(cancelled.size(), 0);
    QVERIFY(!renderer.isTimelinePreviewCurrent());
    QVERIFY(QFile::exists(renderer.readyTimelinePath()));
}

void TestPreviewRenderer::stillsAndComposedRendersRunSideBySide()
{
    // A minute of a still picture: long enough that a still finishes first.
    Project project;
    project.width = 640;
    project.height = 360;
    project.frameRate = 30;
    // 60 s at 30 fps makes 1800 frames to encode, against a single frame for the still.
    QVERIFY(!placeClip(project, still, MediaKind::Image, 0, 60 * Second, false).isNull());
    PreviewRenderer renderer(&project);
    QSignalSpy rendered(&renderer, &PreviewRenderer::rendered);
    QSignalSpy cancelled(&renderer, &PreviewRenderer::timelineRenderCancelled);
    renderer.renderTimeline();
    QVERIFY(renderer.isTimelineRendering());
    renderer.requestFrame(30 * Second);
    QVERIFY(rendered.wait(RenderWaitMs));
    // The still must neither stop the composed render nor wait for it. This check depends on the
    // long render still running when the still arrives, so a much shorter timeline could make it
    // fail.
    QVERIFY(renderer.isTimelineRendering());
    // ffmpeg's "green" is half-bright, 0x008000, hence 128 and not 255. The centre is (320, 180)
    // on this larger canvas.
    QVERIFY(isNear(rendered.first().at(0).value<QImage>().pixel(320, 180), QColor(0, 128, 0)));
    renderer.cancelTimelineRender();
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(previewFiles(renderer), QStringList());
}

void TestPreviewRenderer::longGraphsGoThroughAScriptFile()
{
    Project project;
    buildTwoColours(project, false);
    Clip &clip = project.tracks.first().clips.first();
    // The keys lie 3000 ticks apart, from 0 to 897000, all inside the red clip's first second. The
    // value runs from 0 to 6 and starts over, so the position keeps changing while the shift stays
    // too small to move red off the centre pixel.
    for (int key = 0; key < 300; ++key)
        clip.transform.x.keyframes << Keyframe{key * 3000, double(key % 7), Interpolation::Linear};
    RenderGraph graph;
    QVERIFY(buildRenderGraph(project, graph, nullptr, 0, false, false));
    // Proves that the test reaches the script path at all: were the graph short enough to go
    // inline, the file counts below would say nothing.
    QVERIFY2(graph.filterGraph.size() > MaxInlineFilterGraphLength, qPrintable(QString::number(graph.filterGraph.size())));
    QCOMPARE(graphFiles(), QStringList());

    PreviewRenderer renderer(&project);
    QSignalSpy started(&renderer, &PreviewRenderer::started);
    QSignalSpy rendered(&renderer, &PreviewRenderer::rendered);
    QSignalSpy ready(&renderer, &PreviewRenderer::timelineReady);
    renderer.requestFrame(0);
    QVERIFY(started.wait(RenderWaitMs));
    // The script has to exist by the time the start is announced and to stay while ffmpeg may
    // still read it. By the time the picture is announced it must be gone.
    QCOMPARE(graphFiles().size(), 1);
    QVERIFY(rendered.wait(RenderWaitMs));
    QVERIFY(isNear(rendered.first().at(0).value<QImage>().pixel(Width / 2, Height / 2), Qt::red));
    QCOMPARE(graphFiles(), QStringList());

    renderer.renderTimeline();
    // Checked without a wait, as the composed render writes its script inside renderTimeline().
    QCOMPARE(graphFiles().size(), 1);
    QVERIFY(ready.wait(RenderWaitMs));
    QCOMPARE(graphFiles(), QStringList());
    QVERIFY(QFile::exists(renderer.readyTimelinePath()));
}

void TestPreviewRenderer::missingFfmpeg()
{
    QTemporaryDir dir;
    Project project;
    buildTwoColours(project, false);
    PreviewRenderer renderer(&project);
    QSignalSpy failed(&renderer, &PreviewRenderer::failed);
    QSignalSpy timelineFailed(&renderer, &PreviewRenderer::timelineRenderFailed);
    const QByteArray path = qgetenv("PATH");
    // Points PATH at a folder that was never created, so no ffmpeg can be found there. The test
    // videos already exist, so nothing else in this test needs the program.
    qputenv("PATH", dir.filePath(QStringLiteral("empty")).toLocal8Bit());
    renderer.requestFrame(0);
    // Kept in a variable and checked later: a QVERIFY failing here would leave the test with PATH
    // still broken, and the tests after it would find no ffmpeg.
    const bool stillFailed = failed.wait(RenderWaitMs);
    // Must run before PATH is restored. Its failure is reported inside the call, which is why the
    // count below is checked without a wait, unlike the still's.
    renderer.renderTimeline();
    qputenv("PATH", path);

    const QString message = QStringLiteral("FFmpegを起動できません。ffmpegが実行フォルダーにあるか確認してください。");
    QVERIFY(stillFailed);
    // Followed by what the system said.
    QVERIFY(failed.first().first().toString().startsWith(message));
    QCOMPARE(timelineFailed.size(), 1);
    QVERIFY(timelineFailed.first().first().toString().startsWith(message));
    // A render that could not start must leave nothing behind: no running state, no preview that
    // counts as current, no output file and no script.
    QVERIFY(!renderer.isTimelineRendering());
    QVERIFY(!renderer.isTimelinePreviewCurrent());
    QCOMPARE(previewFiles(renderer), QStringList());
    QCOMPARE(graphFiles(), QStringList());
}

// Runs without a window system: QImage needs none, and the core application provides the event
// loop that the signal waits depend on.
QTEST_GUILESS_MAIN(TestPreviewRenderer)
#include "tst_previewrenderer.moc"
