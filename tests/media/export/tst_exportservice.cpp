// Real exports through ffmpeg of small projects built in code, on tiny
// clips generated at test time.
#include "document/project.h"
#include "media/export/encodertest.h"
#include "media/export/exportlog.h"
#include "media/export/exportprogress.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"
#include "media/render/rendergraph.h"

#include "exportfixture.h"

#include "tests/smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace vvs;

// Runs exports end to end: projects built in memory from two generated one-second clips go through
// ExportService and ffmpeg, and the results are examined with ffprobe, by decoding the sound or by
// listing the folder. initTestCase() makes the clips, buildTimeline() lays them out, and
// exportTo() runs one export and returns its Outcome. Exports write to a temporary place of their
// own, so the listing afterwards shows whether work files were left behind. Table-driven tests
// cover the helper functions without running ffmpeg. The encoder cache and PATH outlive a single
// test, so a test that changes one resets it afterwards.
Q_DECLARE_METATYPE(vvs::ExportSettings)

namespace {

// Both sides are even because yuv420p stores colour at half the width and height, and small so
// that the many real encodes stay quick.
constexpr int Width = 160;
constexpr int Height = 120;
// An upper limit for one export on a slow machine, not the time it should take; waits end as soon
// as the export finishes.
constexpr int ExportWaitMs = 120000;

// Stream and format facts of a finished file.
struct Probe
{
    QStringList streams; // "video:h264", "audio:aac"
    // Width, height and frame rate stay at these defaults when the file has no video stream.
    int width = 0;
    int height = 0;
    QString frameRate;
    double duration = 0;
};

// If ffprobe fails, its output does not parse and the result keeps its defaults. The failure then
// shows up in the caller's comparison, not here.
Probe probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_type,codec_name,width,height,r_frame_rate:format=duration"),
                   QStringLiteral("-of"), QStringLiteral("json"), path});
    ffprobe.waitForFinished(30000);
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    Probe result;
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        // Streams keep the order in which ffprobe lists them, so callers can compare the whole
        // list, picture first and sound second.
        result.streams << type + QLatin1Char(':') + stream.value(QStringLiteral("codec_name")).toString();
        if (type == QLatin1String("video")) {
            result.width = stream.value(QStringLiteral("width")).toInt();
            result.height = stream.value(QStringLiteral("height")).toInt();
            result.frameRate = stream.value(QStringLiteral("r_frame_rate")).toString();
        }
    }
    // ffprobe writes the duration as a JSON string such as "2.000000"; asking the JSON value for a
    // double directly would give 0, hence the step through toString().
    result.duration = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return result;
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// with content they expect to find.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Interleaved stereo floats of a file's sound; empty unless it has two channels.
QList<float> decodeStereo(const QString &path)
{
    // The channel count is asked first because the raw samples decoded below carry no layout. Mono
    // sound read as pairs would look like two channels holding alternate samples.
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("stream=channels"), QStringLiteral("-of"),
                                              QStringLiteral("csv=p=0"), path});
    ffprobe.waitForFinished(30000);
    if (ffprobe.readAllStandardOutput().trimmed() != "2")
        return {};
    QProcess ffmpeg;
    // The rate is forced to 48000, which toneLevel() assumes when it turns seconds into sample
    // positions. The channels are left as they are, so the sides cannot be mixed here.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-i"), path, QStringLiteral("-ar"), QStringLiteral("48000"),
                                            QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    ffmpeg.waitForFinished(30000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    // Integer division drops an incomplete sample at the end, and the copy below takes just the
    // whole ones, so it never reads past the buffer.
    QList<float> samples(bytes.size() / qsizetype(sizeof(float)));
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * sizeof(float));
    return samples;
}

// Amplitude of one frequency in one channel between two times (seconds),
// by correlation with a sine and a cosine of it.
double toneLevel(const QList<float> &stereo, int channel, double frequency, double from, double to)
{
    // Positions count stereo frames, not floats: frame i keeps its left sample at 2 * i and its
    // right one at 2 * i + 1.
    const qsizetype first = qsizetype(from * 48000);
    // Sound shorter than the requested end is measured up to where it stops.
    const qsizetype last = std::min(stereo.size() / 2, qsizetype(to * 48000));
    double re = 0;
    double im = 0;
    for (qsizetype i = first; i < last; ++i) {
        const double phase = 2 * M_PI * frequency * double(i) / 48000;
        // Correlating with both sine and cosine makes the result independent of the tone's phase,
        // so a small shift from encoding does not change the level.
        re += stereo.at(2 * i + channel) * std::cos(phase);
        im += stereo.at(2 * i + channel) * std::sin(phase);
    }
    // A sine of amplitude A over N frames correlates to A * N / 2, which the factor 2 / N undoes.
    // For 0.125 over 0.6 s, N is 28800, the sum is 1800, and 2 * 1800 / 28800 gives 0.125 back. An
    // empty range gives 0 instead of a division by zero.
    return last > first ? 2 * std::hypot(re, im) / double(last - first) : 0;
}

// A QVERIFY inside a helper marks the test as failed but returns only from the helper, so the
// calling test carries on to its next statement. The content reaches the disk when the QFile is
// destroyed at the end.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Everything in the folder, hidden names included.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The fixed beginning of the message for a failed run. The caller matches it as a prefix, because
// ffmpeg's own reason follows it.
QString failureMessage(int exitCode)
{
    return QStringLiteral("FFmpegの書き出しに失敗しました（終了コード %1）\n詳細は次のログを確認してください:\n%2")
        .arg(exitCode)
        .arg(ExportLog::path());
}

