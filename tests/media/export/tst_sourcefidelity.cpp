// Kinds of sources people bring, each probed and exported on its own through
// the real probe and export, and checked in the file that comes out.
#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"
#include "media/export/ffmpeglogscan.h"
#include "media/render/rendergraph.h"
#include "media/services/mediaprobe.h"

#include "exportfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

namespace {

// Two minutes for one export, handed to testing::runExport as its wait.
constexpr int ExportWaitMs = 120000;

// Standard output comes first, then standard error. ffmpeg writes its log and the reports of its
// detection filters to standard error, while raw pixels go to standard output. Callers that want
// pixels pass "-v error" so that a normal run adds no log text behind the bytes. A tool that does
// not start gives an empty result.
QByteArray runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// If ffprobe fails or prints nothing usable, the result is an empty object. Values read from it
// become empty strings or 0, so a comparison with an expected value fails instead of crashing.
QJsonObject probeJson(const QString &path, const QString &entries)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                              QStringLiteral("-show_entries"), entries, QStringLiteral("-of"),
                                              QStringLiteral("json"), path});
    ffprobe.waitForFinished(30000);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// codec_type is always requested along with the caller's fields, because the streams are told
// apart by it. The first match in ffprobe's order wins, and a file without such a stream gives an
// empty object.
QJsonObject firstStream(const QString &path, const QString &type, const QString &fields)
{
    const QJsonObject root = probeJson(path, QStringLiteral("stream=codec_type,%1").arg(fields));
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        if (value.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return value.toObject();
    }
    return {};
}

// One decoded frame at `seconds` as 8-bit RGB.
QImage frameAt(const QString &path, double seconds)
{
    QProcess ffmpeg;
    // With -ss ahead of -i ffmpeg seeks in the input and decodes on to the wanted time, so the
    // caller gets the picture at that time and not the nearest key frame. The PNG comes through
    // the pipe without a temporary file.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QString::number(seconds),
                  QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                  QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-")});
    ffmpeg.waitForFinished(30000);
    return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

// First luma byte of the first frame: the top-left pixel's Y.
int firstLuma(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                            QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                            QStringLiteral("yuv420p"), QStringLiteral("-")});
    ffmpeg.waitForFinished(30000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    // The cast matters where char is signed: a luma of 200 would otherwise come out as -56. No
    // output gives -1, which no real luma can equal, so the comparison in the colour test fails.
    return bytes.isEmpty() ? -1 : static_cast<unsigned char>(bytes.at(0));
}

// The limits are loose because lossy encoding and the conversion to YUV and back shift the values.
// Pure red is 255, 0, 0 and black 0, 0, 0, so both still stand well clear of each other.
bool isRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }
bool isBlack(QRgb pixel) { return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40; }

} // namespace

// Sources and exports share one temporary folder that lasts as long as the test object, so each
// test and each data row needs file names of its own. The usual path is make() for the source,
// fill() to probe and place it, exportProject() to render it, then ffprobe or ffmpeg on the
// result.
class TestSourceFidelity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stillsKeepTheirAspect_data();
    void stillsKeepTheirAspect();
    void nonSquarePixelsWidenThePicture();
    void lateSoundKeepsItsOffset();
    void noBlackFrameAtCuts();
    void interlacedSourceIsDeinterlaced();
    void variableRateReportsItsAverage();
    void soundTakesTheProjectRate();
    void colourIsConvertedAndTagged_data();
    void colourIsConvertedAndTagged();
    void damagedSourceWarns();
    void trimmedTransportStream();
    void trimmedSourceStartsAtItsCut_data();
    void trimmedSourceStartsAtItsCut();
    void lastFrameShowsTheLastPicture_data();
    void lastFrameShowsTheLastPicture();
    void failureQuotesFfmpeg();

private:
    QString media(const QString &name) const { return m_dir.filePath(name); }
    // QVERIFY2 returns from make() alone. If ffmpeg fails, the test is marked as failed with the
    // arguments shown, yet the calling test carries on.
    void make(const QStringList &args) { QVERIFY2(testing::runFfmpeg(args), qPrintable(args.join(' '))); }
    // A project of the given canvas with each file probed and placed one after another.
    void fill(Project &project, const QStringList &files, int width, int height, double rate = 25, Tick length = 0);
    testing::ExportOutcome exportProject(const Project &project, const QString &name,
                                         ExportSettings settings = ExportSettings());

    QTemporaryDir m_dir;
};

