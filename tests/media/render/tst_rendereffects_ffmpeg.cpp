// Effect filters rendered by the real ffmpeg on tiny generated clips.
#include "ffmpegrender.h"
#include "rendergraphfixture.h"

#include "document/effectfactories.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"
#include "media/render/cubelut.h"
#include "media/render/playbackcolourbalance.h"
#include "media/render/rendereffects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

using namespace vvs;
using namespace renderfixture;

namespace {

// One second of timeline. Clips of this length come out as 30 frames, which the frame counts below
// rely on.
constexpr Tick Second = TicksPerSecond;

// A LUT that turns every colour into pure blue, after the given head.
bool writeBlueLut(const QString &path, const QByteArray &head = "LUT_3D_SIZE 2\n", const QByteArray &row = "0 0 1\n")
{
    // False on a failed open or a short write, so callers wrap the call in QVERIFY and no test
    // goes on with half a LUT.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = head;
    // Size 2 means 2 x 2 x 2 = 8 entries, so a head passed in has to declare size 2 as well. As
    // the rows are all alike, interpolating between them gives blue too.
    for (int i = 0; i < 8; ++i)
        text += row;
    return file.write(text) == text.size();
}

} // namespace

// Renders small projects with ffmpeg and checks frame counts and pixels. initTestCase writes the
// shared media once and the tests only read them; further files get names of their own in the same
// temporary directory. A slot ending in _data fills the rows for the test of the same name.
class TestRenderEffectsFfmpeg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyEffectRunsUnderAnimatedScaleAndRotation();
    void chromaKeyShowsTheCanvas();
    void lutsTheCheckAcceptsRender_data();
    void lutsTheCheckAcceptsRender();
    void missingLutRefusesBeforeFfmpegStarts();
    void playbackBalanceGivesTheFiltersLevels_data();
    void playbackBalanceGivesTheFiltersLevels();
    void playbackNeutralBalanceAddsNothing();

private:
    // Holds every generated file and removes them along with the test object.
    QTemporaryDir m_dir;
    QString m_video;  // 1 s of testsrc2
    QString m_keyed;  // key green with a blue box in the middle
    QString m_lut;    // in a folder whose name needs escaping
    QString m_colours; // planar RGB: every red and green level with 16 blue levels each
};

// QtTest calls this before the tests and runs none of them if a check in here fails, so the tests
// may take the media as given.
void TestRenderEffectsFfmpeg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_video = m_dir.filePath(QStringLiteral("clip.mkv"));
    m_keyed = m_dir.filePath(QStringLiteral("keyed.png"));
    // Commas, colons, semicolons, brackets, quotes and backslashes all have a meaning in ffmpeg's
    // filter graph syntax: a path put in unescaped would break the graph apart.
    const QString folder = m_dir.filePath(QStringLiteral("my looks, it's: [odd]; a\\b"));
    QVERIFY(QDir().mkpath(folder));
    m_lut = folder + QStringLiteral("/all blue.cube");
    QVERIFY(writeBlueLut(m_lut));

    m_colours = m_dir.filePath(QStringLiteral("colours.gbrp"));
    QFile colours(m_colours);
    QVERIFY(colours.open(QIODevice::WriteOnly));
    QByteArray planes[3]; // green, blue, red
    // Each pixel takes its colour from its index: the low 8 bits are red, the next 8 green, and
    // the top 4 pick one of 16 blue steps, to which i % 13 adds 0 to 12 so that blue ends in
    // varying digits. Pixel 174067 is red 243, green 167 and blue 2 x 16 + 10 = 42. Blue peaks at
    // 15 x 16 + 12 = 252, so it never wraps.
    for (int i = 0; i < 1024 * 1024; ++i) {
        planes[0] += char(i >> 8);
        planes[1] += char((i >> 16) * 16 + i % 13);
        planes[2] += char(i);
    }
    // Planes go out whole, one after the other, as ffmpeg's rawvideo input expects for gbrp.
    // Together they make a single frame of 1024x1024.
    for (const QByteArray &plane : planes)
        QVERIFY(colours.write(plane) == plane.size());
    colours.close();

    // ffv1 is lossless, so the clip keeps the generator's colours. The blue box covers x 60 to 99
    // and y 30 to 59; chromaKeyShowsTheCanvas samples one point inside it and one outside, so
    // moving the box means moving those points.
    const QList<QStringList> makes = {
        {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=1", "-c:v", "ffv1", m_video},
        {"-f", "lavfi", "-i", "color=c=0x00FF00:s=160x90,drawbox=x=60:y=30:w=40:h=30:color=0x0000FF:t=fill",
         "-frames:v", "1", m_keyed}};
    for (const QStringList &make : makes) {
        const Run made = runFfmpeg(make);
        QVERIFY2(made.exitCode == 0, qPrintable(made.log));
    }
}

