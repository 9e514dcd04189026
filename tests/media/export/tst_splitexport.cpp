// A split leaves the export as it was: a clip with animated position,
// opacity and volume and with opening and closing transitions, cut at a
// few points, exports the same pictures and the same samples as the whole.
#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"

#include "exportfixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

namespace {

// One second in ticks. Times written as bare numbers below are ticks too, so 400000 is 0.4 s.
constexpr Tick Second = TicksPerSecond;
constexpr int ExportWaitMs = 180000;

// Runs ffmpeg to its end and hands back only what it wrote to standard output. A failure is not
// reported here: a run that cannot start gives an empty array, which the size checks in
// splitKeepsTheExport turn into a failed test.
QByteArray runProgram(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                                        QStringLiteral("error")}
                                                + args);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// The hash of each picture, in order.
QStringList pictures(const QString &path)
{
    QStringList result;
    // framemd5 decodes the stream and prints one text line per picture to standard output.
    const QByteArray text = runProgram({QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:v"),
                                        QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    for (const QByteArray &line : text.split('\n')) {
        // A picture's line has six comma-separated fields with the hash last, at index 5. Header
        // lines start with '#', and the empty piece after the final newline has too few fields.
        // The timestamps are dropped, so only the pictures and their order count.
        const QList<QByteArray> fields = line.split(',');
        if (line.startsWith('#') || fields.size() < 6)
            continue;
        result << QString::fromLatin1(fields[5].trimmed());
    }
    return result;
}

// Every sample of the sound, as 16-bit stereo.
QByteArray samples(const QString &path)
{
    // Two channels of two bytes make 4 bytes per moment of sound, the step used when the samples
    // are compared.
    return runProgram({QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a"),
                       QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"), QStringLiteral("2"),
                       QStringLiteral("-")});
}

Keyframe key(Tick time, double value, Interpolation interpolation = Interpolation::Linear)
{
    return Keyframe{time, value, interpolation};
}

} // namespace

// Each data row builds two equal projects, splits the clip of one, exports both and compares the
// results picture by picture and sample by sample.
class TestSplitExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void splitKeepsTheExport_data();
    void splitKeepsTheExport();

private:
    void build(Project &p, const QString &closing) const;
    // Gives the path of the finished export, or an empty string if the export failed.
    QString exportOf(const Project &project, const QString &name, bool sound);

    // Holds the source clip and the exports of all rows, so each export needs a name of its own.
    QTemporaryDir m_dir;
    // Written by initTestCase and read by build, which puts it in the asset.
    QString m_clip;
};

void TestSplitExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    // Both generated sources are endless, and "-t 3" ends them: 90 pictures at 30 fps and 3 s of
    // tone.
    QVERIFY(testing::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=160x90:rate=30"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=330:sample_rate=48000"), QStringLiteral("-t"),
                                QStringLiteral("3"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                                QStringLiteral("aac"), m_clip}));
}

// One 3 s clip at 0 on a larger canvas, so the moving picture leaves black
// around it: position and opacity keyed, the volume keyed, a fade in and the
// given closing transition.
void TestSplitExport::build(Project &p, const QString &closing) const
{
    p.width = 240;
    p.height = 136;
    p.frameRate = 30;
    // The asset is filled in by hand, not probed, so these values must agree with the file that
    // initTestCase encodes.
    MediaAsset asset;
    asset.path = m_clip;
    asset.displayName = QStringLiteral("clip");
    asset.kind = MediaKind::Video;
    asset.duration = 3 * Second;
    asset.width = 160;
    asset.height = 90;
    asset.frameRate = 30;
    asset.hasAudio = true;
    p.addAsset(asset);
    const QUuid id = p.addClip(p.tracks.at(0).id, asset.id, 0);
    Clip *clip = p.findClip(id);
    clip->sourceIn = 0;
    clip->sourceOut = 3 * Second;
    // The position moves in a straight line: at 1 s, x is -40 + 80 / 2 = 0, a value no key holds.
    // Both pieces of a split there have to arrive at it.
    clip->transform.x.keyframes = {key(0, -40), key(2 * Second, 40)};
    // The Hold key keeps y at 10 from 1 s until the key at 2 s.
    clip->transform.y.keyframes = {key(0, 10), key(Second, 10, Interpolation::Hold), key(2 * Second, -20)};
    // The keys sit inside the clip, clear of both transitions, which cover 0 to 0.4 s and 2.6 to 3
    // s.
    clip->transform.opacity.keyframes = {key(500000, 1.0), key(2500000, 0.4)};
    // The volume changes over the whole clip, so every cut lands on a slope: 0.75 at 1 s, 0.5 at 2
    // s.
    clip->volume.keyframes = {key(0, 1.0), key(3 * Second, 0.25)};
    clip->transitionIn = QStringLiteral("fade");
    clip->transitionInDuration = 400000;
    clip->transitionOut = closing;
    clip->transitionOutDuration = 400000;
}