void TestSourceFidelity::initTestCase()
{
    QVERIFY(m_dir.isValid());
    make({"-f", "lavfi", "-i", "color=c=red:s=160x120", "-frames:v", "1", media("photo.png")});
    // Made from the PNG, which therefore has to exist first.
    make({"-i", media("photo.png"), media("photo.gif")});
    make({"-f", "lavfi", "-i", "color=c=red:s=90x160", "-frames:v", "1", media("portrait.png")});
    // 160x120 stored, shown 4:3 wider per pixel: 213x120 on screen.
    make({"-f", "lavfi", "-i", "color=c=red:s=160x120:r=25:d=1", "-vf", "setsar=4/3", "-c:v", "libx264",
          "-pix_fmt", "yuv420p", media("anamorphic.mp4")});
}

void TestSourceFidelity::fill(Project &project, const QStringList &files, int width, int height, double rate,
                              Tick length)
{
    project.width = width;
    project.height = height;
    project.frameRate = rate;
    // Anything that is not sound, stills included, goes on the first video track. The project must
    // already have its tracks, since none is created here; with no match the id is null.
    const auto trackFor = [&project](MediaKind kind) {
        const TrackKind wanted = kind == MediaKind::Audio ? TrackKind::Audio : TrackKind::Video;
        for (const Track &track : project.tracks) {
            if (track.kind == wanted)
                return track.id;
        }
        return QUuid();
    };
    Tick start = 0;
    for (const QString &file : files) {
        const MediaAsset asset = MediaProbe::probeFile(file);
        project.addAsset(asset);
        const QUuid clipId = project.addClip(trackFor(asset.kind), asset.id, start);
        Clip *clip = project.findClip(clipId);
        // A clip that cannot be found ends the filling, and the project keeps what was placed
        // before it.
        if (!clip)
            return;
        // A length of 0 keeps the length the clip was added with. The trim has to come before the
        // start is advanced, so that the next clip follows the end of the shortened one without a
        // gap.
        if (length > 0)
            clip->sourceOut = clip->sourceIn + length;
        start += clipDuration(*clip);
    }
}

testing::ExportOutcome TestSourceFidelity::exportProject(const Project &project, const QString &name,
                                                         ExportSettings settings)
{
    // A new service for each export, so no state carries over from an earlier one.
    ExportService service;
    return testing::runExport(service, project, media(name), settings, ExportWaitMs);
}

void TestSourceFidelity::stillsKeepTheirAspect_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("blackX"); // a column that must stay canvas
    QTest::addColumn<int>("redX");   // a column the picture covers
    // 4:3 into 320x180 is 240 wide: 40 px of canvas each side.
    QTest::newRow("png") << "photo.png" << 20 << 160;
    // The GIF has the same 4:3 picture as the PNG, so the same columns apply.
    QTest::newRow("gif") << "photo.gif" << 20 << 160;
    // 90x160 into 320x180 is about 101 wide, centred.
    QTest::newRow("portrait png") << "portrait.png" << 100 << 160;
}

void TestSourceFidelity::stillsKeepTheirAspect()
{
    QFETCH(QString, file);
    QFETCH(int, blackX);
    QFETCH(int, redX);
    Project project;
    // One second of still picture, so the frame read at 0.5 s is well inside the clip.
    fill(project, {media(file)}, 320, 180, 25, TicksPerSecond);
    // The row's tag becomes part of the name, with hyphens for spaces: "portrait png" writes
    // still-portrait-png.mp4 and does not overwrite another row's export.
    const QString out = QStringLiteral("still-%1.mp4").arg(QString(QTest::currentDataTag()).replace(' ', '-'));
    const testing::ExportOutcome outcome = exportProject(project, out);
    // Joins the start error and the final message, so whichever of them is set appears in the
    // failure.
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const QImage frame = frameAt(media(out), 0.5);
    QCOMPARE(frame.size(), QSize(320, 180));
    // Row 90 is half the height. There the 4:3 picture spans x = 40 to 280, so 20 is canvas and
    // 160 is picture. The portrait one is 180 * 90 / 160 = 101 wide and spans about 109 to 211, so
    // 100 lies just outside. A stretched or cropped picture would turn these columns red.
    QVERIFY(isBlack(frame.pixel(blackX, 90)));
    QVERIFY(isRed(frame.pixel(redX, 90)));
}