// One finished export: its signals, caught.
using Outcome = testing::ExportOutcome;

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() before the
// others. Slots ending in _data supply rows to the slot of the same name and are not tests
// themselves. The members below live through the whole run, so the clips are encoded once and
// shared.
class TestExportService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsChecks_data();
    void settingsChecks();
    void refusedStartLeavesNothing_data();
    void refusedStartLeavesNothing();
    void progressFromChunks_data();
    void progressFromChunks();
    void wholePercents_data();
    void wholePercents();
    void sequencePatterns_data();
    void sequencePatterns();
    void decoderThreadsBeforeEveryInput();
    void videoExportReplacesDestination();
    void soundOnlyExport();
    void stereoMusicAfterMonoClipKeepsItsSides();
    void gifExport();
    void pngSequenceReplacesEarlierFrames();
    void percentInSequenceName();
    void unusableHardwareFallsBackToCpu();
    void secondStartIsRefusedWhileRunning();
    void cancelLeavesDestinationUntouched();
    void ffmpegFailureNamesTheLog();
    void unwritableDestinationIsNamedInWords_data();
    void unwritableDestinationIsNamedInWords();
    void fullDiskFailsWithTheDiskNamed();
    void missingFfmpegIsRefused();
    void longGraphGoesThroughAFile();

private:
    // A timeline of `count` clips of the test clip, each `length` long, one
    // after another on the first video track.
    void buildTimeline(Project &project, int count, Tick length, bool withSound = true) const;
    Outcome exportTo(const Project &project, const QString &destination, const ExportSettings &settings);

    // Until the render graph mixes clip sound, sound-only exports are skipped.
    static bool rendersSound(const Project &project);

    // Owns the folder of the generated clips and removes it along with the test object; projects
    // hold only paths into it.
    QTemporaryDir media;
    QString clipWithSound;
    QString clipWithoutSound;
};

// If a check fails here, Qt Test skips the remaining tests, which could not work without the
// clips.
void TestExportService::initTestCase()
{
    QVERIFY(media.isValid());
    clipWithSound = media.filePath(QStringLiteral("clip.mp4"));
    clipWithoutSound = media.filePath(QStringLiteral("silent.mp4"));
    // Ten frames a second for one second makes ten frames per clip, and the frame counts expected
    // of the PNG exports follow from that.
    const QString size = QStringLiteral("testsrc2=size=%1x%2:rate=10").arg(Width).arg(Height);
    // Both sources are endless, so -t 1 placed after them limits the output. The sine source is
    // mono with an amplitude of 1/8, which is where the stereo test gets its expected level of
    // 0.125.
    QVERIFY(testing::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), size, QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000"),
                       QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                       QStringLiteral("aac"), clipWithSound}));
    // The same picture without a sound stream, for the refusals of sound-only exports.
    QVERIFY(testing::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), size, QStringLiteral("-t"),
                       QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuv420p"), clipWithoutSound}));
}

// The project takes the size and frame rate of the clips, so an export with default settings needs
// no scaling or rate change. The length may be at most TicksPerSecond, as the source clip holds no
// more than one second.
void TestExportService::buildTimeline(Project &project, int count, Tick length, bool withSound) const
{
    project.width = Width;
    project.height = Height;
    project.frameRate = 10;
    MediaAsset asset;
    asset.path = withSound ? clipWithSound : clipWithoutSound;
    asset.displayName = QStringLiteral("clip");
    asset.kind = MediaKind::Video;
    asset.duration = TicksPerSecond;
    asset.width = Width;
    asset.height = Height;
    asset.frameRate = 10;
    asset.hasAudio = withSound;
    QVERIFY(project.addAsset(asset));
    // Clips go on the first video track that the project already has; a project without one fails
    // the check after the loop.
    QUuid videoTrack;
    for (const Track &track : project.tracks) {
        if (track.kind == TrackKind::Video) {
            videoTrack = track.id;
            break;
        }
    }
    QVERIFY(!videoTrack.isNull());
    for (int i = 0; i < count; ++i) {
        // Starting at i * length puts the clips end to end without gaps. Ten clips of a fifth of a
        // second start at 0, 0.2 and so on up to 1.8 s, and end together at 2 s.
        const QUuid clipId = project.addClip(videoTrack, asset.id, i * length);
        QVERIFY(!clipId.isNull());
        // Cuts the clip to the wanted length, so that its end meets the start of the next one. The
        // pointer is used at once and not kept, since adding more clips may move them in memory.
        project.findClip(clipId)->sourceOut = length;
    }
}

// Looks at the graph itself rather than at the assets: an empty audio label means that there is no
// sound to write, and a graph that cannot be built counts as having none.
bool TestExportService::rendersSound(const Project &project)
{
    RenderGraph graph;
    return buildRenderGraph(project, graph, nullptr, -1, false, false) && !graph.audioLabel.isEmpty();
}


// A new service for each call means that no state from an earlier export can affect this one. The
// call returns when the export has finished, was refused or has run out of time.
Outcome TestExportService::exportTo(const Project &project, const QString &destination, const ExportSettings &settings)
{
    ExportService service;
    return testing::runExport(service, project, destination, settings, ExportWaitMs);
}