QString TestSplitExport::exportOf(const Project &project, const QString &name, bool sound)
{
    ExportService service;
    ExportSettings settings;
    // Lossless both: an encoder's look-ahead would let a difference late in
    // the picture change the frames before it.
    QString path;
    // Sound and pictures are exported in separate runs, because a PNG sequence carries no sound.
    if (sound) {
        settings.audioOnly = true;
        settings.audioFormat = AudioExportKind::Wav;
        path = m_dir.filePath(name + QStringLiteral(".wav"));
    } else {
        settings.codec = VideoCodec::PNG;
        settings.container = ExportContainer::PngSequence;
        // Every sequence gets its own folder, so the frames of two exports never mix.
        QDir(m_dir.path()).mkdir(name);
        // The numbered pattern serves twice: the exporter writes to it and pictures() passes it to
        // ffmpeg as the input.
        path = m_dir.filePath(name + QStringLiteral("/frame_%05d.png"));
    }
    const testing::ExportOutcome outcome = testing::runExport(service, project, path, settings, ExportWaitMs);
    if (!outcome.started || !outcome.ok)
        qWarning() << outcome.startError << outcome.message << outcome.log.join(QLatin1Char('\n'));
    return outcome.ok ? path : QString();
}

void TestSplitExport::splitKeepsTheExport_data()
{
    QTest::addColumn<QList<Tick>>("cuts");
    QTest::addColumn<QString>("closing");
    const QString wipe = QStringLiteral("wipe-left");
    // At 1 s, x and opacity are midway between keys (0 and 0.85), while y has a key.
    QTest::newRow("inside the keyed span") << QList<Tick>{Second} << wipe;
    QTest::newRow("on a key") << QList<Tick>{2 * Second} << wipe;
    // These cuts fall exactly on frames 21, 45 and 69.
    QTest::newRow("three pieces") << QList<Tick>{700000, 1500000, 2300000} << wipe;
    // Cuts between two frame times (30 fps) and between two samples: the
    // pieces after them start on no frame of their own.
    QTest::newRow("between frames, in the held span") << QList<Tick>{1234567} << wipe;
    // 1234567 lies between frame 37 (1233333) and frame 38 (1266667), and at sample 59259.2. The
    // second cut, at 2 s, is back on a frame, number 60.
    QTest::newRow("between frames, then on a frame") << QList<Tick>{1234567, 2 * Second} << wipe;
    // The first cut comes just after the opening fade ends at 400000, and the last one before the
    // closing transition starts at 2600000.
    QTest::newRow("between frames, three pieces")
        << QList<Tick>{416666, 1510101, 2345678} << QStringLiteral("iris-out");
}

void TestSplitExport::splitKeepsTheExport()
{
    QFETCH(QList<Tick>, cuts);
    QFETCH(QString, closing);
    Project whole;
    build(whole, closing);
    Project cut;
    build(cut, closing);
    const QUuid id = cut.tracks.at(0).clips.at(0).id;
    // Every cut has to be made: an unsplit project would match the whole one and prove nothing.
    QCOMPARE(cut.splitClipAt(id, cuts), int(cuts.size()));

    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString wholeVideo = exportOf(whole, QStringLiteral("whole-") + row, false);
    const QString cutVideo = exportOf(cut, QStringLiteral("cut-") + row, false);
    QVERIFY(!wholeVideo.isEmpty() && !cutVideo.isEmpty());
    const QStringList expected = pictures(wholeVideo);
    const QStringList shown = pictures(cutVideo);
    // 3 s at 30 fps. The fixed number also keeps two empty lists from passing as equal.
    QCOMPARE(expected.size(), 90);
    qsizetype firstDifference = -1;
    for (qsizetype i = 0; i < expected.size() && firstDifference < 0; ++i) {
        // A missing picture counts as a difference. Surplus pictures at the end do not show up
        // here, hence the size comparison after the loop.
        if (i >= shown.size() || shown.at(i) != expected.at(i))
            firstDifference = i;
    }
    QVERIFY2(firstDifference < 0, qPrintable(QStringLiteral("frame %1 differs").arg(firstDifference)));
    QCOMPARE(shown.size(), expected.size());

    const QString wholeSound = exportOf(whole, QStringLiteral("whole-") + row, true);
    const QString cutSound = exportOf(cut, QStringLiteral("cut-") + row, true);
    QVERIFY(!wholeSound.isEmpty() && !cutSound.isEmpty());
    const QByteArray expectedSamples = samples(wholeSound);
    const QByteArray heard = samples(cutSound);
    // 3 s of 48000 samples at 4 bytes each is 576000 bytes, so two silent failures cannot compare
    // equal.
    QVERIFY(expectedSamples.size() >= 3 * 48000 * 4);
    QCOMPARE(heard.size(), expectedSamples.size());
    // The first differing sample, if any, named by its time.
    for (qsizetype i = 0; i < heard.size(); i += 4) {
        // The byte offset becomes a time: 192000 / 4 is sample 48000, reported as 1.00000 s.
        if (heard.mid(i, 4) != expectedSamples.mid(i, 4))
            QFAIL(qPrintable(QStringLiteral("sound differs from %1 s on").arg(double(i / 4) / 48000.0, 0, 'f', 5)));
    }
}

QTEST_GUILESS_MAIN(TestSplitExport)
#include "tst_splitexport.moc"