// Each effect sits between a per-frame scale and a turning rotation, whose
// frame sizes change under it; every render runs to its last frame.
void TestRenderEffectsFfmpeg::everyEffectRunsUnderAnimatedScaleAndRotation()
{
    Effect curves = effectOf(QStringLiteral("color.rgbcurve"));
    // Awkward points on purpose: red has two at x 0.5, green has them out of order and none at 0
    // or 1. ffmpeg's own curves filter refuses x values that do not strictly rise, so such a list
    // cannot be handed on as it stands.
    setCurvePoints(curves, QLatin1Char('R'), {QPointF(0, 0.1), QPointF(0.5, 0.4), QPointF(0.5, 0.6), QPointF(1, 1)});
    setCurvePoints(curves, QLatin1Char('G'), {QPointF(0.7, 0.2), QPointF(0.2, 0.9)});
    Effect lut = effectOf(QStringLiteral("color.lut"));
    lut.resourcePath = m_lut;
    // Graphs and runs follow the order of this list: index i names the same effect in all three,
    // and the failure messages depend on it.
    const QList<Effect> effects = {
        effectOf(QStringLiteral("color.basic"), {{"brightness", 0.1}, {"contrast", 1.2}, {"saturation", 0.8}}),
        effectOf(QStringLiteral("blur.gaussian")),
        effectOf(QStringLiteral("key.chroma")),
        effectOf(QStringLiteral("color.hue"), {{"degrees", 45}}),
        effectOf(QStringLiteral("color.temperature"), {{"kelvin", 3200}}),
        effectOf(QStringLiteral("color.gamma"), {{"gamma", 1.4}}),
        curves,
        effectOf(QStringLiteral("color.threeway"), {{"shadowRed", 0.2}, {"highlightBlue", -0.3}}),
        lut,
        effectOf(QStringLiteral("detail.sharpen")),
        effectOf(QStringLiteral("style.vignette")),
        effectOf(QStringLiteral("style.noise")),
        effectOf(QStringLiteral("style.grayscale")),
        effectOf(QStringLiteral("style.sepia")),
    };

    QList<RenderGraph> graphs;
    for (const Effect &effect : effects) {
        // A project for each effect, so that a failed render points at one effect alone.
        Project project;
        Clip &c = placeClip(project, m_video, MediaKind::Video, Second);
        // Width and height grow at different rates (0.3 to 1.2 against 0.5 to 0.9), so the
        // picture's proportions change along with its size.
        c.transform.scaleX.keyframes = {keyframe(0, 0.3), keyframe(1, 1.2)};
        c.transform.scaleY.keyframes = {keyframe(0, 0.5), keyframe(1, 0.9)};
        c.transform.rotation.keyframes = {keyframe(0, 0), keyframe(1, 70)};
        c.effects = {effect};
        graphs << build(project);
    }
    const QList<Run> runs = renderAll(graphs);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        QVERIFY2(runs[i].exitCode == 0, qPrintable(effects[i].type + QLatin1Char('\n') + graphFailure(graphs[i], runs[i])));
        // An exit code of 0 does not show that the whole second came out, the count does: 1 s at
        // 30 fps.
        QVERIFY2(runs[i].frameCount() == 30, qPrintable(effects[i].type));
    }
}