// An empty problem means that the settings are accepted. Rows sit on both sides of the limits,
// such as 240 and 240.5 for the frame rate, to catch a limit that is off by one or has the wrong
// comparison.
void TestExportService::settingsChecks_data()
{
    QTest::addColumn<ExportSettings>("settings");
    QTest::addColumn<QString>("problem");
    const QString rate = QStringLiteral("フレームレートは1〜240の範囲で指定してください");
    const QString video = QStringLiteral("動画のビットレートは0.1〜400 Mbpsの範囲で指定してください");
    const QString audio = QStringLiteral("音声のビットレートは32〜512 kbpsの範囲で指定してください");
    const QString size = QStringLiteral("書き出しの大きさは7680ピクセル以下で指定してください");
    const QString even = QStringLiteral("書き出しの幅と高さは偶数にしてください");

    // Every row starts from default settings and changes only what its lambda sets, so a refusal
    // can be traced to that change.
    auto row = [](const char *name, const QString &problem, auto change) {
        ExportSettings settings;
        change(settings);
        QTest::newRow(name) << settings << problem;
    };
    row("fps 0.5", rate, [](ExportSettings &s) { s.fps = 0.5; });
    // Zero is accepted although it lies below the lower limit of 1, so the check has to let it
    // pass before testing the range.
    row("fps 0", QString(), [](ExportSettings &s) { s.fps = 0; });
    row("fps 1", QString(), [](ExportSettings &s) { s.fps = 1; });
    row("fps 240", QString(), [](ExportSettings &s) { s.fps = 240; });
    row("fps 240.5", rate, [](ExportSettings &s) { s.fps = 240.5; });
    row("fps negative", rate, [](ExportSettings &s) { s.fps = -1; });
    // NaN compares false with every number, so a test written as "below 1 or above 240" would let
    // it through. The row makes sure that it is refused.
    row("fps not a number", rate, [](ExportSettings &s) { s.fps = std::nan(""); });
    // The message speaks of Mbps but the field is in kbps: 0.1 Mbps is 100 and 400 Mbps is 400000.
    row("video 99", video, [](ExportSettings &s) { s.videoBitrateKbps = 99; });
    row("video 100", QString(), [](ExportSettings &s) { s.videoBitrateKbps = 100; });
    row("video 400000", QString(), [](ExportSettings &s) { s.videoBitrateKbps = 400000; });
    row("video 400001", video, [](ExportSettings &s) { s.videoBitrateKbps = 400001; });
    row("video negative", video, [](ExportSettings &s) { s.videoBitrateKbps = -1; });
    row("audio 31", audio, [](ExportSettings &s) { s.audioBitrateKbps = 31; });
    row("audio 32", QString(), [](ExportSettings &s) { s.audioBitrateKbps = 32; });
    row("audio 513", audio, [](ExportSettings &s) { s.audioBitrateKbps = 513; });
    row("width 7680", QString(), [](ExportSettings &s) { s.width = 7680; });
    row("width 7682", size, [](ExportSettings &s) { s.width = 7682; });
    row("height 7682", size, [](ExportSettings &s) { s.height = 7682; });
    // -3 is both negative and odd; expecting the size message shows that the range is checked
    // before evenness.
    row("negative odd width", size, [](ExportSettings &s) { s.width = -3; });
    row("odd width h264", even, [](ExportSettings &s) { s.width = 1919; });
    row("odd height h265", even, [](ExportSettings &s) {
        s.codec = VideoCodec::H265;
        s.height = 1079;
    });
    // Evenness is a demand of the video codecs with halved colour planes. GIF and PNG do not have
    // it, so the same 1919 passes here and in the next row.
    row("odd width gif", QString(), [](ExportSettings &s) {
        s.codec = VideoCodec::GIF;
        s.width = 1919;
    });
    row("odd width png", QString(), [](ExportSettings &s) {
        s.codec = VideoCodec::PNG;
        s.width = 1919;
    });
    // Two settings are wrong and one message is expected, that of the frame rate, which is checked
    // before the size.
    row("first failure wins", rate, [](ExportSettings &s) {
        s.fps = 500;
        s.width = 1919;
    });
}

void TestExportService::settingsChecks()
{
    QFETCH(ExportSettings, settings);
    QFETCH(QString, problem);
    QCOMPARE(exportSettingsProblem(settings), problem);
}

// The rows cover settings, missing sound and folders that cannot be used. A %1 in an expected
// error stands for the path of the blocking file, unknown until the temporary folder exists.
void TestExportService::refusedStartLeavesNothing_data()
{
    QTest::addColumn<QString>("destinationName");
    QTest::addColumn<ExportSettings>("settings");
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<QString>("error");

    ExportSettings bad;
    bad.fps = 0.5;
    QTest::newRow("bad settings") << "out.mp4" << bad << true
                                  << QStringLiteral("フレームレートは1〜240の範囲で指定してください");
    ExportSettings sound;
    sound.audioOnly = true;
    QTest::newRow("no sound to write") << "out.m4a" << sound << false
                                       << QStringLiteral("この範囲に書き出せる音声がありません");
    // With audioOnly set, the missing sound has to be noticed even though codec and container ask
    // for an image sequence.
    ExportSettings frames;
    frames.codec = VideoCodec::PNG;
    frames.container = ExportContainer::PngSequence;
    frames.audioOnly = true;
    QTest::newRow("no sound, sequence row") << "f_%05d.png" << frames << false
                                            << QStringLiteral("この範囲に書き出せる音声がありません");
    // A plain file stands where the folder should be. Unlike removed write permission, this also
    // stops a test that runs as root.
    QTest::newRow("folder is a file") << "blocker/out.mp4" << ExportSettings{} << true
                                      << QStringLiteral("保存先のフォルダーに書き込めません（%1）。別のフォルダーを選ぶか、"
                                                        "書き込みの権限と空き容量を確認してください");
    // A sequence is first written to a work folder, so the same obstacle shows up at another step
    // and with another message.
    ExportSettings sequence;
    sequence.codec = VideoCodec::PNG;
    sequence.container = ExportContainer::PngSequence;
    QTest::newRow("sequence folder is a file") << "blocker/f_%05d.png" << sequence << true
                                               << QStringLiteral("書き出し用の作業フォルダーを作れませんでした");
}

