/*
 * Drives the stabilisation, colour and detection services with the real FFmpeg, on small files
 * whose levels, silences and cuts are known because the tests generate them. initTestCase() writes
 * those files once, and init() then gives each test and each data row an empty project with two
 * tracks. A test enters an asset and a clip, calls analyze() on a service, and either checks the
 * refusal at once or waits in the event loop for the closing signal. Results are compared in
 * timeline ticks, a million to the second, after the clip's trim, speed and direction are taken
 * into account. The media folder is shared, so the test that ruins its source works on a copy.
 */
#include "document/project.h"
#include "media/services/analysisservice.h"
#include "media/services/autocolorservice.h"
#include "media/services/stabilizationservice.h"
#include "media/export/ffmpeglogscan.h"
#include "mediafixture.h"
#include "tests/damagedpictures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace vvs::testing;

using TickRanges = QList<std::pair<Tick, Tick>>;

namespace {

// Gives an empty array when the file cannot be opened. Two missing files would therefore compare
// equal, so a caller has to check once that a digest is not empty.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestClipAnalyses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before every test function and every data row, so no clip or changed flag
    // carries over.
    void init();

    void stabilisationWritesDataIntoTheClip();
    void stabilisationRefusals_data();
    void stabilisationRefusals();
    void failedOrCancelledReanalysisKeepsTheData();
    void dataNamesFollowTheRange();

    void colourMeasurement_data();
    void colourMeasurement();
    void flatPictureGivesNoMeasurement();
    void colourOfUnreadableSource();
    void colourOfUndecodablePictureEnds();

    void silences_data();
    void silences();
    void scenes_data();
    void scenes();
    void detectionRefusals_data();
    void detectionRefusals();
    void removedClipReportsNothingAndCancelFails();
    void missingFfmpeg();
    void trimmedTransportStreamIsReadFromItsCut();

private:
    QUuid addAsset(const QString &file, MediaKind kind, bool hasAudio = false);
    QUuid addClip(const QUuid &assetId, Tick sourceIn, Tick sourceOut, Tick start = 0);

    QTemporaryDir m_dir;
    // The services get this as a plain pointer. They are locals of the tests, so they are gone
    // before init() replaces the project.
    std::unique_ptr<Project> m_project;
    // Ids of the tracks in the current project; they mean nothing after the next init().
    QUuid m_track;
    QUuid m_audioTrack;
};

// Nothing is probed: the asset claims whatever the test passes in, which is how a sound file can
// pose as a video.
QUuid TestClipAnalyses::addAsset(const QString &file, MediaKind kind, bool hasAudio)
{
    MediaAsset asset;
    asset.path = m_dir.filePath(file);
    asset.displayName = file;
    asset.kind = kind;
    asset.hasAudio = hasAudio;
    // Longer than every file generated here, so the claimed length is not what limits a clip's
    // range.
    asset.duration = 60 * TicksPerSecond;
    m_project->assets.append(asset); // the same file may stand for several kinds here
    return asset.id;
}

// Places the clip first and then writes the source range straight into it. The asset has to be in
// the project already, as its kind picks the track.
QUuid TestClipAnalyses::addClip(const QUuid &assetId, Tick sourceIn, Tick sourceOut, Tick start)
{
    const bool sound = m_project->asset(assetId)->kind == MediaKind::Audio;
    const QUuid id = m_project->addClip(sound ? m_audioTrack : m_track, assetId, start);
    Clip *clip = m_project->findClip(id);
    clip->sourceIn = sourceIn;
    clip->sourceOut = sourceOut;
    // The name carries the start of the range, so a test can recognise the clip in the started
    // signal.
    clip->name = QStringLiteral("clip %1").arg(sourceIn);
    return id;
}