// The key colour shows the black canvas, the rest stays. With an iris
// opening the clip shows whole from the start (no iris under a key), and its
// fade still fades.
void TestRenderEffectsFfmpeg::chromaKeyShowsTheCanvas()
{
    QList<RenderGraph> graphs;
    // The order matters below: run 0 is without transitions, run 1 with them, and the fade is
    // measured on run 1.
    for (const bool withTransitions : {false, true}) {
        Project project;
        Clip &c = placeClip(project, m_keyed, MediaKind::Image, Second);
        c.effects = {effectOf(QStringLiteral("key.chroma"), {{"spill", 0.3}})};
        if (withTransitions) {
            c.transitionIn = QStringLiteral("iris-in");
            c.transitionOut = QStringLiteral("fade");
        }
        graphs << build(project);
    }
    const QList<Run> runs = renderAll(graphs);
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(runs[i].exitCode == 0, qPrintable(graphFailure(graphs[i], runs[i])));
        QCOMPARE(runs[i].frameCount(), 30);
        // Frame 2 lies right after the start, where an opening would still be under way. Point
        // (10, 10) is key green in the source, (80, 45) lies in the blue box; the limits leave
        // room for rounding in the colour conversions.
        const QRgb keyed = runs[i].pixelAt(2, 10, 10);
        const QRgb kept = runs[i].pixelAt(2, 80, 45);
        QVERIFY2(qRed(keyed) < 20 && qGreen(keyed) < 20 && qBlue(keyed) < 20, qPrintable(QString::number(keyed, 16)));
        QVERIFY2(qBlue(kept) > 230 && qGreen(kept) < 30, qPrintable(QString::number(kept, 16)));
    }
    // Frame 22 starts at 22 / 30 = 0.733 s, so a linear fade to black over the last 0.5 s leaves
    // 0.267 / 0.5 of the blue, about 136. The check takes 98 to 158.
    const int fading = qBlue(runs[1].pixelAt(22, 80, 45)); // 0.25 s before the end of a 0.5 s fade
    QVERIFY2(std::abs(fading - 128) <= 30, qPrintable(QString::number(fading)));
}

// The row names also become file names in the test, so they must differ and hold no slash.
void TestRenderEffectsFfmpeg::lutsTheCheckAcceptsRender_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("as lut3d reads it, in an awkward folder") << QByteArray("LUT_3D_SIZE 2\n") << QByteArray("0 0 1\n");
    QTest::newRow("lower-case keywords")
        << QByteArray("title \"blue\"\nlut_3d_size 2\ndomain_min 0 0 0\ndomain_max 1 1 1\n") << QByteArray("0 0 1\n");
    QTest::newRow("indented size, comments after it")
        << QByteArray("  LUT_3D_SIZE 2 # two\n# rows follow\nLUT_3D_INPUT_RANGE 0 1\n") << QByteArray("0 0 1 # blue\n");
}

// Whatever the LUT check accepts, the render reads: lut3d itself takes only
// upper-case keywords at the start of a line.
void TestRenderEffectsFfmpeg::lutsTheCheckAcceptsRender()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, row);
    // Written beside the shared LUT, so every row also goes through the folder name that needs
    // escaping.
    const QString path = QFileInfo(m_lut).dir().filePath(QString::fromLatin1(QTest::currentDataTag()) + ".cube");
    QVERIFY(writeBlueLut(path, head, row));
    // Only files the check lets through are of interest here; a row it refused would say nothing
    // about the render.
    QVERIFY(isUsableCubeLut(path));

    Project project;
    Clip &c = placeClip(project, m_video, MediaKind::Video, Second);
    Effect lut = effectOf(QStringLiteral("color.lut"));
    lut.resourcePath = path;
    c.effects = {lut};
    const RenderGraph graph = build(project);
    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 30);
    // testsrc2 is a many-coloured pattern, so near-pure blue here shows that the LUT was read and
    // applied.
    const QRgb colour = run.pixelAt(10, 30, 30);
    QVERIFY2(qBlue(colour) > 230 && qRed(colour) < 25 && qGreen(colour) < 25, qPrintable(QString::number(colour, 16)));
}

// The refusal comes back from start() itself, as false and an error text. No finished signal
// follows, so a caller must not wait for one after a false return.
void TestRenderEffectsFfmpeg::missingLutRefusesBeforeFfmpegStarts()
{
    Project project;
    Clip &c = placeClip(project, m_video, MediaKind::Video, Second);
    Effect lut = effectOf(QStringLiteral("color.lut"));
    lut.resourcePath = m_dir.filePath(QStringLiteral("gone.cube"));
    c.effects = {lut};

    ExportService service;
    QSignalSpy logged(&service, &ExportService::logLine);
    QSignalSpy finished(&service, &ExportService::finished);
    QString error;
    const QString destination = m_dir.filePath(QStringLiteral("out.mp4"));
    QVERIFY(!service.start(project, destination, &error, ExportSettings()));
    QCOMPARE(error, QStringLiteral("LUTファイルが見つかりません: ") + lut.resourcePath);
    QCOMPARE(logged.count(), 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!service.isRunning());
    // A refused export leaves no file behind, not even an empty one.
    QVERIFY(!QFile::exists(destination));
}