void TestExportService::refusedStartLeavesNothing()
{
    QFETCH(QString, destinationName);
    QFETCH(ExportSettings, settings);
    QFETCH(bool, withSound);
    QFETCH(QString, error);

    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("blocker")), "a file where a folder should be");
    Project project;
    buildTimeline(project, 1, TicksPerSecond, withSound);
    const Outcome outcome = exportTo(project, dir.filePath(destinationName), settings);
    QVERIFY(!outcome.started);
    QCOMPARE(outcome.startError, error.contains(QLatin1String("%1")) ? error.arg(dir.filePath(QStringLiteral("blocker")))
                                                                       : error);
    // The blocking file is alone in the folder: a refused start has created neither the
    // destination nor a work file.
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("blocker")});
}

// A percent of -1 means that the chunk tells nothing about progress, either because it holds no
// usable time or because the duration is unknown.
void TestExportService::progressFromChunks_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("percent");
    QTest::newRow("half") << "frame=5\nout_time_us=1000000\nprogress=continue\n" << qint64(2000000) << 50;
    // With two times in one chunk the first one counts: 500000 of 2000000 is 25, where the second
    // would have given 75.
    QTest::newRow("first of two") << "out_time_us=500000\nout_time_us=1500000\n" << qint64(2000000) << 25;
    // 1999999 of 2000000 is 99.99995 percent, which is cut to 99, so 100 does not appear before
    // the end is reached.
    QTest::newRow("truncated") << "out_time_us=1999999\n" << qint64(2000000) << 99;
    QTest::newRow("past the end") << "out_time_us=9000000\n" << qint64(2000000) << 100;
    QTest::newRow("duration unknown") << "out_time_us=1000000\n" << qint64(0) << -1;
    QTest::newRow("not yet known") << "out_time_us=N/A\n" << qint64(2000000) << -1;
    QTest::newRow("no progress key") << "Stream mapping:\n" << qint64(2000000) << -1;
    // This number does not fit in 64 bits. It is expected to count as past the end, not as
    // unreadable, which would give -1.
    QTest::newRow("absurd time") << "out_time_us=99999999999999999999999\n" << qint64(2000000) << 100;
    // done * 100 no longer fits in 64 bits.
    QTest::newRow("longest duration") << "out_time_us=7000000000000000000\n"
                                      << std::numeric_limits<qint64>::max() << 75;
    // Both inputs fit in 64 bits, but 10^17 * 100 is 10^19, above the limit of about 9.22 * 10^18,
    // so multiplying first would overflow.
    QTest::newRow("past 2,900 years") << "out_time_us=100000000000000000\n" << qint64(200000000000000000) << 50;
}

void TestExportService::progressFromChunks()
{
    QFETCH(QString, chunk);
    QFETCH(qint64, duration);
    QFETCH(int, percent);
    QCOMPARE(exportProgressPercent(chunk, duration), percent);
}

// The percent is cut down to a whole number, capped at 100, and -1 when the total is zero, where
// there is nothing to divide by.
void TestExportService::wholePercents_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    // Through doubles (29 % of the run, back to time, over the total) this came out 28.
    QTest::newRow("870,000 us of 3 s") << qint64(870000) << qint64(3000000) << 29;
    // For work in two runs the caller adds up the time itself: 2 s done plus 1 s of the second
    // run, out of 4 s, is 75.
    QTest::newRow("first of two runs done, second half way") << qint64(2000000 + 1000000) << qint64(4000000) << 75;
    QTest::newRow("just short of the end") << qint64(2999999) << qint64(3000000) << 99;
    QTest::newRow("past the end") << qint64(3000001) << qint64(3000000) << 100;
    QTest::newRow("nothing to do") << qint64(0) << qint64(0) << -1;
}

void TestExportService::wholePercents()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(wholePercent(done, total), percent);
}

// ffmpeg reads the output path of an image sequence as a pattern in which %% stands for a plain
// percent sign. All percent signs but the one of the closing %05d are therefore doubled, in folder
// names too.
void TestExportService::sequencePatterns_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("plain") << "/out/frames_%05d.png" << "/out/frames_%05d.png";
    QTest::newRow("percent in name") << "/out/50%_%05d.png" << "/out/50%%_%05d.png";
    // The %03d belongs to the name the user chose. Left single, ffmpeg would take it for a frame
    // number.
    QTest::newRow("pattern-like name") << "/out/a%03d_%05d.png" << "/out/a%%03d_%05d.png";
    QTest::newRow("percent in folder") << "/100%/f_%05d.png" << "/100%%/f_%05d.png";
    QTest::newRow("no number") << "/out/one%.png" << "/out/one%%.png";
}

void TestExportService::sequencePatterns()
{
    QFETCH(QString, path);
    QFETCH(QString, pattern);
    QCOMPARE(pngSequencePattern(path), pattern);
}