void TestSourceFidelity::nonSquarePixelsWidenThePicture()
{
    const MediaAsset asset = MediaProbe::probeFile(media("anamorphic.mp4"));
    // 160 stored pixels at 4:3 each are 213.3 on screen, so the probe has to report the shown
    // width, not the stored one.
    QCOMPARE(asset.width, 213);
    QCOMPARE(asset.height, 120);
    // Shown 213x120 (16:9), it fills a 320x180 canvas; square pixels would leave bars.
    Project project;
    fill(project, {media("anamorphic.mp4")}, 320, 180);
    const testing::ExportOutcome outcome = exportProject(project, "anamorphic-out.mp4");
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const QImage frame = frameAt(media("anamorphic-out.mp4"), 0.5);
    // Both points are 8 px in from an edge, which leaves room for rounding in the scaled width.
    // With square pixels the picture would be 240 wide and the bars 40 px, so both would be black.
    QVERIFY(isRed(frame.pixel(8, 90)));
    QVERIFY(isRed(frame.pixel(311, 90)));
}

void TestSourceFidelity::lateSoundKeepsItsOffset()
{
    // The sound begins half a second after the picture.
    make({"-f", "lavfi", "-i", "color=c=blue:s=160x120:r=25:d=2", "-itsoffset", "0.5", "-f", "lavfi", "-i",
          "sine=f=440:d=1.5", "-c:v", "libx264", "-c:a", "aac", "-shortest", media("offset.mkv")});
    // Checks the source first: if the muxer had dropped the offset, the export would have nothing
    // to preserve and the test would prove nothing.
    const QJsonObject audio = firstStream(media("offset.mkv"), QStringLiteral("audio"), QStringLiteral("start_time"));
    QVERIFY2(audio.value(QStringLiteral("start_time")).toString().toDouble() > 0.4, "the source has no offset");

    Project project;
    fill(project, {media("offset.mkv")}, 160, 120);
    const testing::ExportOutcome outcome = exportProject(project, "offset-out.mp4");
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    // silencedetect writes its findings to the log at info level, hence "-v info" here and the
    // standard error that runTool returns. The null output decodes the sound without writing a
    // file.
    const QString log = QString::fromUtf8(runTool(
        QStringLiteral("ffmpeg"), {"-v", "info", "-i", media("offset-out.mp4"), "-af",
                                   "silencedetect=n=-40dB:d=0.1", "-vn", "-f", "null", "-"}));
    // The first match is the end of the opening silence, which is the moment the tone starts.
    const QRegularExpressionMatch end = QRegularExpression(QStringLiteral("silence_end: ([0-9.]+)")).match(log);
    QVERIFY2(end.hasMatch(), qPrintable(log.right(600)));
    // An AAC frame of 1024 samples lasts about 21 ms at 48 kHz, so 60 ms allows for the encoder's
    // framing while a lost or doubled offset is still far out of range.
    QVERIFY2(std::abs(end.captured(1).toDouble() - 0.5) < 0.06, qPrintable(end.captured(0)));
}

