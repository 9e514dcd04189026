// A timeline that only cuts and places its clips must cost and look like a
// plain transcode: the same frames, the same sound, nothing lost at a cut.
#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"
#include "media/render/rendergraph.h"
#include "media/services/mediaprobe.h"

#include "exportfixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

namespace {

constexpr int ExportWaitMs = 120000;
// Ticks are microseconds: the tests divide them by 1e6 to give ffmpeg seconds.
constexpr Tick Second = TicksPerSecond;

// Joins standard output and standard error, because the callers need both: framemd5 prints its
// lines to the first, while the silencedetect and psnr filters report in the log, on the second.
QString runTool(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner")} + args);
    ffmpeg.waitForFinished(60000);
    return QString::fromUtf8(ffmpeg.readAllStandardOutput() + ffmpeg.readAllStandardError());
}

// The checksum of every decoded picture, in order (timestamps left out).
QStringList pictureSums(const QStringList &input)
{
    // The log is cut down to errors, since runTool mixes it into the text parsed below. The input
    // options come before the output ones, and the fixed pixel format makes sums from differently
    // stored files comparable.
    const QString text = runTool(QStringList{QStringLiteral("-v"), QStringLiteral("error")} + input
                                 + QStringList{QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-pix_fmt"),
                                               QStringLiteral("yuv420p"), QStringLiteral("-f"),
                                               QStringLiteral("framemd5"), QStringLiteral("-")});
    QStringList sums;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // A picture's line has exactly five commas, and the checksum is the field after the last
        // one. Headers and stray log lines are skipped.
        if (!line.startsWith(QLatin1Char('#')) && line.count(QLatin1Char(',')) == 5)
            sums << line.section(QLatin1Char(','), 5).trimmed();
    }
    return sums;
}

// A stretch of the source in ticks, from in up to out; its length is out - in.
struct Cut
{
    Tick in;
    Tick out;
};

} // namespace

// Two kinds of checks share the generated sources. Some export a project and look at the file,
// while others render two versions of one filter graph directly with ffmpeg and measure how far
// their pictures differ.
class TestTranscodeEquality : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cutsEqualPlainTranscode_data();
    void cutsEqualPlainTranscode();
    void nonSquarePixelsAreWidened();
    void placedPicturesMatchTheRgbRoute_data();
    void placedPicturesMatchTheRgbRoute();
    void fadesMatchTheRgbRoute();

private:
    // PSNR in dB between two graphs' pictures (1000 when equal).
    double routesPsnr(const RenderGraph &graph, const RenderGraph &other) const;
    // Path of a file in the shared temporary folder; it need not exist yet.
    QString media(const QString &name) const { return m_dir.filePath(name); }
    // QVERIFY2 returns from this helper alone: the failure is recorded, but the calling test runs
    // on to its next statement.
    void make(const QStringList &args) { QVERIFY2(testing::runFfmpeg(args), qPrintable(args.join(' '))); }
    // Cuts of the tone-and-picture source placed one after another.
    void fillCutList(Project &project, const QList<Cut> &cuts, Tick gap) const;

    QTemporaryDir m_dir;
    // Probed from source.mkv in initTestCase; fillCutList adds it to each project it fills.
    MediaAsset m_source;
};

void TestTranscodeEquality::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A steady tone: any gap at a cut shows as silence.
    make({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=3", "-f", "lavfi", "-i", "sine=f=440:d=3:sample_rate=48000",
          "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", media("source.mkv")});
    // Twice the canvas in both directions, for the row that has to scale a picture down.
    make({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=1", "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p",
          media("large.mkv")});
    m_source = MediaProbe::probeFile(media("source.mkv"));
    QCOMPARE(m_source.width, 160);
}

void TestTranscodeEquality::fillCutList(Project &project, const QList<Cut> &cuts, Tick gap) const
{
    // Canvas size and frame rate equal those of the source, so a clip needs neither scaling nor a
    // new rate. cutsEqualPlainTranscode relies on this to expect untouched pictures.
    project.width = 160;
    project.height = 90;
    project.frameRate = 25;
    project.addAsset(m_source);
    Tick start = 0;
    for (const Cut &cut : cuts) {
        Clip *clip = project.findClip(project.addClip(project.tracks.first().id, m_source.id, start));
        // Stopping here leaves the project short of clips, which the callers notice by their
        // picture or clip comparison.
        if (!clip)
            return;
        clip->sourceIn = cut.in;
        clip->sourceOut = cut.out;
        // Three 0.8 s cuts with a 0.4 s gap start at 0, 1.2 and 2.4 s.
        start += cut.out - cut.in + gap;
    }
}