void TestExportService::decoderThreadsBeforeEveryInput()
{
    // The first input file is itself named "-i". The second "-i" is thus a value, not an option,
    // and must not get a -threads of its own; a plain search for "-i" would insert three pairs
    // instead of two.
    const QStringList inputs{QStringLiteral("-ss"), QStringLiteral("1.0"), QStringLiteral("-i"), QStringLiteral("-i"),
                             QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-i"), QStringLiteral("b.png")};
    // ffmpeg applies options to the input that follows them, so -threads has to stand directly
    // before each -i, after options such as -ss and -loop.
    QCOMPARE(withDecoderThreads(inputs, 2),
             (QStringList{QStringLiteral("-ss"), QStringLiteral("1.0"), QStringLiteral("-threads"), QStringLiteral("2"),
                          QStringLiteral("-i"), QStringLiteral("-i"), QStringLiteral("-loop"), QStringLiteral("1"),
                          QStringLiteral("-threads"), QStringLiteral("2"), QStringLiteral("-i"), QStringLiteral("b.png")}));
}

void TestExportService::videoExportReplacesDestination()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("movie.mp4"));
    // The destination exists beforehand, so the export has to replace a file and not merely create
    // one.
    writeFile(destination, "an earlier export");
    Project project;
    buildTimeline(project, 2, TicksPerSecond);

    const Outcome outcome = exportTo(project, destination, ExportSettings{});
    QVERIFY2(outcome.started, qPrintable(outcome.startError));
    QVERIFY2(outcome.ok, qPrintable(outcome.message + outcome.log.join(QLatin1Char('\n'))));
    QCOMPARE(outcome.message, QStringLiteral("書き出しが完了しました"));
    QVERIFY(!outcome.progress.isEmpty());
    // Progress may repeat a value but not go back, and a successful export ends on 100.
    QCOMPARE(outcome.progress.last(), 100);
    QVERIFY(std::is_sorted(outcome.progress.cbegin(), outcome.progress.cend()));

    const Probe result = probe(destination);
    // Makes sure that the project has sound to render; otherwise a missing audio stream below
    // could be the project's fault and not the export's.
    QVERIFY(rendersSound(project));
    QCOMPARE(result.streams, (QStringList{QStringLiteral("video:h264"), QStringLiteral("audio:aac")}));
    QCOMPARE(result.width, Width);
    QCOMPARE(result.height, Height);
    QCOMPARE(result.frameRate, QStringLiteral("10/1"));
    // Two clips of one second give 2 s. The tolerance leaves room for sound being stored in whole
    // AAC frames, which seldom end exactly with the picture.
    QVERIFY2(qAbs(result.duration - 2.0) < 0.15, qPrintable(QString::number(result.duration)));
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("movie.mp4")});

    // The log holds the command line, as the signal gave it.
    QVERIFY(outcome.log.first().startsWith(QLatin1String("$ ffmpeg -nostdin -y ")));
    QVERIFY(outcome.log.first().contains(QLatin1String("-progress pipe:1 -nostats")));
    // The file has to begin with this run's command, so lines kept from an earlier export in front
    // of it would fail here.
    QVERIFY(readFile(ExportLog::path()).startsWith(outcome.log.first().toUtf8() + '\n'));
}

void TestExportService::soundOnlyExport()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("sound.m4a"));
    Project project;
    buildTimeline(project, 2, TicksPerSecond);
    QVERIFY(rendersSound(project));
    ExportSettings settings;
    settings.audioOnly = true;
    settings.container = ExportContainer::GIF; // ignored for sound only
    const Outcome outcome = exportTo(project, destination, settings);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const Probe result = probe(destination);
    // The clips have a picture, but a sound-only export must not carry it along.
    QCOMPARE(result.streams, QStringList{QStringLiteral("audio:aac")});
    QVERIFY2(qAbs(result.duration - 2.0) < 0.15, qPrintable(QString::number(result.duration)));
}