void TestSourceFidelity::noBlackFrameAtCuts()
{
    // The container runs past the last picture (sound a little longer), as
    // in many 29.97 fps, MKV and TS files.
    make({"-f", "lavfi", "-i", "color=c=white:s=160x120:r=30000/1001:d=1", "-f", "lavfi", "-i", "sine=d=1.06",
          "-c:v", "libx264", "-c:a", "aac", media("longer.mkv")});
    const MediaAsset asset = MediaProbe::probeFile(media("longer.mkv"));
    // Checks the premise before exporting: if the probed duration did not take in the longer
    // sound, there would be no stretch without a picture at the cut.
    QVERIFY2(asset.duration > 1000000, qPrintable(QString::number(asset.duration)));
    Project project;
    // The same file twice gives one cut between clips and one end of the timeline, the two places
    // where the picture can run out early.
    fill(project, {media("longer.mkv"), media("longer.mkv")}, 160, 120, 30000.0 / 1001.0);
    const testing::ExportOutcome outcome = exportProject(project, "cuts.mp4");
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    // d=0 reports even a single black frame. The source is plain white, so any black in the export
    // was put there by the render.
    const QString log = QString::fromUtf8(runTool(
        QStringLiteral("ffmpeg"), {"-v", "info", "-i", media("cuts.mp4"), "-vf", "blackdetect=d=0:pix_th=0.2",
                                   "-an", "-f", "null", "-"}));
    QVERIFY2(!log.contains(QLatin1String("black_start")), qPrintable(log.right(800)));
}

void TestSourceFidelity::interlacedSourceIsDeinterlaced()
{
    // The test pattern itself is progressive; the flags and tff=1 make the encoder code and mark
    // it as interlaced with the top field first, which is what the probe has to notice.
    make({"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=1", "-c:v", "libx264", "-flags", "+ildct+ilme",
          "-x264opts", "tff=1", "-pix_fmt", "yuv420p", media("fields.mp4")});
    const MediaAsset asset = MediaProbe::probeFile(media("fields.mp4"));
    QVERIFY(asset.interlaced);
    Project project;
    fill(project, {media("fields.mp4")}, 160, 120);
    RenderGraph graph;
    QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, false));
    // The deinterlacer has to be the first filter on the input, because scaling first would mix
    // lines of the two fields. send_frame gives one picture per frame, not one per field, and
    // deint=interlaced leaves frames that are not marked as interlaced alone.
    QVERIFY(graph.filterGraph.contains(QLatin1String("[0:v]bwdif=mode=send_frame:deint=interlaced,")));
    const testing::ExportOutcome outcome = exportProject(project, "fields-out.mp4");
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const QJsonObject video = firstStream(media("fields-out.mp4"), QStringLiteral("video"), QStringLiteral("nb_frames"));
    // One second at 25 fps has to stay 25 frames, so deinterlacing neither doubled nor dropped
    // any.
    QCOMPARE(video.value(QStringLiteral("nb_frames")).toString().toInt(), 25);
}

void TestSourceFidelity::variableRateReportsItsAverage()
{
    // Every other frame dropped and kept at its time: nominally 30, really 15.
    make({"-f", "lavfi", "-i", "testsrc2=s=160x120:r=30:d=2", "-vf", "select='not(mod(n,2))'", "-vsync", "vfr",
          "-c:v", "libx264", media("vfr.mp4")});
    const MediaAsset asset = MediaProbe::probeFile(media("vfr.mp4"));
    // The select filter keeps 30 of the 60 frames over the same two seconds, which makes 15 per
    // second. The margin of 0.5 allows for how the last frame's duration is counted, and the
    // nominal 30 would miss it by far.
    QVERIFY2(std::abs(asset.frameRate - 15.0) < 0.5, qPrintable(QString::number(asset.frameRate)));
}

void TestSourceFidelity::soundTakesTheProjectRate()
{
    // 8 kHz is the rate of telephone sound, far from the project's, so an export that merely kept
    // the source rate would show.
    make({"-f", "lavfi", "-i", "sine=f=300:d=1:sample_rate=8000", media("phone.wav")});
    Project project;
    fill(project, {media("phone.wav")}, 160, 120);
    ExportSettings settings;
    settings.audioOnly = true;
    const testing::ExportOutcome outcome = exportProject(project, "phone-out.m4a", settings);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const QJsonObject audio = firstStream(media("phone-out.m4a"), QStringLiteral("audio"), QStringLiteral("sample_rate"));
    // ffprobe writes sample_rate as a JSON string, so it is compared as text; toInt() on that
    // value would give 0.
    QCOMPARE(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
}

void TestSourceFidelity::colourIsConvertedAndTagged_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("redLuma"); // limited-range Y of pure red by that matrix
    // Limited-range luma is 16 + 219 * Kr for pure red. BT.709 has Kr = 0.2126, which gives 62.6,
    // about 63; BT.601 has 0.299, which gives 81.5.
    QTest::newRow("HD by BT.709") << 720 << "bt709" << 63;
    QTest::newRow("SD by BT.601") << 180 << "smpte170m" << 81;
}