void TestClipAnalyses::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=5:duration=2", "-c:v", "libx264",
                       "-preset", "ultrafast", m_dir.filePath("shaky.mp4")}));
    // A horizontal luma ramp 0..255 with neutral chroma, and the same ramp
    // with a blue cast; lossless, so the measured values are known.
    const QString ramp = QStringLiteral("color=gray:size=160x90:rate=10:duration=1,format=yuv420p,"
                                        "geq=lum='X*255/W':cb=%1:cr=%2");
    // Chroma of 128 and 128 is neutral. The luma formula reaches 253 in the last of the 160
    // columns, since 159*255/160 is 253.4.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", ramp.arg(128).arg(128), "-c:v", "libx264", "-preset", "ultrafast",
                       "-qp", "0", m_dir.filePath("grey.mp4")}));
    // The chroma values 170 and 100 are the ones the "blue cast" row expects to be measured.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", ramp.arg(170).arg(100), "-c:v", "libx264", "-preset", "ultrafast",
                       "-qp", "0", m_dir.filePath("blue cast.mp4")}));
    // Made from the lossless file with a lossless codec, so the deeper samples still stand for the
    // same ramp.
    QVERIFY(runFfmpeg({"-i", m_dir.filePath("grey.mp4"), "-c:v", "ffv1", "-pix_fmt", "yuv420p10le",
                       m_dir.filePath("grey10.mkv")}));
    QVERIFY(runFfmpeg({"-i", m_dir.filePath("grey.mp4"), "-frames:v", "1", m_dir.filePath("grey.png")}));
    // Copied by Qt, because FFmpeg's image writer would itself replace the %d in an output name by
    // a number.
    QVERIFY(QFile::copy(m_dir.filePath("grey.png"), m_dir.filePath("100%d.png")));
    // The ramp's greys all fit in a GIF's palette: nothing is dithered.
    QVERIFY(runFfmpeg({"-i", m_dir.filePath("grey.png"), "-vf",
                       "split[a][b];[a]palettegen=max_colors=256:reserve_transparent=0[p];[b][p]paletteuse=dither=none",
                       "-frames:v", "1", m_dir.filePath("grey.gif")}));
    // The same grey source without the ramp, so luma has no spread at all.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "color=gray:size=160x90:rate=10:duration=1", "-c:v", "libx264",
                       "-preset", "ultrafast", m_dir.filePath("flat.mp4")}));
    // Sound for 2 s, silence from 2 s to 3 s, sound to 6 s.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=6", "-af",
                       "volume=enable='between(t,2,3)':volume=0", m_dir.filePath("speech.wav")}));
    // Red for 2 s, then blue for 2 s.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "color=red:size=160x90:rate=25:duration=2", "-f", "lavfi", "-i",
                       "color=blue:size=160x90:rate=25:duration=2", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]",
                       "-map", "[v]", "-c:v", "libx264", "-preset", "ultrafast", m_dir.filePath("scenes.mp4")}));
}

void TestClipAnalyses::init()
{
    m_project = std::make_unique<Project>();
    m_track = m_project->addTrack(TrackKind::Video);
    m_audioTrack = m_project->addTrack(TrackKind::Audio);
}

// Follows one successful run from start to finish: the signals, the fields written into the clip,
// and the files left on disk.
void TestClipAnalyses::stabilisationWritesDataIntoTheClip()
{
    const QUuid clipId = addClip(addAsset("shaky.mp4", MediaKind::Video), 500000, 1500000);
    StabilizationService service(m_project.get());
    QSignalSpy started(&service, &StabilizationService::started);
    QSignalSpy progress(&service, &StabilizationService::progress);
    QSignalSpy finished(&service, &StabilizationService::finished);
    // Created after the clip was added, so that it counts only the changes made by the analysis.
    QSignalSpy structure(m_project.get(), &Project::structureChanged);
    QString error;
    QVERIFY2(service.analyze(clipId, &error), qPrintable(error));
    // The signal is sent from within analyze(); no event loop has run yet.
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().first().toString(), QStringLiteral("clip 500000"));
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().value<QUuid>(), clipId);
    QCOMPARE(progress.last().first().toInt(), 100);

    const Clip *clip = m_project->findClip(clipId);
    // The name depends on the source path and the range alone, so the test can work it out without
    // asking the service.
    const QString expected = StabilizationService::dataPathFor(m_dir.filePath("shaky.mp4"), 500000, 1500000);
    QCOMPARE(clip->stabilizeDataPath, expected);
    QVERIFY(clip->stabilize);
    // The analysed range is stored beside the path, so the clip records which part of the source
    // the data belongs to.
    QCOMPARE(clip->stabilizeSourceIn, Tick(500000));
    QCOMPARE(clip->stabilizeSourceOut, Tick(1500000));
    // Path, flag and range reach the project as a single change.
    QCOMPARE(structure.size(), 1);
    QVERIFY(QFileInfo(expected).size() > 0);
    // The run's working file has to be gone once the data is in place.
    QVERIFY(!QFileInfo::exists(StabilizationService::workPathFor(expected)));

    // A finished analysis's data is not touched by an idle cancel.
    service.cancel();
    QVERIFY(QFileInfo::exists(expected));
}