void TestExportService::stereoMusicAfterMonoClipKeepsItsSides()
{
    // Music with 660 Hz on the left and 1500 Hz on the right, both at 0.5,
    // after the mono clip (a 440 Hz tone at 1/8) and set to 0.3: the mono
    // clip comes first in the mix, which must not fold the music to mono.
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("music.wav"));
    // The bar separates the channels: the first expression is the left side, the second the right.
    // Using two different tones lets a swap or a mix of the sides be heard as the wrong frequency.
    QVERIFY(testing::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("aevalsrc=0.5*sin(660*2*PI*t)|0.5*sin(1500*2*PI*t):s=48000:d=1"),
                                music}));
    Project project;
    buildTimeline(project, 1, TicksPerSecond);
    MediaAsset song;
    song.path = music;
    song.displayName = QStringLiteral("music");
    song.kind = MediaKind::Audio;
    song.duration = TicksPerSecond;
    song.hasAudio = true;
    QVERIFY(project.addAsset(song));
    const QUuid musicTrack = project.addTrack(TrackKind::Audio);
    // The music starts at one second, where the single clip ends, so the two sounds never overlap
    // and can be measured apart.
    const QUuid musicClip = project.addClip(musicTrack, song.id, TicksPerSecond);
    QVERIFY(!musicClip.isNull());
    project.findClip(musicClip)->sourceOut = TicksPerSecond;
    // 0.5 * 0.3 gives the level of 0.15 expected below.
    project.findClip(musicClip)->volume.value = 0.3;

    const QString destination = dir.filePath(QStringLiteral("mix.m4a"));
    ExportSettings settings;
    settings.audioOnly = true;
    const Outcome outcome = exportTo(project, destination, settings);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const QList<float> stereo = decodeStereo(destination);
    QVERIFY2(!stereo.isEmpty(), "the export is not stereo");

    struct Expected
    {
        int channel;
        double frequency, from, to, level;
    };
    // The windows stay 0.2 s away from the ends of each sound, where encoding smears the edges.
    // Their 0.6 s hold whole cycles of the tones (264 at 440 Hz, 396 at 660 Hz, 900 at 1500 Hz),
    // so one tone adds next to nothing to the measurement of another.
    const Expected expected[] = {
        {0, 440, 0.2, 0.8, 0.125}, {1, 440, 0.2, 0.8, 0.125}, // the mono clip on both sides at its level
        {0, 660, 1.2, 1.8, 0.15},  {1, 660, 1.2, 1.8, 0.0},   // the music's left stays left
        {1, 1500, 1.2, 1.8, 0.15}, {0, 1500, 1.2, 1.8, 0.0},  // and its right stays right
    };
    for (const Expected &e : expected) {
        const double level = toneLevel(stereo, e.channel, e.frequency, e.from, e.to);
        // AAC is lossy, so levels are compared with a tolerance. At 0.01 it is still far below
        // 0.15, and a tone leaking to the other side is noticed.
        QVERIFY2(qAbs(level - e.level) < 0.01,
                 qPrintable(QStringLiteral("%1 Hz on channel %2: %3, not %4")
                                .arg(e.frequency).arg(e.channel).arg(level).arg(e.level)));
    }
}

void TestExportService::gifExport()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("loop.gif"));
    Project project;
    buildTimeline(project, 1, TicksPerSecond);
    ExportSettings settings;
    settings.codec = VideoCodec::GIF;
    settings.container = ExportContainer::GIF;
    settings.width = 81; // odd widths are fine for GIF
    // Half the project's rate, so frames must be dropped. Five a second is a delay of 20
    // hundredths of a second, which GIF can store exactly.
    settings.fps = 5;
    const Outcome outcome = exportTo(project, destination, settings);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const Probe result = probe(destination);
    // The clip has sound, yet the picture is the one stream expected, because GIF cannot hold any.
    QCOMPARE(result.streams, QStringList{QStringLiteral("video:gif")});
    QCOMPARE(result.width, 81);
    QCOMPARE(result.frameRate, QStringLiteral("5/1"));
}

void TestExportService::pngSequenceReplacesEarlierFrames()
{
    QTemporaryDir dir;
    // Frames 1 to 5 carry names that the new export will use too, so they have to be replaced. The
    // two files after them are not among the new names and must survive.
    for (int n = 1; n <= 5; ++n)
        writeFile(dir.filePath(QStringLiteral("shot_%1.png").arg(n, 5, 10, QLatin1Char('0'))), "earlier frame");
    writeFile(dir.filePath(QStringLiteral("shot_99999.png")), "not in the new export");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "mine");
    Project project;
    buildTimeline(project, 2, TicksPerSecond);
    ExportSettings settings;
    settings.codec = VideoCodec::PNG;
    settings.container = ExportContainer::PngSequence;

    const Outcome outcome = exportTo(project, dir.filePath(QStringLiteral("shot_%05d.png")), settings);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    QStringList expected;
    // Two seconds at 10 frames a second make 20 frames, numbered from 1.
    for (int n = 1; n <= 20; ++n)
        expected << QStringLiteral("shot_%1.png").arg(n, 5, 10, QLatin1Char('0'));
    expected << QStringLiteral("notes.txt") << QStringLiteral("shot_99999.png");
    // The folder listing comes back sorted by name, so the expected list has to be brought into
    // the same order before comparing.
    expected.sort();
    QCOMPARE(folderEntries(dir.path()), expected); // no work or backup folder left
    // Frame 3 held the text "earlier frame" before; the PNG signature proves that it was
    // overwritten and not kept.
    QVERIFY(readFile(dir.filePath(QStringLiteral("shot_00003.png"))).startsWith("\x89PNG"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("shot_99999.png"))), QByteArray("not in the new export"));
    // Probing the last frame shows that the end of the sequence is a complete image of the right
    // size, not just a file name.
    const Probe frame = probe(dir.filePath(QStringLiteral("shot_00020.png")));
    QCOMPARE(frame.width, Width);
}

void TestExportService::percentInSequenceName()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("100%"));
    QVERIFY(QDir().mkpath(folder));
    Project project;
    buildTimeline(project, 1, TicksPerSecond);
    ExportSettings settings;
    settings.codec = VideoCodec::PNG;
    settings.container = ExportContainer::PngSequence;
    // Folder and file name both hold percent signs of their own, and "%d" even looks like a frame
    // number. The files must appear under exactly these names, with just the %05d replaced.
    const Outcome outcome = exportTo(project, folder + QStringLiteral("/50%d_%05d.png"), settings);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    const QStringList files = folderEntries(folder);
    // One second at 10 frames a second.
    QCOMPARE(files.size(), 10);
    QCOMPARE(files.first(), QStringLiteral("50%d_00001.png"));
    QCOMPARE(files.last(), QStringLiteral("50%d_00010.png"));
}