void TestSourceFidelity::colourIsConvertedAndTagged()
{
    QFETCH(int, height);
    QFETCH(QString, tag);
    QFETCH(int, redLuma);
    // Gives 1280 for 720 and 320 for 180. Both are whole and even, as yuv420p needs, and exactly
    // 16:9.
    const int width = height * 16 / 9;
    const QString source = QStringLiteral("red-%1.mp4").arg(height);
    const QString matrix = height >= 720 ? QStringLiteral("bt709") : QStringLiteral("bt601");
    // The colour options only label the stream, so the scale filter has to be told the matrix as
    // well; otherwise the labels could disagree with the pixels. "-qp 0" encodes without loss, so
    // the source holds the exact luma.
    make({"-f", "lavfi", "-i", QStringLiteral("color=c=red:s=%1x%2:r=25:d=0.4").arg(width).arg(height), "-vf",
          QStringLiteral("scale=out_color_matrix=%1:out_range=tv,format=yuv420p").arg(matrix), "-colorspace", tag,
          "-color_primaries", tag, "-color_trc", tag, "-color_range", "tv", "-c:v", "libx264", "-qp", "0",
          media(source)});
    Project project;
    // The canvas has the size of the source, so the top-left pixel is picture and not a bar, and
    // no scaling changes it.
    fill(project, {media(source)}, width, height);
    ExportSettings settings;
    // Keeps encoder loss out of the result, so the luma check measures the colour conversion
    // alone.
    settings.crf = 0;
    const QString out = QStringLiteral("red-out-%1.mp4").arg(height);
    const testing::ExportOutcome outcome = exportProject(project, out, settings);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const QJsonObject video = firstStream(media(out), QStringLiteral("video"),
                                          QStringLiteral("color_space,color_primaries,color_transfer,color_range"));
    QCOMPARE(video.value(QStringLiteral("color_space")).toString(), tag);
    QCOMPARE(video.value(QStringLiteral("color_primaries")).toString(), tag);
    QCOMPARE(video.value(QStringLiteral("color_transfer")).toString(), tag);
    QCOMPARE(video.value(QStringLiteral("color_range")).toString(), QStringLiteral("tv"));
    // The two matrices are 18 apart in luma, so a margin of 2 absorbs rounding and still tells
    // them apart. Right tags on pixels converted by the wrong matrix fail here.
    QVERIFY2(std::abs(firstLuma(media(out)) - redLuma) <= 2, qPrintable(QString::number(firstLuma(media(out)))));
}