void TestClipAnalyses::stabilisationRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("no clip") << "none" << "クリップを選択してください";
    QTest::newRow("still") << "freeze" << "静止画クリップは補正できません";
    QTest::newRow("sound asset") << "audio" << "動画素材のクリップを選択してください";
    QTest::newRow("offline") << "missing" << "動画素材のクリップを選択してください";
    QTest::newRow("busy") << "busy" << "すでに解析を実行中です";
}

void TestClipAnalyses::stabilisationRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QUuid video = addAsset("shaky.mp4", MediaKind::Video);
    // An unknown id stands for no selection. The sound row gets its own asset, and the others
    // start from a valid video clip that is spoilt below.
    QUuid clipId = kind == "none" ? QUuid::createUuid()
                   : kind == "audio" ? addClip(addAsset("speech.wav", MediaKind::Audio, true), 0, 1000000)
                                     : addClip(video, 0, 1000000);
    if (kind == "freeze")
        m_project->findClip(clipId)->freezeFrame = true;
    // Set on the asset rather than the clip, after the clip has been added.
    if (kind == "missing")
        m_project->asset(video)->missing = true;
    StabilizationService service(m_project.get());
    // Another clip of the same video keeps the service occupied, so the refusal cannot come from
    // the clip that is asked for.
    if (kind == "busy")
        QVERIFY(service.analyze(addClip(video, 0, 2000000)));
    // Created only now, so the start of the occupying run in the "busy" row is not counted.
    QSignalSpy started(&service, &StabilizationService::started);
    QString error;
    QVERIFY(!service.analyze(clipId, &error));
    QCOMPARE(error, message);
    QCOMPARE(started.size(), 0);
    // In the "no clip" row there is no clip to look at, so the pointer is tested first.
    QVERIFY(!m_project->findClip(clipId) || !m_project->findClip(clipId)->stabilize);
}

// Two clips with the same source and range lead to the same data file. A second run that ends
// badly must leave that file to the first clip byte for byte.
void TestClipAnalyses::failedOrCancelledReanalysisKeepsTheData()
{
    // The source is overwritten further down; a copy keeps the shared file whole for the other
    // tests.
    QFile::copy(m_dir.filePath("shaky.mp4"), m_dir.filePath("shaky copy.mp4"));
    const QUuid asset = addAsset("shaky copy.mp4", MediaKind::Video);
    const QUuid first = addClip(asset, 0, 1000000);
    StabilizationService service(m_project.get());
    QSignalSpy finished(&service, &StabilizationService::finished);
    QSignalSpy failed(&service, &StabilizationService::failed);
    QVERIFY(service.analyze(first));
    QVERIFY(finished.wait(30000));
    const QString data = m_project->findClip(first)->stabilizeDataPath;
    const QByteArray digest = fileDigest(data);
    // Makes sure the later comparisons are against real content and not against a file that could
    // not be read.
    QVERIFY(!digest.isEmpty());

    // A second clip of the same range shares the file; cancelling its
    // analysis leaves the first clip's data as it was.
    const QUuid second = addClip(asset, 0, 1000000, 5000000);
    QVERIFY(service.analyze(second));
    service.cancel();
    // cancel() reports the failure before it returns, without the event loop.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("手ぶれ補正の解析に失敗しました"));
    QCOMPARE(fileDigest(data), digest);
    QVERIFY(!QFileInfo::exists(StabilizationService::workPathFor(data)));
    QVERIFY(!m_project->findClip(second)->stabilize);

    // So does a run that fails: the source is no longer a video.
    QFile source(m_dir.filePath("shaky copy.mp4"));
    // The path stays the same, so this run aims at the same data file as the good one.
    QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
    source.write("not a video");
    source.close();
    QVERIFY(service.analyze(second));
    // The spy still holds the failure from the cancel; wait() looks for a further one.
    QVERIFY(failed.wait(30000));
    QCOMPARE(fileDigest(data), digest);
    QCOMPARE(m_project->findClip(first)->stabilizeDataPath, data);
}