void TestExportService::unusableHardwareFallsBackToCpu()
{
    // A known answer keeps the test the same on machines with such a card.
    encoderProbeCache().insert(QStringLiteral("h264_nvenc"), false);
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("gpu.mkv"));
    Project project;
    buildTimeline(project, 1, TicksPerSecond);
    ExportSettings settings;
    settings.container = ExportContainer::MKV;
    settings.encoder = EncoderVendor::Nvenc;
    // The start is not refused: the stored false makes the service take the CPU encoder for the
    // same codec, and the message says so after reporting success.
    const Outcome outcome = exportTo(project, destination, settings);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    QCOMPARE(outcome.message, QStringLiteral("書き出しが完了しました\n\n"
                                             "選んだGPUエンコーダー（h264_nvenc）はこのPCで使えなかったため、CPUで書き出しました"));
    // The command line is checked as well, because the stream name h264 in the next check would be
    // the same for either encoder.
    QVERIFY(outcome.log.first().contains(QLatin1String("-c:v libx264")));
    QCOMPARE(probe(destination).streams.first(), QStringLiteral("video:h264"));
    // Removes the planted answer, which would otherwise be taken as real by later tests.
    encoderProbeCache().clear();
}

void TestExportService::secondStartIsRefusedWhileRunning()
{
    QTemporaryDir dir;
    Project project;
    buildTimeline(project, 2, TicksPerSecond);
    ExportService service;
    QSignalSpy finished(&service, &ExportService::finished);
    QString error;
    // start() returns while ffmpeg is still working, which leaves room for the second call. The
    // error string is shared and gets its text from the refused call.
    QVERIFY(service.start(project, dir.filePath(QStringLiteral("first.mp4")), &error, ExportSettings{}));
    QVERIFY(service.isRunning());
    QVERIFY(!service.start(project, dir.filePath(QStringLiteral("second.mp4")), &error, ExportSettings{}));
    QCOMPARE(error, QStringLiteral("すでに書き出しを実行中です"));
    QVERIFY(finished.wait(ExportWaitMs));
    // The refused start must not emit a finished signal of its own, nor stop the first export,
    // whose success is checked next.
    QCOMPARE(finished.size(), 1);
    QVERIFY(finished.first().at(0).toBool());
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("first.mp4")});
}

void TestExportService::cancelLeavesDestinationUntouched()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("keep.mp4"));
    writeFile(destination, "the user's earlier file");
    Project project;
    // Twenty seconds of material make it all but certain that the export is still running when
    // cancel() is called.
    buildTimeline(project, 20, TicksPerSecond);
    ExportService service;
    QSignalSpy progress(&service, &ExportService::progress);
    QSignalSpy finished(&service, &ExportService::finished);
    QString error;
    QVERIFY(service.start(project, destination, &error, ExportSettings{}));
    service.cancel();
    // If finished was already emitted inside cancel(), wait() would look for another signal and
    // run into its timeout, so the count is checked first.
    QVERIFY(finished.size() == 1 || finished.wait(ExportWaitMs));
    QVERIFY(!service.isRunning());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toString(),
             QStringLiteral("書き出しを中止しました。書き出し先のファイルは変更していません"));
    // Progress is set back to 0 after a cancelled export instead of staying at the last value
    // reached.
    QCOMPARE(progress.last().first().toInt(), 0);
    QCOMPARE(readFile(destination), QByteArray("the user's earlier file"));
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("keep.mp4")});

    service.cancel(); // idle: nothing happens
    QCOMPARE(finished.size(), 1);
}