void TestSourceFidelity::damagedSourceWarns()
{
    // faststart puts the index ahead of the media data. The first half of the file therefore still
    // opens and reports its full length, while the data for the later part is missing.
    make({"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=4", "-f", "lavfi", "-i", "sine=d=4", "-c:v", "libx264",
          "-c:a", "aac", "-movflags", "+faststart", "-shortest", media("whole.mp4")});
    QFile whole(media("whole.mp4"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile half(media("half.mp4"));
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write(whole.read(whole.size() / 2));
    // Closing flushes what QFile still buffers. Without it the probe and the export could read a
    // file shorter than the intended half.
    half.close();

    Project project;
    fill(project, {media("half.mp4")}, 160, 120);
    const testing::ExportOutcome outcome = exportProject(project, "half-out.mp4");
    // Damage in a source is a warning, not a failure: the export still has to succeed, and its
    // message starts with the usual text, then mentions the damage and names the file.
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    QVERIFY2(outcome.message.startsWith(QStringLiteral("書き出しが完了しました")), qPrintable(outcome.message));
    QVERIFY2(outcome.message.contains(QStringLiteral("壊れていた")), qPrintable(outcome.message));
    QVERIFY2(outcome.message.contains(media("half.mp4")), qPrintable(outcome.message));

    // A whole file exports without the warning.
    Project wholeProject;
    fill(wholeProject, {media("whole.mp4")}, 160, 120, 25, TicksPerSecond);
    const testing::ExportOutcome clean = exportProject(wholeProject, "whole-out.mp4");
    QVERIFY2(clean.ok, qPrintable(clean.startError + clean.message));
    // Compared in full, since a check of the beginning alone would also accept a message with a
    // warning behind it.
    QCOMPARE(clean.message, QStringLiteral("書き出しが完了しました"));
}

void TestSourceFidelity::trimmedTransportStream()
{
    // A long gap between key frames and AC-3 sound, as camcorders write.
    make({"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=8", "-f", "lavfi", "-i", "sine=d=8", "-c:v", "libx264",
          "-g", "200", "-c:a", "ac3", "-f", "mpegts", media("camera.mts")});
    Project project;
    fill(project, {media("camera.mts")}, 160, 120);
    // The reference points into the project, so the trim below changes the clip that is exported.
    // It relies on the first track being the video track that fill() chose.
    Clip &clip = project.tracks[0].clips.first();
    // 200 frames at 25 fps are the whole eight seconds, so the nearest regular key frame before
    // the cut is at the very start. The export has to decode from there and discard five seconds
    // to begin at the right picture.
    clip.sourceIn = 5 * TicksPerSecond;
    clip.sourceOut = 7 * TicksPerSecond;
    const testing::ExportOutcome outcome = exportProject(project, "camera-out.mp4");
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const QJsonObject root = probeJson(media("camera-out.mp4"), QStringLiteral("format=duration"));
    const double seconds = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    // Two seconds were kept. The margin of 0.1 s is 2.5 frames, enough for the padding of the last
    // sound frame, while starting at the key frame would make the result much longer.
    QVERIFY2(std::abs(seconds - 2.0) < 0.1, qPrintable(QString::number(seconds)));
}

void TestSourceFidelity::trimmedSourceStartsAtItsCut_data()
{
    // Red, green and blue for a second each: a cut one second in must show
    // green from its first frame and blue from the second after, neither the
    // red before the cut, nor black, nor pictures from later on.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("rate");
    // tinterlace weaves two pictures into each frame and halves the rate, so 60000/1001 becomes
    // 29.97 interlaced frames and 50 becomes 25. With a key frame every 60 frames, two seconds or
    // more apart in each row, no regular one falls on the cut at one second. B-frames add
    // reordering around that point.
    const QStringList interlaced{"-vf", "tinterlace=mode=interleave_top,fieldorder=tff", "-c:v", "libx264",
                                 "-preset", "ultrafast", "-flags", "+ildct+ilme", "-x264opts", "tff=1",
                                 "-g", "60", "-bf", "2", "-c:a", "ac3"};
    QTest::newRow("1080i AVCHD") << "avchd.mts" << (QStringList(interlaced) << "-f" << "mpegts") << 1920 << 1080
                                 << "60000/1001";
    QTest::newRow("interlaced TS") << "fields.ts" << (QStringList(interlaced) << "-f" << "mpegts") << 320 << 180
                                   << "50";
    // The remaining rows are progressive and differ in container, frame rate and sound codec,
    // since seeking and timestamps depend on the container.
    QTest::newRow("mp4") << "cut.mp4" << QStringList{"-c:v", "libx264", "-g", "60", "-c:a", "aac"} << 320 << 180
                         << "30000/1001";
    QTest::newRow("mov") << "cut.mov" << QStringList{"-c:v", "libx264", "-g", "60", "-c:a", "aac"} << 320 << 180
                         << "25";
    QTest::newRow("mkv") << "cut.mkv" << QStringList{"-c:v", "libx264", "-g", "60", "-c:a", "ac3"} << 320 << 180
                         << "24000/1001";
    // WebM takes VP9 with Opus, not H.264 with AAC or AC-3. The realtime deadline keeps the
    // encoding quick.
    QTest::newRow("webm") << "cut.webm" << QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-g", "60",
                                                       "-c:a", "libopus"}
                          << 320 << 180 << "30";
}

void TestSourceFidelity::trimmedSourceStartsAtItsCut()
{
    QFETCH(QString, file);
    QFETCH(QStringList, encoding);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, rate);
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    // Each %1 and %2 is filled in at all three generators, so the parts have equal size and rate,
    // as concat requires.
    const QString colours = QStringLiteral("color=c=red:s=%1:r=%2:d=1[a];color=c=green:s=%1:r=%2:d=1[b];"
                                           "color=c=blue:s=%1:r=%2:d=1[c];[a][b][c]concat=n=3:v=1:a=0")
                                .arg(size, rate);
    make(QStringList{"-f", "lavfi", "-i", colours, "-f", "lavfi", "-i", "sine=d=3"} + encoding
         + QStringList{"-shortest", media(file)});
    Project project;
    // The canvas is 320x180 at 29.97 fps whatever the source is, so most rows also go through a
    // change of rate or size.
    fill(project, {media(file)}, 320, 180, 30000.0 / 1001.0);
    Clip &clip = project.tracks[0].clips.first();
    // Moves the in point forward by one second from where it was and leaves the out point, so
    // about two seconds remain: green, then blue.
    clip.sourceIn += TicksPerSecond;
    const QString out = QStringLiteral("cut-out-%1.mp4").arg(QString(QTest::currentDataTag()).replace(' ', '-'));
    const testing::ExportOutcome outcome = exportProject(project, out);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));

    // Each frame is shrunk to 8x8 RGB, which averages out noise and makes it a fixed 192 bytes, so
    // frames can be found by offset.
    const QStringList decode{"-v", "error", "-i", media(out), "-an", "-vf", "scale=8:8,format=rgb24", "-f",
                             "rawvideo", "-"};
    const QByteArray pixels = runTool(QStringLiteral("ffmpeg"), decode);
    const int frameBytes = 8 * 8 * 3;
    const int frames = int(pixels.size() / frameBytes);
    // Two seconds at 30000/1001 are 59.94 frames, so 59 whole ones are the least that may come
    // out. The check also stops an empty decode from passing the loop below unnoticed.
    QVERIFY2(frames >= 59, qPrintable(QString::number(frames)));
    for (int frame = 0; frame < frames; ++frame) {
        const double seconds = frame * 1001.0 / 30000.0;
        // Leaves out frames 29 to 31, at 0.968, 1.001 and 1.034 s. Frame 28 at 0.934 s must still
        // be green, and frame 32 at 1.068 s already blue.
        if (std::abs(seconds - 1.0) < 0.04)
            continue; // the change of colour, blurred by the encoder
        // Four rows of 8 pixels at 3 bytes are 96, and 12 more bytes are four pixels along: the
        // pixel at (4, 4), near the middle and away from the edges.
        const auto *rgb = reinterpret_cast<const unsigned char *>(pixels.constData() + frame * frameBytes + 4 * 8 * 3 + 12);
        // ffmpeg's "green" is 0, 128, 0, not full green, so its limit is 90 where blue, at 255,
        // has 150.
        const bool green = rgb[1] > 90 && rgb[0] < 60 && rgb[2] < 60;
        const bool blue = rgb[2] > 150 && rgb[0] < 60 && rgb[1] < 60;
        QVERIFY2(seconds < 1.0 ? green : blue, qPrintable(QStringLiteral("frame %1 is rgb(%2, %3, %4)")
                                                              .arg(frame).arg(rgb[0]).arg(rgb[1]).arg(rgb[2])));
    }
}