void TestClipAnalyses::dataNamesFollowTheRange()
{
    const QString a = StabilizationService::dataPathFor("/v/a.mp4", 0, 1000000);
    QCOMPARE(StabilizationService::dataPathFor("/v/a.mp4", 0, 1000000), a);
    // A single tick at either end of the range is enough for another file.
    QVERIFY(StabilizationService::dataPathFor("/v/a.mp4", 1, 1000000) != a);
    QVERIFY(StabilizationService::dataPathFor("/v/a.mp4", 0, 1000001) != a);
    // Pins the key down to path, start and end joined by bars. With another key or hash, the same
    // range would no longer lead to the data file it already has.
    const QString key = QStringLiteral("/v/a.mp4|0|1000000");
    QCOMPARE(QFileInfo(a).fileName(),
             QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex())
                 + ".trf");
    QCOMPARE(QFileInfo(a).dir().dirName(), QStringLiteral("Stabilize"));
}

void TestClipAnalyses::colourMeasurement_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    // The chroma the source was written with, expected back unchanged from the measurement.
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("v");
    QTest::newRow("grey") << "grey.mp4" << int(MediaKind::Video) << 128.0 << 128.0;
    // 10-bit footage is measured on the same 0..255 scale.
    QTest::newRow("grey, 10 bits") << "grey10.mkv" << int(MediaKind::Video) << 128.0 << 128.0;
    // A still image is measured over one second at two frames a second.
    QTest::newRow("still image") << "grey.png" << int(MediaKind::Image) << 128.0 << 128.0;
    // Names image2 would take for a numbered sequence, and a GIF still.
    QTest::newRow("still named 100%d") << "100%d.png" << int(MediaKind::Image) << 128.0 << 128.0;
    QTest::newRow("GIF still") << "grey.gif" << int(MediaKind::Image) << 128.0 << 128.0;
    // Has the same luma ramp as the grey rows, so only the chroma may differ.
    QTest::newRow("blue cast") << "blue cast.mp4" << int(MediaKind::Video) << 170.0 << 100.0;
}

void TestClipAnalyses::colourMeasurement()
{
    QFETCH(QString, file);
    QFETCH(int, kind);
    QFETCH(double, u);
    QFETCH(double, v);
    const QUuid clipId = addClip(addAsset(file, MediaKind(kind)), 0, 1000000);
    AutoColorService service(m_project.get());
    QSignalSpy finished(&service, &AutoColorService::finished);
    QSignalSpy failed(&service, &AutoColorService::failed);
    QString error;
    QVERIFY2(service.analyze(clipId, &error), qPrintable(error));
    // Ends on either signal, so a failed run shows its own message instead of a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !failed.isEmpty(), 30000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    QCOMPARE(finished.first().first().value<QUuid>(), clipId);
    const auto m = finished.first().at(1).value<ColorMeasurement>();
    // One second of source at two pictures a second.
    QCOMPARE(m.frames, 2);
    // One level of tolerance leaves room for rounding on the way from the source to the averages.
    const auto near = [](double actual, double expected) { return std::abs(actual - expected) <= 1.0; };
    // The ramp covers 0 to 253, so its mean is about 126. The low and high levels lie roughly a
    // tenth of the range in from the ends, near 25 and 228, rather than at the extremes.
    QVERIFY2(near(m.low, 24) && near(m.high, 227.5) && near(m.average, 126), qPrintable(m.summary()));
    QVERIFY2(near(m.u, u) && near(m.v, v), qPrintable(m.summary()));
}