void TestExportService::ffmpegFailureNamesTheLog()
{
    QTemporaryDir dir;
    Project project;
    buildTimeline(project, 1, TicksPerSecond);
    // The path is changed after the asset was added, so start() still succeeds and the error comes
    // from ffmpeg when it opens its input.
    project.assets.first().path = dir.filePath(QStringLiteral("gone.mp4")); // vanished since it was probed
    const QString destination = dir.filePath(QStringLiteral("out.mp4"));
    const Outcome outcome = exportTo(project, destination, ExportSettings{});
    QVERIFY(outcome.started);
    QVERIFY(!outcome.ok);
    // The message quotes ffmpeg's own reason after the log's place.
    QVERIFY2(outcome.message.startsWith(failureMessage(1) + QStringLiteral("\n\nFFmpeg: ")), qPrintable(outcome.message));
    QVERIFY2(outcome.message.endsWith(QStringLiteral("gone.mp4: No such file or directory")), qPrintable(outcome.message));
    // As after a cancel, a failed run ends with the progress back at 0.
    QCOMPARE(outcome.progress.last(), 0);
    QVERIFY(readFile(ExportLog::path()).contains("gone.mp4: No such file or directory"));
    // A failed run leaves no partial output behind, under the final name or any other.
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

void TestExportService::missingFfmpegIsRefused()
{
    QTemporaryDir dir;
    Project project;
    buildTimeline(project, 1, TicksPerSecond);
    // Saved before the change, because later tests need to find ffmpeg again.
    const QByteArray path = qgetenv("PATH");
    // Points at a folder that was never created, so no program can be found through PATH.
    qputenv("PATH", dir.filePath(QStringLiteral("empty")).toLocal8Bit());
    const Outcome outcome = exportTo(project, dir.filePath(QStringLiteral("out.mp4")), ExportSettings{});
    // Restored before the first check: a failing QVERIFY returns at once and would leave the
    // remaining tests without ffmpeg.
    qputenv("PATH", path);
    QVERIFY(!outcome.started);
    QCOMPARE(outcome.startError,
             QStringLiteral("FFmpegを起動できません。ffmpegが実行フォルダーにあるか確認してください。"));
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

void TestExportService::longGraphGoesThroughAFile()
{
    QTemporaryDir dir;
    Project project;
    // Ten inputs, each with many position keys: a long graph, and enough
    // inputs for the lean decoder settings.
    buildTimeline(project, 10, TicksPerSecond / 5);
    for (Clip &clip : project.tracks.first().clips) {
        // Forty keys on each of ten clips make 400. Their values run from 0 to 6 and start over,
        // so neighbouring keys always differ.
        for (int key = 0; key < 40; ++key)
            clip.transform.x.keyframes << Keyframe{key * 5000, double(key % 7), Interpolation::Linear};
    }
    RenderGraph graph;
    // Builds the graph separately, with the same arguments as rendersSound(), to learn its length.
    // The next check makes sure that it exceeds the inline limit; without that, the test could
    // pass without touching the script file.
    QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, false));
    QVERIFY2(graph.filterGraph.size() > ExportService::MaxInlineGraphLength,
             qPrintable(QString::number(graph.filterGraph.size())));

    const QString destination = dir.filePath(QStringLiteral("long.mkv"));
    ExportSettings settings;
    settings.container = ExportContainer::MKV;
    const Outcome outcome = exportTo(project, destination, settings);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    QCOMPARE(outcome.log.size() > 1, true);
    // The first log entry is the command line; the second tells how long the graph is and where it
    // was written.
    const QString notice = outcome.log.at(1);
    QVERIFY2(notice.startsWith(QStringLiteral("filter_complex (%1 chars) -> ").arg(graph.filterGraph.size())),
             qPrintable(notice));
    // Takes what follows the arrow as the path, to check that the command used this very file and
    // that it is gone after the export.
    const QString graphFile = notice.section(QStringLiteral(" -> "), 1);
    QVERIFY(outcome.log.first().contains(QStringLiteral("-filter_complex_script ") + graphFile));
    QVERIFY(!QFile::exists(graphFile));
    QVERIFY(outcome.log.first().startsWith(QLatin1String("$ ffmpeg -nostdin -y -filter_complex_threads 1 -ss ")));
    // One match per clip: the decoder setting has to stand before each of the ten inputs, not just
    // the first.
    QCOMPARE(outcome.log.first().count(QLatin1String(" -threads 1 -i ")), 10);
    // Ten clips of a fifth of a second add up to 2 s.
    QVERIFY2(qAbs(probe(destination).duration - 2.0) < 0.15, qPrintable(QString::number(probe(destination).duration)));
}

QTEST_GUILESS_MAIN(TestExportService)
#include "tst_exportservice.moc"

void TestExportService::unwritableDestinationIsNamedInWords_data()
{
    QTest::addColumn<QString>("destinationName");
    QTest::addColumn<QString>("cause");
    // With its extension the name has 304 characters, beyond the 255 bytes that common file
    // systems allow for one name.
    QTest::newRow("name too long") << QString(300, QLatin1Char('a')) + QStringLiteral(".mp4")
                                   << QStringLiteral("ファイル名が長すぎて");
    // The folder "gone" is not created by the test, and the export must report that rather than
    // create it.
    QTest::newRow("missing folder") << QStringLiteral("gone/out.mp4") << QStringLiteral("がありません");
}

// These causes are found before ffmpeg starts, so they come back as a start error. The texts are
// matched in part, as the rest of the message is not the point here.
void TestExportService::unwritableDestinationIsNamedInWords()
{
    QFETCH(QString, destinationName);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    Project project;
    buildTimeline(project, 1, TicksPerSecond);
    const Outcome outcome = exportTo(project, dir.filePath(destinationName), ExportSettings{});
    QVERIFY(!outcome.started);
    QVERIFY2(outcome.startError.contains(cause), qPrintable(outcome.startError));
    // Not the guess that fits every failure.
    QVERIFY2(!outcome.startError.contains(QStringLiteral("空き容量")), qPrintable(outcome.startError));
    // Still empty: neither the missing folder nor a trial file has been left behind.
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

// Lets the disk run full during the export, not before it: the start is accepted, and the failure
// then has to carry the system's reason and the folder concerned.
void TestExportService::fullDiskFailsWithTheDiskNamed()
{
    SmallFileSystem disk(256 * 1024);
    // Mounting needs rights that many test machines do not give, so the test is skipped there
    // instead of failing.
    if (!disk.isMounted())
        QSKIP("needs the right to mount a small tmpfs");
    // Fills the disk up to 8 KiB. Three seconds of picture and sound do not fit into that, while
    // starting the export still works.
    QVERIFY(disk.leaveFree(8 * 1024));
    Project project;
    buildTimeline(project, 3, TicksPerSecond);
    const QString destination = disk.filePath(QStringLiteral("out.mp4"));
    const Outcome outcome = exportTo(project, destination, ExportSettings{});
    QVERIFY(outcome.started);
    QVERIFY(!outcome.ok);
    // The reason is taken from the system at run time, so the check holds whatever language the
    // system reports errors in.
    QVERIFY2(outcome.message.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(outcome.message));
    QVERIFY2(outcome.message.contains(QDir::toNativeSeparators(QFileInfo(destination).absolutePath())),
             qPrintable(outcome.message));
    // The filler file alone remains, so the unfinished output was removed and its space given
    // back.
    QCOMPARE(folderEntries(QFileInfo(destination).absolutePath()), QStringList{QStringLiteral("ballast")});
}