void TestTranscodeEquality::cutsEqualPlainTranscode_data()
{
    QTest::addColumn<QList<Cut>>("cuts");
    QTest::addColumn<Tick>("gap"); // black between the clips
    // At 25 fps a frame lasts 40000 ticks. The cuts take frames 10 to 30, 50 to 70 and 30 to 50,
    // all on whole frames, so that a plain seek picks the same pictures.
    const QList<Cut> threeCuts{{Second * 2 / 5, Second * 6 / 5}, {2 * Second, Second * 14 / 5}, {Second * 6 / 5, 2 * Second}};
    QTest::newRow("one clip") << QList<Cut>{{0, 3 * Second}} << Tick(0);
    QTest::newRow("three cuts, out of order") << threeCuts << Tick(0);
    QTest::newRow("three cuts with gaps") << threeCuts << Second * 2 / 5;
}

void TestTranscodeEquality::cutsEqualPlainTranscode()
{
    QFETCH(QList<Cut>, cuts);
    QFETCH(Tick, gap);
    Project project;
    fillCutList(project, cuts, gap);
    RenderGraph graph;
    // This graph is only inspected. The pictures compared further down come from the exported
    // file.
    QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, false));
    // Nothing composed: the pictures are joined as they are (the sound's
    // aformat is no picture format).
    static const QRegularExpression pictureFormat(QStringLiteral("(^|[^a])format="));
    QVERIFY2(!graph.filterGraph.contains(QLatin1String("overlay")) && !graph.filterGraph.contains(pictureFormat),
             qPrintable(graph.filterGraph));
    // Clip count and gap together give each row its own file name.
    const QString out = media(QStringLiteral("cuts-%1-%2.mp4").arg(cuts.size()).arg(gap));
    ExportSettings lossless;
    // The checksums agree only if every pixel does, so the encoder must not lose anything.
    lossless.crf = 0;
    ExportService service;
    const testing::ExportOutcome outcome = testing::runExport(service, project, out, lossless, ExportWaitMs);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));

    // The plain transcode reads the same stretches of the source.
    QStringList plain;
    // A gap of 400000 ticks becomes d=0.4, which is 10 black pictures at 25 fps.
    const QStringList black = pictureSums({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                           QStringLiteral("color=c=black:s=160x90:r=25:d=%1").arg(gap / 1e6)});
    for (const Cut &cut : cuts) {
        // Compares addresses, not values, so black goes before every cut but the first. This works
        // only while the loop runs by reference.
        if (&cut != &cuts.first())
            plain << black;
        // Placed before -i, both options act on the input: seek to the start, then read only the
        // length. The first of the three cuts gives 0.400000 and 0.800000, so 20 pictures.
        plain << pictureSums({QStringLiteral("-ss"), QString::number(cut.in / 1e6, 'f', 6), QStringLiteral("-t"),
                              QString::number((cut.out - cut.in) / 1e6, 'f', 6), QStringLiteral("-i"),
                              media(QStringLiteral("source.mkv"))});
    }
    // Order and count matter as well: the three cuts give 60 sums, or 80 with the two gaps.
    QCOMPARE(pictureSums({QStringLiteral("-i"), out}), plain);

    // The tone runs on through every cut: no silence anywhere before the
    // encoder's padding of the last block.
    if (gap > 0)
        return; // the gaps are silent
    Tick length = 0;
    for (const Cut &cut : cuts)
        length += cut.out - cut.in;
    // Stops 0.05 s before the end, so 2.4 s of clips are searched up to 2.35 s. Anything below -50
    // dB for 2 ms counts as silence, short enough to catch a tiny hole at a cut.
    const QString silence = runTool({QStringLiteral("-i"), out, QStringLiteral("-map"), QStringLiteral("0:a"),
                                     QStringLiteral("-t"), QString::number((length - Second / 20) / 1e6, 'f', 6),
                                     QStringLiteral("-af"), QStringLiteral("silencedetect=noise=-50dB:d=0.002"),
                                     QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    QVERIFY2(!silence.contains(QLatin1String("silence_start")), qPrintable(silence.right(600)));
}

// Stored 120 wide, shown 160 wide: it fills the canvas once widened.
void TestTranscodeEquality::nonSquarePixelsAreWidened()
{
    // 120 stored columns with a 4/3 pixel shape make 120 * 4 / 3 = 160 shown columns.
    make({"-f", "lavfi", "-i", "color=c=red:s=120x90:r=25:d=1", "-vf", "setsar=4/3", "-c:v", "libx264", "-pix_fmt",
          "yuv420p", media("anamorphic.mp4")});
    const MediaAsset asset = MediaProbe::probeFile(media("anamorphic.mp4"));
    // The probe has to give the shown width, not the stored one.
    QCOMPARE(asset.width, 160);
    Project project;
    project.width = 160;
    project.height = 90;
    project.frameRate = 25;
    project.addAsset(asset);
    // After a black gap, so the join has pieces of both kinds to match.
    QVERIFY(!project.addClip(project.tracks.first().id, asset.id, Second / 2).isNull());
    RenderGraph graph;
    QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, false));
    // Clip and black gap have to be joined end to end, which needs pieces of the same size and
    // pixel shape.
    QVERIFY2(graph.filterGraph.contains(QLatin1String("concat=")), qPrintable(graph.filterGraph));
    const QString out = media(QStringLiteral("anamorphic-out.mp4"));
    ExportService service;
    const testing::ExportOutcome outcome = testing::runExport(service, project, out, ExportSettings(), ExportWaitMs);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));
    // The right edge is picture, not canvas.
    QProcess ffmpeg;
    // Takes one pixel at x 155, y 45 from 1 s, when the clip (0.5 to 1.5 s) is showing. A centred
    // picture left at 120 wide would end at x 140 and leave black there.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                                            QStringLiteral("1"), QStringLiteral("-i"), out, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                                            QStringLiteral("format=rgb24,crop=1:1:155:45"), QStringLiteral("-f"),
                                            QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                            QStringLiteral("rgb24"), QStringLiteral("-")});
    QVERIFY(ffmpeg.waitForFinished(30000));
    const QByteArray pixel = ffmpeg.readAllStandardOutput();
    QCOMPARE(pixel.size(), 3);
    // The limits are loose because the encode and the colour conversion shift pure red a little.
    // The casts matter where char is signed: 255 would read as -1.
    QVERIFY2(static_cast<unsigned char>(pixel[0]) > 180 && static_cast<unsigned char>(pixel[1]) < 80,
             pixel.toHex().constData());
}