void TestClipAnalyses::flatPictureGivesNoMeasurement()
{
    // One level throughout: the dark level is not below the bright one.
    AutoColorService service(m_project.get());
    QSignalSpy failed(&service, &AutoColorService::failed);
    // analyze() accepts this clip, because the missing contrast shows only after the pictures were
    // read; the refusal comes as a signal.
    QVERIFY(service.analyze(addClip(addAsset("flat.mp4", MediaKind::Video), 0, 1000000)));
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("この映像からは色の情報を読み取れませんでした"));
}

void TestClipAnalyses::colourOfUnreadableSource()
{
    AutoColorService service(m_project.get());
    QString error;
    // The asset's kind is checked before any run, so the answer is a return value and an error
    // text.
    QVERIFY(!service.analyze(addClip(addAsset("speech.wav", MediaKind::Audio, true), 0, 1000000), &error));
    QCOMPARE(error, QStringLiteral("映像か画像のクリップを選択してください"));

    // A sound file that claims to be a video: ffmpeg finds no picture.
    QSignalSpy failed(&service, &AutoColorService::failed);
    // The same file passes the kind check under its false label and fails only in the run, with a
    // different message.
    QVERIFY(service.analyze(addClip(addAsset("speech.wav", MediaKind::Video), 0, 1000000)));
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("色の解析に失敗しました"));
}

void TestClipAnalyses::colourOfUndecodablePictureEnds()
{
    // A held picture that no decoder can read makes ffmpeg repeat its error
    // without end; the run is stopped and the file named.
    QFile picture(m_dir.filePath("empty picture.png"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(ZeroPng);
    picture.close();
    AutoColorService service(m_project.get());
    QSignalSpy failed(&service, &AutoColorService::failed);
    QSignalSpy finished(&service, &AutoColorService::finished);
    QVERIFY(service.analyze(addClip(addAsset("empty picture.png", MediaKind::Image), 0, 1000000)));
    // The time limit is part of the test: a run that is not stopped would still be going when it
    // ends.
    QVERIFY(failed.wait(20000));
    QCOMPARE(finished.size(), 0);
    // The message is built from the path by the function from the export code, so both report such
    // a picture in the same words.
    QCOMPARE(failed.first().first().toString(), undecodableInputMessage(picture.fileName()));
    QVERIFY(!service.isBusy());
}

void TestClipAnalyses::silences_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<Tick>("from");
    QTest::addColumn<Tick>("to");
    // The clip plays source 1 s..5 s from timeline 10 s; the silence is at
    // source 2 s..3 s.
    QTest::newRow("plain") << 1.0 << false << Tick(11000000) << Tick(12000000);
    // At double speed the distances halve: 10 + 1/2 = 10.5 s and 10 + 2/2 = 11 s.
    QTest::newRow("speed 2") << 2.0 << false << Tick(10500000) << Tick(11000000);
    // Reversed, the clip begins with source 5 s, so the end of the silence comes first: 10 + (5 -
    // 3) = 12 s, then 10 + (5 - 2) = 13 s.
    QTest::newRow("reversed") << 1.0 << true << Tick(12000000) << Tick(13000000);
}

void TestClipAnalyses::silences()
{
    QFETCH(double, speed);
    QFETCH(bool, reverse);
    QFETCH(Tick, from);
    QFETCH(Tick, to);
    const QUuid clipId = addClip(addAsset("speech.wav", MediaKind::Audio), 1000000, 5000000, 10000000);
    m_project->findClip(clipId)->speed = speed;
    m_project->findClip(clipId)->reverse = reverse;
    AnalysisService service(m_project.get());
    QSignalSpy found(&service, &AnalysisService::silenceFound);
    // The silence lasts 1 s, well above the minimum length of 0.5 s.
    QVERIFY(service.analyze(clipId, int(AnalysisMode::Silence), -40.0, 0.5));
    QVERIFY(found.wait(30000));
    QCOMPARE(found.first().first().value<QUuid>(), clipId);
    const auto ranges = found.first().at(1).value<TickRanges>();
    QCOMPARE(ranges.size(), 1);
    // The bound is 0.06 s of timeline, for the detector's blocks of samples and the encoded edges.
    QVERIFY2(std::llabs(ranges.first().first - from) < 60000, qPrintable(QString::number(ranges.first().first)));
    QVERIFY2(std::llabs(ranges.first().second - to) < 60000, qPrintable(QString::number(ranges.first().second)));

    // Cutting them out keeps the sound and drops the silent source 2 s..3 s.
    QCOMPARE(m_project->cutRanges(clipId, ranges), 1);
    Tick kept = 0;
    for (const Clip &piece : m_project->track(m_audioTrack)->clips) {
        // Each piece has to lie wholly before or wholly after the silence, with the same 0.06 s of
        // tolerance at its edges.
        QVERIFY2(piece.sourceOut <= 2060000 || piece.sourceIn >= 2940000,
                 qPrintable(QStringLiteral("%1..%2").arg(piece.sourceIn).arg(piece.sourceOut)));
        kept += piece.sourceOut - piece.sourceIn;
    }
    // Of the 4 s of source, 3 s must remain. Source lengths are added up, so the speed does not
    // matter, and the tolerance is that of both edges together.
    QVERIFY2(std::llabs(kept - 3000000) < 120000, qPrintable(QString::number(kept)));

    // A minimum length above the silence's finds nothing, and says so.
    found.clear();
    // The id still names a piece of the cut clip, so it can be analysed again.
    QVERIFY(service.analyze(clipId, int(AnalysisMode::Silence), -40.0, 5.0));
    QVERIFY(found.wait(30000));
    // Finding nothing is a result with an empty list, not a failure.
    QVERIFY(found.first().at(1).value<TickRanges>().isEmpty());
}

void TestClipAnalyses::scenes_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<Tick>("cut");
    // The clip plays source 0.5 s..4 s from timeline 10 s; the cut is at source 2 s.
    QTest::newRow("plain") << 1.0 << false << Tick(11500000);
    // The same 1.5 s played at speed 1.5 take 1 s, which gives 11 s.
    QTest::newRow("speed 1.5") << 1.5 << false << Tick(11000000);
    // Playing backwards from source 4 s, the cut is reached after 2 s, at 12 s.
    QTest::newRow("reversed") << 1.0 << true << Tick(12000000);
}