// Playback balances colours by lookups in place of the colorbalance
// filter: every level must come out as the filter gives it.
void TestRenderEffectsFfmpeg::playbackBalanceGivesTheFiltersLevels_data()
{
    QTest::addColumn<QList<double>>("values"); // shadows, midtones, highlights of red, green, blue
    QTest::addColumn<bool>("exact");
    QTest::newRow("a film look") << QList<double>{-0.06, 0.02, 0.09, 0, 0, 0, 0.08, 0.02, -0.07} << true;
    QTest::newRow("every range") << QList<double>{0.05, 0, -0.04, 0.06, 0.01, -0.06, 0.04, 0.01, -0.05} << true;
    QTest::newRow("midtones only") << QList<double>{0, 0, 0, -0.3, 0.25, 0.12, 0, 0, 0} << true;
    // At four places 0.123456 becomes 0.1235, 0.33333 becomes 0.3333 and -0.000049 becomes zero.
    // The lookups must round as the filter's text does, or their levels drift apart.
    QTest::newRow("rounded to four places") << QList<double>{0.123456, 0, 0, 0, -0.000049, 0, 0, 0, 0.33333}
                                            << true;
    // A whole shift of 1 moves a level by 178.5: the filter's single
    // precision rounds such halves either way, the lookups' double never.
    QTest::newRow("the ends of the range") << QList<double>{1, -1, 1, -1, 1, -1, 1, -1, 1} << false;
}

// Sends the same picture through the filter and through the lookups and compares the output bytes:
// equal where the row says exact, otherwise at most one level apart.
void TestRenderEffectsFfmpeg::playbackBalanceGivesTheFiltersLevels()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, exact);
    QCOMPARE(values.size(), 9);
    // Given in the effect's order: shadows red, green, blue, then midtones, then highlights.
    const Effect effect = makeThreeWayColorEffect(values[0], values[1], values[2], values[3], values[4], values[5],
                                                  values[6], values[7], values[8]);
    const QString input = QStringLiteral("[0:v]format=gbrp");
    QStringList statements;
    QString chain = input;
    // Finished statements go to the list while the open chain is rewritten. The chain therefore
    // joins the list last, closed with the label that ffmpeg is told to map.
    appendPlaybackColourBalance(effect, QStringLiteral("b"), statements, chain);
    QVERIFY(chain != input);
    statements << chain + QStringLiteral("[out]");

    // Input and output are both gbrp, so no colour conversion gets in between and a difference can
    // only come from the graph under test. The graph has to end in [out].
    const auto levels = [this](const QString &graph) {
        return runFfmpeg({"-f", "rawvideo", "-pix_fmt", "gbrp", "-s", "1024x1024", "-i", m_colours,
                          "-filter_complex", graph, "-map", "[out]", "-f", "rawvideo", "-pix_fmt", "gbrp", "-"});
    };
    const Run filtered = levels(input + effectFilter(effect) + QStringLiteral("[out]"));
    const Run looked = levels(statements.join(QLatin1Char(';')));
    QVERIFY2(filtered.exitCode == 0, qPrintable(filtered.log));
    QVERIFY2(looked.exitCode == 0, qPrintable(looked.log));
    // Checked ahead of the comparison, because two empty outputs would count as equal.
    QCOMPARE(looked.frames.size(), qsizetype(3 * 1024 * 1024));
    if (exact) {
        QVERIFY(looked.frames == filtered.frames);
        return;
    }
    // Cast to uchar first: where char is signed, levels 127 and 128 would read as 127 and -128. A
    // failing index i means plane i / 1048576 (green, blue, red) and pixel i % 1048576, whose
    // colour follows from initTestCase.
    for (qsizetype i = 0; i < looked.frames.size(); ++i)
        QVERIFY2(std::abs(uchar(looked.frames[i]) - uchar(filtered.frames[i])) <= 1, qPrintable(QString::number(i)));
}

// A midtone green of 0.00004 is zero at four places, so the effect counts as neutral: chain and
// statements stay untouched and playback pays nothing for it.
void TestRenderEffectsFfmpeg::playbackNeutralBalanceAddsNothing()
{
    QStringList statements;
    QString chain = QStringLiteral("[0:v]format=gbrp");
    appendPlaybackColourBalance(makeThreeWayColorEffect(0, 0, 0, 0, 0.00004, 0, 0, 0, 0), QStringLiteral("b"),
                                statements, chain);
    QCOMPARE(chain, QStringLiteral("[0:v]format=gbrp"));
    QVERIFY(statements.isEmpty());
}

QTEST_GUILESS_MAIN(TestRenderEffectsFfmpeg)
#include "tst_rendereffects_ffmpeg.moc"