void TestTranscodeEquality::placedPicturesMatchTheRgbRoute_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("flip");
    QTest::addColumn<double>("crop");
    // Half of 160x90 is 80x45, an odd height.
    QTest::newRow("half size, moved") << "source.mkv" << 0.5 << 30.0 << false << 0.0;
    QTest::newRow("larger source fitted") << "large.mkv" << 1.0 << 0.0 << false << 0.0;
    QTest::newRow("cropped and flipped") << "source.mkv" << 1.0 << 0.0 << true << 0.2;
}

// The graph used to carry every clip through RGBA and back; the YUV route
// must give the same pictures up to that round trip's own rounding.
void TestTranscodeEquality::placedPicturesMatchTheRgbRoute()
{
    QFETCH(QString, file);
    QFETCH(double, scale);
    QFETCH(double, x);
    QFETCH(bool, flip);
    QFETCH(double, crop);

    Project project;
    project.width = 160;
    project.height = 90;
    project.frameRate = 25;
    const MediaAsset asset = MediaProbe::probeFile(media(file));
    project.addAsset(asset);
    Clip *clip = project.findClip(project.addClip(project.tracks.first().id, asset.id, 0));
    QVERIFY(clip);
    // One second, or 25 pictures, which is all that large.mkv has.
    clip->sourceOut = Second;
    clip->transform.scaleX.value = scale;
    clip->transform.scaleY.value = scale;
    clip->transform.x.value = x;
    clip->flipHorizontal = flip;
    clip->cropLeft = crop;

    RenderGraph graph;
    QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, true));
    // If the graph already went through RGBA, the comparison below would set that route against
    // itself.
    QVERIFY2(!graph.filterGraph.contains(QLatin1String("format=rgba")), qPrintable(graph.filterGraph));
    RenderGraph rgbRoute = graph;
    // The retiming step marks the end of the clip's picture work. With a single clip, the first
    // match is the right one.
    const qsizetype retime = rgbRoute.filterGraph.indexOf(QLatin1String(",setpts=(PTS"));
    QVERIFY(retime > 0);
    // Sends the clip through RGBA and back to YUV with alpha. The text starts with a comma and
    // goes in before an existing one, so the filter chain stays well formed.
    rgbRoute.filterGraph.insert(retime, QStringLiteral(",format=rgba,scale=out_color_matrix=bt601:out_range=tv,format=yuva420p"));

    const double db = routesPsnr(graph, rgbRoute);
    // The round trip alone costs a few dB in the chroma of this busy picture.
    QVERIFY2(db >= 40.0, qPrintable(QString::number(db)));
}