void TestClipAnalyses::scenes()
{
    QFETCH(double, speed);
    QFETCH(bool, reverse);
    QFETCH(Tick, cut);
    const QUuid clipId = addClip(addAsset("scenes.mp4", MediaKind::Video), 500000, 4000000, 10000000);
    m_project->findClip(clipId)->speed = speed;
    m_project->findClip(clipId)->reverse = reverse;
    AnalysisService service(m_project.get());
    QSignalSpy found(&service, &AnalysisService::scenesFound);
    QVERIFY(service.analyze(clipId, int(AnalysisMode::SceneChanges), 10.0, 0.0));
    QVERIFY(found.wait(30000));
    const auto times = found.first().at(1).value<QList<Tick>>();
    QCOMPARE(times.size(), 1);
    // The tolerance is one picture at 25 a second, 0.04 s.
    QVERIFY2(std::llabs(times.first() - cut) <= 40000, qPrintable(QString::number(times.first())));
}

void TestClipAnalyses::detectionRefusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("hasAudio");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("silence in a silent video") << "scenes.mp4" << int(MediaKind::Video) << false << 0
                                               << "This clip has no sound to look through.";
    QTest::newRow("scenes in a sound file") << "speech.wav" << int(MediaKind::Audio) << true << 1
                                            << "This clip has no picture to look through.";
    // The kind -1 is no media kind: the test turns it into a video whose file is missing.
    QTest::newRow("offline") << "scenes.mp4" << -1 << true << 1 << "Choose a clip first.";
}