void TestSourceFidelity::lastFrameShowsTheLastPicture_data()
{
    // 3.003 s is exactly 72 frames at 24000/1001 and 90 at 30000/1001, so the sources end on a
    // whole frame while the canvas does not.
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("file");
    // 3.003 s is 90.09 frames of a 30 fps canvas: the clip covers 91 of them.
    QTest::newRow("23.976 fps mp4") << "24000/1001" << "film.mp4";
    QTest::newRow("29.97 fps mov") << "30000/1001" << "video.mov";
    QTest::newRow("29.97 fps mkv") << "30000/1001" << "video.mkv";
}

void TestSourceFidelity::lastFrameShowsTheLastPicture()
{
    QFETCH(QString, rate);
    QFETCH(QString, file);
    make({"-f", "lavfi", "-i", QStringLiteral("color=c=red:s=160x120:r=%1:d=3.003").arg(rate), "-f", "lavfi", "-i",
          "sine=d=3.003", "-c:v", "libx264", "-c:a", "aac", "-shortest", media(file)});
    Project project;
    // The canvas runs at a round 30 fps, unlike the sources, so its last frame begins at 3.0 s
    // with just 3 ms of the clip left to show.
    fill(project, {media(file)}, 160, 120, 30);
    const QString out = QStringLiteral("ending-%1.mp4").arg(QString(QTest::currentDataTag()).replace(' ', '-'));
    const testing::ExportOutcome outcome = exportProject(project, out);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));

    const QByteArray pixels = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", media(out), "-an", "-vf",
                                                                 "scale=4:4,format=rgb24", "-f", "rawvideo", "-"});
    // 48 bytes for each 4x4 frame in RGB.
    const int frameBytes = 4 * 4 * 3;
    const int frames = int(pixels.size() / frameBytes);
    // The 90 frames that the clip covers in full have to be there. A 91st, covered in part, is
    // checked by the loop as well when it is written.
    QVERIFY2(frames >= 90, qPrintable(QString::number(frames)));
    for (int frame = 0; frame < frames; ++frame) {
        // Pixel 5 in rows of four is the one at (1, 1), one step in from the border.
        const auto *rgb = reinterpret_cast<const unsigned char *>(pixels.constData() + frame * frameBytes + 5 * 3);
        // The source is red throughout, so a black frame at the end, where the picture has run
        // out, fails with its number and colour.
        QVERIFY2(isRed(qRgb(rgb[0], rgb[1], rgb[2])), qPrintable(QStringLiteral("frame %1 of %2 is rgb(%3, %4, %5)")
                                                                 .arg(frame).arg(frames).arg(rgb[0]).arg(rgb[1]).arg(rgb[2])));
    }
}