// Fades work on the alpha plane in YUV as they did in RGBA.
void TestTranscodeEquality::fadesMatchTheRgbRoute()
{
    Project project;
    fillCutList(project, {{0, 1200000}, {0, Second}}, 0);
    QList<Clip> &clips = project.tracks.first().clips;
    QCOMPARE(clips.size(), 2);
    // fillCutList put this clip at 1200000, right after the first. Moved to 700000, it overlaps
    // the first by 500000, exactly the length of the crossfade.
    clips[1].timelineStart = 700000;
    clips[1].transitionIn = QStringLiteral("crossfade");
    clips[1].transitionInDuration = 500000;
    clips[1].transitionOut = QStringLiteral("fade");
    clips[1].transitionOutDuration = 400000;

    RenderGraph graph;
    QVERIFY(buildRenderGraph(project, graph, nullptr, -1, false, true));
    QVERIFY2(!graph.filterGraph.contains(QLatin1String("format=rgba")), qPrintable(graph.filterGraph));
    // The 500000 ticks appear as d=0.500000, and alpha=1 makes the fade change only the alpha
    // plane.
    QVERIFY2(graph.filterGraph.contains(QLatin1String(",format=yuva420p,fade=t=in:st=0:d=0.500000:alpha=1,fade=t=out")),
             qPrintable(graph.filterGraph));
    RenderGraph rgbRoute = graph;
    QStringList statements = rgbRoute.filterGraph.split(QLatin1Char(';'));
    // Semicolons separate the graph's chains. Only those with a fade are rewritten; the rest stay
    // the same on both routes.
    for (QString &statement : statements) {
        if (!statement.contains(QLatin1String(",format=yuva420p,fade=")))
            continue;
        statement.replace(QLatin1String(",format=yuva420p,fade="), QLatin1String(",format=rgba,fade="));
        // The way back to YUV goes after the fades and before the retiming, so the fades
        // themselves run on RGBA. The position is looked up after the replacement, which shifts
        // the text.
        statement.insert(statement.indexOf(QLatin1String(",setpts=(PTS")),
                         QLatin1String(",scale=out_color_matrix=bt601:out_range=tv,format=yuva420p"));
    }
    rgbRoute.filterGraph = statements.join(QLatin1Char(';'));
    const double db = routesPsnr(graph, rgbRoute);
    QVERIFY2(db >= 40.0, qPrintable(QString::number(db)));
}

// Renders both graphs to files and lets ffmpeg compare them. Any failure gives 0, which is below
// the callers' limit of 40 and so fails the test.
double TestTranscodeEquality::routesPsnr(const RenderGraph &graph, const RenderGraph &other) const
{
    QStringList outputs;
    for (const RenderGraph &route : {graph, other}) {
        // The number of finished outputs names the file: route-0.nut, then route-1.nut. Later
        // calls use the same names, which is why -y is passed.
        const QString path = media(QStringLiteral("route-%1.nut").arg(outputs.size()));
        // The graph's inputs come first, as its labels refer to them by position. The ffv1 codec
        // is lossless, so the encode adds no difference of its own.
        if (!testing::runFfmpeg(route.inputArgs
                                + QStringList{QStringLiteral("-y"), QStringLiteral("-filter_complex"), route.filterGraph,
                                              QStringLiteral("-map"), QLatin1Char('[') + route.videoLabel + QLatin1Char(']'),
                                              QStringLiteral("-c:v"), QStringLiteral("ffv1"), path}))
            return 0;
        outputs << path;
    }
    const QString report = runTool({QStringLiteral("-i"), outputs[0], QStringLiteral("-i"), outputs[1],
                                    QStringLiteral("-lavfi"), QStringLiteral("psnr"), QStringLiteral("-f"),
                                    QStringLiteral("null"), QStringLiteral("-")});
    // The summary gives the average as a number, or as "inf" when the pictures are identical.
    static const QRegularExpression average(QStringLiteral("PSNR .*average:(inf|[0-9.]+)"));
    const QRegularExpressionMatch match = average.match(report);
    if (!match.hasMatch()) {
        qWarning("%s", qPrintable(report.right(600)));
        return 0;
    }
    return match.captured(1) == QLatin1String("inf") ? 1000.0 : match.captured(1).toDouble();
}

// The tests need no display, so the main function creates no GUI application.
QTEST_GUILESS_MAIN(TestTranscodeEquality)
#include "tst_transcodeequality.moc"