void TestClipAnalyses::detectionRefusals()
{
    QFETCH(QString, file);
    QFETCH(int, kind);
    QFETCH(bool, hasAudio);
    QFETCH(int, mode);
    QFETCH(QString, message);
    const QUuid asset = addAsset(file, kind < 0 ? MediaKind::Video : MediaKind(kind), hasAudio);
    // Marked before the clip is analysed; the sound flag of that row is set, so being offline is
    // the reason left for the refusal.
    m_project->asset(asset)->missing = kind < 0;
    AnalysisService service(m_project.get());
    QSignalSpy started(&service, &AnalysisService::started);
    QString error;
    QVERIFY(!service.analyze(addClip(asset, 0, 1000000), mode, 10.0, 0.5, &error));
    QCOMPARE(error, message);
    // An unknown id gets the same answer in every row, whatever the mode.
    QVERIFY(!service.analyze(QUuid::createUuid(), mode, 10.0, 0.5, &error));
    QCOMPARE(error, QStringLiteral("Choose a clip first."));
    // A refused request must not announce a start, or a listener would wait for an end that does
    // not come.
    QCOMPARE(started.size(), 0);
}

// Covers two ways for a run to lose its purpose: when the clip disappears, the run ends without a
// word, and when it is cancelled, it reports a failure.
void TestClipAnalyses::removedClipReportsNothingAndCancelFails()
{
    const QUuid asset = addAsset("scenes.mp4", MediaKind::Video);
    const QUuid clipId = addClip(asset, 0, 4000000);
    AnalysisService service(m_project.get());
    QSignalSpy found(&service, &AnalysisService::scenesFound);
    QSignalSpy failed(&service, &AnalysisService::failed);
    QVERIFY(service.analyze(clipId, int(AnalysisMode::SceneChanges), 10.0, 0.0));
    QString error;
    // The refused second request leaves the running one alone, as the wait for it below relies on.
    QVERIFY(!service.analyze(clipId, int(AnalysisMode::SceneChanges), 10.0, 0.0, &error));
    QCOMPARE(error, QStringLiteral("An analysis is already running."));
    QVERIFY(m_project->removeClips({clipId}));
    QTRY_VERIFY_WITH_TIMEOUT(!service.isBusy(), 30000);
    // Gives signals that are still queued when the service turns idle a chance to arrive before
    // they are counted.
    QTest::qWait(50);
    QCOMPARE(found.size(), 0);
    QCOMPARE(failed.size(), 0);

    // A cancelled run ends with the usual failure, and the service is free again.
    QVERIFY(service.analyze(addClip(asset, 0, 4000000), int(AnalysisMode::SceneChanges), 10.0, 0.0));
    service.cancel();
    // The first failure in this spy, as the removed clip reported none.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("The analysis did not finish."));
    QVERIFY(!service.isBusy());
    service.cancel(); // idle: nothing
    QCOMPARE(failed.size(), 1);
}

void TestClipAnalyses::missingFfmpeg()
{
    // Each service says `started`, then refuses with its own text and is idle.
    const QUuid clipId = addClip(addAsset("scenes.mp4", MediaKind::Video, true), 0, 1000000);
    StabilizationService stabilisation(m_project.get());
    AutoColorService colour(m_project.get());
    AnalysisService detection(m_project.get());
    QSignalSpy started1(&stabilisation, &StabilizationService::started);
    QSignalSpy started2(&colour, &AutoColorService::started);
    QSignalSpy started3(&detection, &AnalysisService::started);

    const QByteArray path = qgetenv("PATH");
    // Points the search at a folder that does not exist. The variable belongs to the whole
    // process, so it also applies to the tests that follow until it is put back.
    qputenv("PATH", m_dir.filePath("no-programs-here").toUtf8());
    QString error1;
    QString error2;
    QString error3;
    // The results are kept instead of checked here: a failing check returns from the test at once
    // and would leave the wrong search path behind.
    const bool ok1 = stabilisation.analyze(clipId, &error1);
    const bool ok2 = colour.analyze(clipId, &error2);
    const bool ok3 = detection.analyze(clipId, int(AnalysisMode::Silence), -40.0, 0.5, &error3);
    qputenv("PATH", path);

    QVERIFY(!ok1 && !ok2 && !ok3);
    QCOMPARE(error1, QStringLiteral("FFmpegを起動できません。ffmpegが実行フォルダーにあるか確認してください。"));
    QCOMPARE(error2, QStringLiteral("FFmpegを起動できませんでした"));
    QCOMPARE(error3, QStringLiteral("FFmpeg could not be started."));
    // Unlike a refused clip, a program that fails to start is noticed after the start was
    // announced.
    QCOMPARE(started1.size() + started2.size() + started3.size(), 3);
    QVERIFY(!stabilisation.isBusy() && !colour.isBusy() && !detection.isBusy());
    QVERIFY(!m_project->findClip(clipId)->stabilize);
}