// Feeds the log scanner by hand, without running ffmpeg, so the way the text is split and the
// order of the lines are under control.
void TestSourceFidelity::failureQuotesFfmpeg()
{
    FfmpegLogScanner scan;
    // The order of the paths is the order of ffmpeg's inputs: index 0 is a.mts and index 1 is
    // b.mp4.
    scan.startRun({QStringLiteral("/m/a.mts"), QStringLiteral("/m/b.mp4")});
    // The chunk ends in the middle of a line and the next one brings "size", as output read from a
    // process can. The scanner must hold the unfinished part until its line break, and must not
    // take progress lines such as frame=1 for a problem.
    scan.add(QStringLiteral("frame=1\nprogress=continue\n[aac @ 0x1] more samples than frame "));
    scan.add(QStringLiteral("size\nout_time_us=5\nConversion failed!\n"));
    // The reason comes before ffmpeg's generic ending.
    QCOMPARE(scan.lastProblemLine(), QStringLiteral("[aac @ 0x1] more samples than frame size"));
    // "#1:0" is stream 0 of input 1, so the damage belongs to the second path given to startRun.
    scan.add(QStringLiteral("Error while decoding stream #1:0: Invalid data found when processing input\n"));
    // This line names a demuxer but no input number, so it cannot be tied to a path. It sets the
    // unattributed flag and adds nothing to damagedInputs().
    scan.add(QStringLiteral("[mov @ 0x2] stream 0, offset 0x10: partial file\n"));
    QCOMPARE(scan.damagedInputs(), QStringList{QStringLiteral("/m/b.mp4")});
    QVERIFY(scan.sawUnattributedDamage());
    // The argument after each -i is taken as a path whatever it looks like, so the last "-i" is a
    // file name and not another option. The values of -ss and -loop are passed over.
    QCOMPARE(FfmpegLogScanner::inputPaths({"-ss", "1", "-i", "/a b", "-loop", "1", "-i", "-i"}),
             (QStringList{QStringLiteral("/a b"), QStringLiteral("-i")}));
}

// QImage works without a window system, so a QCoreApplication is enough here too.
QTEST_GUILESS_MAIN(TestSourceFidelity)
#include "tst_sourcefidelity.moc"