void TestClipAnalyses::trimmedTransportStreamIsReadFromItsCut()
{
    // A camcorder-like interlaced transport stream: key frames 2.4 s apart,
    // none between the cut at 1 s and 2.48 s, AC-3 sound. Red until 1.1 s,
    // then blue.
    const QString colours = QStringLiteral("color=c=red:s=320x180:r=50:d=1.1[a];color=c=blue:s=320x180:r=50:d=1.9[b];"
                                           "[a][b]concat=n=2:v=1:a=0");
    // Joining two fields into a picture turns 50 pictures a second into 25, so 60 pictures between
    // key frames are 2.4 s. Scene detection in the encoder is switched off, or the change to blue
    // would add a key frame of its own.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", colours, "-f", "lavfi", "-i", "sine=d=3", "-vf",
                       "tinterlace=mode=interleave_top,fieldorder=tff", "-c:v", "libx264", "-preset", "ultrafast",
                       "-flags", "+ildct+ilme", "-x264opts", "tff=1:scenecut=0", "-g", "60", "-bf", "2", "-c:a", "ac3",
                       "-shortest", "-f", "mpegts", m_dir.filePath("camera.mts")}));
    const QUuid assetId = addAsset("camera.mts", MediaKind::Video, true);
    // Two seconds of source from the 1 s mark, placed at 10 s on the timeline.
    const QUuid clipId = addClip(assetId, TicksPerSecond, 3 * TicksPerSecond, 10 * TicksPerSecond);

    // Motion data for each of the clip's 50 pictures, none missing before
    // the first key frame after the cut.
    StabilizationService stabilisation(m_project.get());
    QSignalSpy stabilised(&stabilisation, &StabilizationService::finished);
    QVERIFY(stabilisation.analyze(clipId));
    QVERIFY(stabilised.wait(30000));
    QFile data(m_project->findClip(clipId)->stabilizeDataPath);
    QVERIFY(data.open(QIODevice::ReadOnly));
    int frames = 0;
    while (!data.atEnd()) {
        // The data file is read as text, with one line starting this way for each picture.
        if (data.readLine().startsWith("Frame "))
            ++frames;
    }
    // Two seconds at 25 pictures a second. Starting at the next key frame, 2.4 s, would leave far
    // fewer.
    QCOMPARE(frames, 50);

    // The change to blue 0.1 s after the cut is found where it is.
    AnalysisService detection(m_project.get());
    QSignalSpy found(&detection, &AnalysisService::scenesFound);
    // Fields of both colours meet in one picture, halving the step.
    QVERIFY(detection.analyze(clipId, int(AnalysisMode::SceneChanges), 5.0, 0.0));
    QVERIFY(found.wait(30000));
    const auto times = found.first().at(1).value<QList<Tick>>();
    QCOMPARE(times.size(), 1);
    // The colour changes at source 1.1 s, so 10 + (1.1 - 1) = 10.1 s on the timeline. At 25
    // pictures a second that falls after 27.5 pictures, within one picture, hence the tolerance of
    // 0.04 s.
    QVERIFY2(std::llabs(times.first() - 10100000) <= 40000, qPrintable(QString::number(times.first())));
}

QTEST_GUILESS_MAIN(TestClipAnalyses)
#include "tst_clipanalyses.moc"
