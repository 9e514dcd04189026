// Masks and transitions rendered by the real ffmpeg on tiny generated
// clips: the pictures are looked at, frame by frame, at chosen times.
#include "ffmpegrender.h"
#include "rendergraphfixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace vvs;
using namespace renderfixture;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int CentreRow = CanvasHeight / 2;

// Brightness of a white clip over the black canvas is its alpha.
int level(const Run &run, qsizetype frame, int x, int y)
{
    return qRed(run.pixelAt(frame, x, y));
}

// Pixels of the centre row at which the clip shows.
int litWidth(const Run &run, qsizetype frame)
{
    int lit = 0;
    for (int x = 0; x < CanvasWidth; ++x)
        lit += level(run, frame, x, CentreRow) > 127;
    return lit;
}

// The lit left part of the centre row: where a wipe's edge is.
int litFromLeft(const Run &run, qsizetype frame)
{
    int x = 0;
    while (x < CanvasWidth && level(run, frame, x, CentreRow) > 127)
        ++x;
    return x;
}

struct Sample
{
    int x = 0;
    int y = 0;
    bool lit = false;
};

} // namespace

Q_DECLARE_METATYPE(Sample)
Q_DECLARE_METATYPE(QList<Sample>)

class TestRenderMasksFfmpeg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shapeTransitionsFollowTheirProgress_data();
    void shapeTransitionsFollowTheirProgress();
    void wipeAndFadeKeepTheirTimesAtAnySpeed_data();
    void wipeAndFadeKeepTheirTimesAtAnySpeed();
    void masksCutWhereTheyShould_data();
    void masksCutWhereTheyShould();
    void crossfadeMidpointHasNoDip();
    void crossfadeOverAPortraitClipFadesTheOutgoingOne();
    void rotatedClipKeepsClearCornersUnderAMask();
    void framesAfterAnOpeningAreTheClipsOwn();
    void framesBeforeAClosingAreTheClipsOwn_data();
    void framesBeforeAClosingAreTheClipsOwn();
    void keyframedOpacityFollowsItsKeys_data();
    void keyframedOpacityFollowsItsKeys();

private:
    QTemporaryDir m_dir;
    QString m_white; // 4 s of white
    QString m_whiteStill;
    QString m_red;
    QString m_blue;
    QString m_bluePortrait;
    QString m_pattern; // 2 s of a moving test picture
};

void TestRenderMasksFfmpeg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_white = m_dir.filePath(QStringLiteral("white.mkv"));
    m_red = m_dir.filePath(QStringLiteral("red.png"));
    m_whiteStill = m_dir.filePath(QStringLiteral("white.png"));
    m_blue = m_dir.filePath(QStringLiteral("blue.png"));
    m_bluePortrait = m_dir.filePath(QStringLiteral("blue-portrait.png"));
    m_pattern = m_dir.filePath(QStringLiteral("pattern.mkv"));
    const QList<QStringList> makes = {
        {"-f", "lavfi", "-i", "color=c=white:s=160x90:r=30:d=4", "-c:v", "ffv1", m_white},
        {"-f", "lavfi", "-i", "color=c=0xFF0000:s=160x90", "-frames:v", "1", m_red},
        {"-f", "lavfi", "-i", "color=c=white:s=160x90", "-frames:v", "1", m_whiteStill},
        {"-f", "lavfi", "-i", "color=c=0x0000FF:s=160x90", "-frames:v", "1", m_blue},
        {"-f", "lavfi", "-i", "color=c=0x0000FF:s=46x90", "-frames:v", "1", m_bluePortrait},
        {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=2", "-c:v", "ffv1", m_pattern}};
    for (const QStringList &make : makes) {
        const Run made = runFfmpeg(make);
        QVERIFY2(made.exitCode == 0, qPrintable(made.log));
    }
}

// Each test's rows are rendered side by side while its rows are made; the
// rows then look at their own run.
void TestRenderMasksFfmpeg::shapeTransitionsFollowTheirProgress_data()
{
    QTest::addColumn<bool>("opening");
    QTest::addColumn<double>("fullWidth"); // lit width of the centre row at full size
    QTest::addColumn<int>("firstFrame");   // the frames checked: from this one on
    QTest::addColumn<RenderGraph>("graph");
    QTest::addColumn<Run>("run");

    struct Case
    {
        const char *name;
        QString id;
        bool opening;
        double fullWidth;
        std::function<void(Project &, Clip &)> setUp = [](Project &, Clip &) {};
        int firstFrame = 0;
    };
    // A closing that sits on frames of its own takes them from the source
    // time at any speed, from a still's repeated picture, and after an
    // opening that ended before it.
    const auto twiceAsFast = [](Project &, Clip &c) {
        c.sourceOut = 4 * Second;
        c.speed = c.speedEnd = 2;
    };
    const auto still = [this](Project &project, Clip &c) {
        c.assetId = addTestMedia(project, m_red, MediaKind::Image).id;
    };
    const auto afterAWipe = [](Project &, Clip &c) {
        c.transitionIn = QStringLiteral("wipe-right");
        c.transitionInDuration = Second / 2;
    };
    // The disc is drawn in a square on the canvas's diagonal: 184 for 160x90.
    const QList<Case> cases = {{"iris opening", QStringLiteral("iris-in"), true, 184.0},
                               {"iris closing", QStringLiteral("iris-out"), false, 184.0},
                               {"box opening", QStringLiteral("box-out"), true, 160.0},
                               {"box closing", QStringLiteral("box-in"), false, 160.0},
                               {"iris closing, twice as fast", QStringLiteral("iris-out"), false, 184.0, twiceAsFast},
                               {"box closing of a still", QStringLiteral("box-in"), false, 160.0, still},
                               {"iris closing after a wipe", QStringLiteral("iris-out"), false, 184.0, afterAWipe, 15}};
    QList<RenderGraph> graphs;
    for (const Case &shape : cases) {
        Project project;
        Clip &c = placeClip(project, m_white, MediaKind::Video, 2 * Second);
        (shape.opening ? c.transitionIn : c.transitionOut) = shape.id;
        (shape.opening ? c.transitionInDuration : c.transitionOutDuration) = Second + Second / 5;
        shape.setUp(project, c);
        QCOMPARE(clipDuration(c), 2 * Second);
        graphs << build(project);
    }
    const QList<Run> runs = renderAll(graphs);
    for (qsizetype i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << cases[i].opening << cases[i].fullWidth << cases[i].firstFrame << graphs[i]
                                     << runs[i];
}

// Every frame of the transition shows the shape at the size its progress
// gives: no frame stays empty or jumps, also across the whole second. The
// mask may lag the picture by one frame: the clip's own timestamps are
// rounded to milliseconds in its file, the mask's are not.
void TestRenderMasksFfmpeg::shapeTransitionsFollowTheirProgress()
{
    QFETCH(bool, opening);
    QFETCH(double, fullWidth);
    QFETCH(int, firstFrame);
    QFETCH(RenderGraph, graph);
    QFETCH(Run, run);

    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 60);
    const double slack = fullWidth / 1.2 / 30 + 3;
    for (int n = firstFrame; n < 60; ++n) {
        const double t = n / 30.0;
        const double progress = opening ? std::min(t / 1.2, 1.0) : 1.0 - std::clamp((t - 0.8) / 1.2, 0.0, 1.0);
        const double expected = std::min(fullWidth * progress, double(CanvasWidth));
        QVERIFY2(std::abs(litWidth(run, n) - expected) <= slack,
                 qPrintable(QStringLiteral("frame %1: %2 lit, %3 expected").arg(n).arg(litWidth(run, n)).arg(expected)));
    }
}

void TestRenderMasksFfmpeg::wipeAndFadeKeepTheirTimesAtAnySpeed_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<RenderGraph>("graph");
    QTest::addColumn<Run>("run");

    const QList<double> speeds = {1.0, 2.0, 0.5};
    QList<RenderGraph> graphs;
    for (const double speed : speeds) {
        Project project;
        Clip &c = placeClip(project, m_white, MediaKind::Video, std::llround(2 * speed * Second));
        c.speed = speed;
        c.transitionIn = QStringLiteral("wipe-left");
        c.transitionInDuration = Second;
        c.transitionOut = QStringLiteral("fade");
        c.transitionOutDuration = Second / 2;
        QCOMPARE(clipDuration(c), 2 * Second);
        graphs << build(project);
    }
    const QList<Run> runs = renderAll(graphs);
    for (qsizetype i = 0; i < speeds.size(); ++i)
        QTest::addRow("speed %g", speeds[i]) << speeds[i] << graphs[i] << runs[i];
}

// A 2 s clip on the timeline, whatever its speed: the wipe opens over its
// first second and the fade closes its last half second, in timeline time.
void TestRenderMasksFfmpeg::wipeAndFadeKeepTheirTimesAtAnySpeed()
{
    QFETCH(double, speed);
    QFETCH(RenderGraph, graph);
    QFETCH(Run, run);

    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 60);

    // The mask may lag one source frame (see above); at speed 0.5 a source
    // frame lasts two output frames.
    const int slack = speed < 1 ? 18 : 8;
    for (const int n : {6, 15, 24}) {
        const int edge = CanvasWidth * n / 30;
        QVERIFY2(std::abs(litFromLeft(run, n) - edge) <= slack,
                 qPrintable(QStringLiteral("frame %1: edge %2").arg(n).arg(litFromLeft(run, n))));
        QVERIFY(level(run, n, std::min(edge + slack + 2, CanvasWidth - 1), CentreRow) < 30);
    }
    for (const int n : {33, 44}) { // opened, fade not begun
        QVERIFY2(level(run, n, 3, CentreRow) > 240 && level(run, n, CanvasWidth - 3, 3) > 240,
                 qPrintable(QStringLiteral("frame %1").arg(n)));
    }
    // Half way through the fade-out, and just before the end.
    QVERIFY2(std::abs(level(run, 52, 80, CentreRow) - 136) <= (speed < 1 ? 40 : 25),
             qPrintable(QString::number(level(run, 52, 80, CentreRow))));
    QVERIFY2(level(run, 59, 80, CentreRow) < 40, qPrintable(QString::number(level(run, 59, 80, CentreRow))));
}

void TestRenderMasksFfmpeg::masksCutWhereTheyShould_data()
{
    QTest::addColumn<QList<Sample>>("samples");
    QTest::addColumn<RenderGraph>("graph");
    QTest::addColumn<Run>("run");

    auto rectangle = [](Clip &c) {
        c.maskType = QStringLiteral("rectangle");
        c.maskWidth = 0.5;
        c.maskHeight = 0.5;
        c.maskFeather = 0;
    };
    const QList<Sample> insideRectangle = {{80, 45, true}, {45, 27, true}, {115, 63, true}, {35, 45, false},
                                           {125, 45, false}, {80, 18, false}, {80, 72, false}};
    auto triangle = [](Clip &c) {
        c.maskType = QStringLiteral("path");
        c.maskSmooth = false;
        c.maskFeather = 0;
        c.maskPath = {QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.5, 0.9)};
    };
    const QList<Sample> insideTriangle = {{80, 45, true}, {80, 14, true}, {30, 14, true}, {80, 76, true},
                                          {15, 80, false}, {145, 80, false}, {80, 5, false}, {50, 60, false}};
    auto inverted = [](QList<Sample> samples) {
        for (Sample &s : samples)
            s.lit = !s.lit;
        return samples;
    };
    // A constant opacity key sends the mask down the per-pixel path; a wipe
    // that has long finished sends it down the mask streams.
    auto perPixel = [](Clip &c) { c.transform.opacity.keyframes = {keyframe(0, 1.0)}; };
    auto withWipe = [](Clip &c) {
        c.transitionIn = QStringLiteral("wipe-up");
        c.transitionInDuration = 1000;
    };
    auto invert = [](Clip &c) { c.maskInvert = true; };
    auto none = [](Clip &) {};

    struct Case
    {
        const char *name;
        std::function<void(Clip &)> shape;
        std::function<void(Clip &)> path;
        std::function<void(Clip &)> inversion;
        Tick atTick;
        QList<Sample> samples;
    };
    const QList<Case> cases = {
        {"rectangle, mask stream", rectangle, none, none, -1, insideRectangle},
        {"rectangle, still", rectangle, none, none, Second / 2, insideRectangle},
        {"rectangle inverted, per pixel", rectangle, perPixel, invert, -1, inverted(insideRectangle)},
        {"rectangle inverted, wipe", rectangle, withWipe, invert, -1, inverted(insideRectangle)},
        {"path, mask stream", triangle, none, none, -1, insideTriangle},
        {"path, per pixel", triangle, perPixel, none, -1, insideTriangle},
        {"path inverted, still", triangle, none, invert, Second / 2, inverted(insideTriangle)},
    };
    QList<RenderGraph> graphs;
    for (const Case &mask : cases) {
        Project project;
        Clip &c = placeClip(project, m_white, MediaKind::Video, Second);
        mask.shape(c);
        mask.path(c);
        mask.inversion(c);
        graphs << build(project, mask.atTick);
    }
    const QList<Run> runs = renderAll(graphs);
    for (qsizetype i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << cases[i].samples << graphs[i] << runs[i];
}

void TestRenderMasksFfmpeg::masksCutWhereTheyShould()
{
    QFETCH(QList<Sample>, samples);
    QFETCH(RenderGraph, graph);
    QFETCH(Run, run);

    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QVERIFY(run.frameCount() > 0);
    const qsizetype frame = run.frameCount() / 2;
    for (const Sample &s : samples) {
        const int value = level(run, frame, s.x, s.y);
        QVERIFY2(s.lit ? value > 220 : value < 35,
                 qPrintable(QStringLiteral("(%1, %2): %3").arg(s.x).arg(s.y).arg(value)));
    }
}

// An outgoing red still and an incoming blue one crossfade over one second:
// half way the picture is half of each, without a loss of light.
void TestRenderMasksFfmpeg::crossfadeMidpointHasNoDip()
{
    Project project;
    placeClip(project, m_red, MediaKind::Image, 3 * Second);
    project.tracks[0].clips << clip(addTestMedia(project, m_blue, MediaKind::Image), 3 * Second, 0, 2 * Second);
    QVERIFY(project.applyCrossfade(project.tracks[0].clips[1].id, Second));
    QCOMPARE(project.tracks[0].clips[1].timelineStart, 2 * Second);

    const RenderGraph whole = build(project);
    const RenderGraph still = build(project, 2 * Second + Second / 2);
    const QList<Run> runs = renderAll({whole, still});
    QVERIFY2(runs[0].exitCode == 0, qPrintable(graphFailure(whole, runs[0])));
    QVERIFY2(runs[1].exitCode == 0, qPrintable(graphFailure(still, runs[1])));
    QCOMPARE(runs[0].frameCount(), 120);

    for (const auto &[run, frame] : {std::pair{&runs[0], qsizetype(75)}, std::pair{&runs[1], qsizetype(0)}}) {
        const QRgb mid = run->pixelAt(frame, 80, 45);
        QVERIFY2(std::abs(qRed(mid) - 128) <= 12 && std::abs(qBlue(mid) - 128) <= 12,
                 qPrintable(QStringLiteral("%1").arg(mid, 0, 16)));
    }
    // Before the overlap only red, after it only blue.
    QCOMPARE(qRed(runs[0].pixelAt(55, 80, 45)) > 240, true);
    QCOMPARE(qBlue(runs[0].pixelAt(95, 80, 45)) > 240 && qRed(runs[0].pixelAt(95, 80, 45)) < 15, true);
}

// A portrait clip crossfading in leaves the canvas's sides uncovered: there
// the outgoing clip fades out over the overlap instead of vanishing at its
// end in one frame.
void TestRenderMasksFfmpeg::crossfadeOverAPortraitClipFadesTheOutgoingOne()
{
    Project project;
    placeClip(project, m_red, MediaKind::Image, 3 * Second);
    MediaAsset portrait = addTestMedia(project, m_bluePortrait, MediaKind::Image);
    project.assets.last().width = portrait.width = 46;
    project.tracks[0].clips << clip(portrait, 3 * Second, 0, 2 * Second);
    QVERIFY(project.applyCrossfade(project.tracks[0].clips[1].id, Second));

    const RenderGraph whole = build(project);
    const Run run = render(whole);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(whole, run)));
    QCOMPARE(run.frameCount(), 120);
    // Frames 60..89 are the overlap; the side band goes down step by step.
    QVERIFY(qRed(run.pixelAt(59, 5, 45)) > 240);
    QVERIFY2(std::abs(qRed(run.pixelAt(75, 5, 45)) - 128) <= 16, qPrintable(QString::number(run.pixelAt(75, 5, 45), 16)));
    QVERIFY(qRed(run.pixelAt(89, 5, 45)) < 24);
    int previous = 255;
    for (qsizetype frame = 60; frame < 92; ++frame) {
        const int red = qRed(run.pixelAt(frame, 5, 45));
        QVERIFY2(red <= previous + 2 && previous - red < 24, qPrintable(QStringLiteral("frame %1: %2").arg(frame).arg(red)));
        previous = red;
    }
    // The portrait's middle is blue once the overlap is over.
    QVERIFY(qBlue(run.pixelAt(95, 80, 45)) > 240);
}

// The mask merge keeps the alpha the picture already has: a turned clip
// under a finished wipe still shows the clip below in its corners, and its
// fade still fades.
void TestRenderMasksFfmpeg::rotatedClipKeepsClearCornersUnderAMask()
{
    Project project;
    placeClip(project, m_red, MediaKind::Image, 2 * Second);
    Clip turned = clip(addTestMedia(project, m_white, MediaKind::Video), 0, 0, 2 * Second);
    turned.transform.rotation.value = 30;
    turned.transform.scaleX.value = 0.5;
    turned.transform.scaleY.value = 0.6; // unequal scales change the picture's aspect ratio
    turned.transitionIn = QStringLiteral("wipe-right");
    turned.transitionInDuration = Second / 2;
    turned.transitionOut = QStringLiteral("fade");
    turned.transitionOutDuration = Second;
    project.track(project.addTrack(TrackKind::Video))->clips << turned;

    const RenderGraph graph = build(project);
    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 60);
    // Inside the turned picture's square, outside the picture.
    const QRgb corner = run.pixelAt(20, 80, 2);
    QVERIFY2(qRed(corner) > 240 && qGreen(corner) < 15, qPrintable(QString::number(corner, 16)));
    QVERIFY(qGreen(run.pixelAt(20, 80, 45)) > 240);                          // white, opened
    QVERIFY(std::abs(qGreen(run.pixelAt(45, 80, 45)) - 128) <= 25);          // half faded
}

// Once a wipe, iris or box has opened, the clip's frames are exactly those
// it has without the transition; during the opening they differ.
void TestRenderMasksFfmpeg::framesAfterAnOpeningAreTheClipsOwn()
{
    QList<RenderGraph> graphs;
    for (const QString &id : {QString(), QStringLiteral("wipe-left"), QStringLiteral("iris-in"),
                              QStringLiteral("box-out")}) {
        Project project;
        Clip &c = placeClip(project, m_pattern, MediaKind::Video, 2 * Second);
        c.transitionIn = id;
        c.transitionInDuration = Second / 2;
        graphs << build(project);
    }
    const QList<Run> runs = renderAll(graphs);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        QVERIFY2(runs[i].exitCode == 0, qPrintable(graphFailure(graphs[i], runs[i])));
        QCOMPARE(runs[i].frameCount(), 60);
    }
    for (qsizetype i = 1; i < runs.size(); ++i) {
        QVERIFY(runs[i].frame(5) != runs[0].frame(5));
        for (qsizetype frame = 15; frame < 60; ++frame)
            QVERIFY2(runs[i].frame(frame) == runs[0].frame(frame),
                     qPrintable(QStringLiteral("transition %1, frame %2").arg(i).arg(frame)));
    }
}

void TestRenderMasksFfmpeg::framesBeforeAClosingAreTheClipsOwn_data()
{
    QTest::addColumn<int>("firstSame");   // frames from this one ...
    QTest::addColumn<int>("lastSame");    // ... to this one equal the clip's own
    QTest::addColumn<QList<int>>("changed"); // frames that show a transition
    QTest::addColumn<QList<RenderGraph>>("graphs"); // without, then with the transitions
    QTest::addColumn<QList<Run>>("runs");

    struct Case
    {
        const char *name;
        QString in;
        QString out;
        bool inRgb; // a colour effect sends the picture through RGB
        int firstSame;
        int lastSame;
        QList<int> changed;
    };
    // 2 s at 30 fps, half-second transitions: the closing owns frames 45..59.
    const QList<Case> cases = {
        {"iris closing", {}, QStringLiteral("iris-out"), false, 0, 44, {50, 59}},
        {"box closing", {}, QStringLiteral("box-in"), false, 0, 44, {50, 59}},
        {"a wipe as closing draws nothing", {}, QStringLiteral("wipe-left"), false, 0, 59, {}},
        {"wipe opening and iris closing", QStringLiteral("wipe-left"), QStringLiteral("iris-out"), false, 15, 44,
         {5, 50, 59}},
        {"box closing drawn in RGB", {}, QStringLiteral("box-in"), true, 0, 44, {50, 59}},
    };
    QList<RenderGraph> graphs;
    for (const Case &transitions : cases) {
        for (const bool with : {false, true}) {
            Project project;
            Clip &c = placeClip(project, m_pattern, MediaKind::Video, 2 * Second);
            if (transitions.inRgb) {
                Effect effect;
                effect.type = QStringLiteral("color.basic");
                effect.parameters.insert(QStringLiteral("contrast"), AnimatedValue{1.2});
                c.effects << effect;
            }
            if (with) {
                c.transitionIn = transitions.in;
                c.transitionOut = transitions.out;
            }
            c.transitionInDuration = c.transitionOutDuration = Second / 2;
            graphs << build(project);
        }
    }
    const QList<Run> runs = renderAll(graphs);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        QTest::newRow(c.name) << c.firstSame << c.lastSame << c.changed << graphs.mid(2 * i, 2) << runs.mid(2 * i, 2);
    }
}

// A closing iris or box changes its own frames only: every frame before it
// is exactly the clip's own, whatever way the picture takes.
void TestRenderMasksFfmpeg::framesBeforeAClosingAreTheClipsOwn()
{
    QFETCH(int, firstSame);
    QFETCH(int, lastSame);
    QFETCH(QList<int>, changed);
    QFETCH(QList<RenderGraph>, graphs);
    QFETCH(QList<Run>, runs);

    for (qsizetype i = 0; i < runs.size(); ++i) {
        QVERIFY2(runs[i].exitCode == 0, qPrintable(graphFailure(graphs[i], runs[i])));
        QCOMPARE(runs[i].frameCount(), 60);
    }
    for (int frame = firstSame; frame <= lastSame; ++frame)
        QVERIFY2(runs[1].frame(frame) == runs[0].frame(frame), qPrintable(QStringLiteral("frame %1").arg(frame)));
    for (const int frame : changed)
        QVERIFY2(runs[1].frame(frame) != runs[0].frame(frame), qPrintable(QStringLiteral("frame %1").arg(frame)));
}

void TestRenderMasksFfmpeg::keyframedOpacityFollowsItsKeys_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("picture"); // "video", "still" or "effect" (a video drawn in RGB)
    QTest::newRow("at its own speed") << 1.0 << "video";
    QTest::newRow("twice as fast") << 2.0 << "video";
    QTest::newRow("a still") << 1.0 << "still";
    QTest::newRow("drawn in RGB") << 1.0 << "effect";
}

// A white clip over black: its brightness is its opacity. Every frame of
// the export shows what the still of its instant shows, as the keys say: a
// rise, a hold, a step down.
void TestRenderMasksFfmpeg::keyframedOpacityFollowsItsKeys()
{
    QFETCH(double, speed);
    QFETCH(QString, picture);
    Project project;
    const bool still = picture == QLatin1String("still");
    Clip &c = placeClip(project, still ? m_whiteStill : m_white, still ? MediaKind::Image : MediaKind::Video,
                        3 * Second);
    c.speed = c.speedEnd = speed;
    c.transform.opacity.keyframes = {keyframe(0.1, 0.0), keyframe(0.8, 1.0, Interpolation::Hold),
                                     keyframe(1.2, 0.3)};
    if (picture == QLatin1String("effect")) {
        Effect effect;
        effect.type = QStringLiteral("style.grayscale");
        c.effects << effect;
    }
    const int frames = int(std::lround(3 * 30 / speed));

    // A table set by commands, never an expression per pixel.
    QList<RenderGraph> graphs{build(project)};
    const QString &whole = graphs.first().filterGraph;
    QVERIFY2(whole.contains(QLatin1String("@op0")) && !whole.contains(QLatin1String("geq")), qPrintable(whole));
    for (int n = 0; n < frames; ++n)
        graphs << build(project, Tick(n) * Second / 30);
    const QList<Run> runs = renderAll(graphs);
    QVERIFY2(runs[0].exitCode == 0, qPrintable(graphFailure(graphs[0], runs[0])));
    QCOMPARE(runs[0].frameCount(), frames);
    const auto keys = [](double t) { return t < 0.1 ? 0 : t < 0.8 ? (t - 0.1) / 0.7 : t < 1.2 ? 1 : 0.3; };
    for (int n = 0; n < frames; ++n) {
        QVERIFY2(runs[n + 1].exitCode == 0, qPrintable(graphFailure(graphs[n + 1], runs[n + 1])));
        // Keys count in the clip's own time on the timeline. A faster clip's
        // millisecond timestamps may let the overlay take the source frame
        // before (half a canvas frame earlier), as it did with any alpha.
        const double t = n / 30.0;
        const int exported = level(runs[0], n, 80, 45);
        const int single = level(runs[n + 1], 0, 80, 45);
        // A still image repeats at the image reader's 25 fps: a canvas frame
        // shows one of the two repeats around its time, with the opacity of
        // that repeat's time.
        const auto near = [&](double shown) { return std::abs(exported - keys(shown) * 255) <= 4; };
        const bool asKeys = still ? near(std::floor(t * 25 + 0.000001) / 25) || near(std::ceil(t * 25 - 0.000001) / 25)
                                  : near(t) || (speed > 1 && near(t - 1 / (30 * speed)));
        const bool asStill = still ? std::abs(single - keys(t) * 255) <= 4 : std::abs(exported - single) <= 2;
        QVERIFY2(asKeys && (speed > 1 || asStill),
                 qPrintable(QStringLiteral("frame %1: export %2, still %3, keys %4")
                                .arg(n)
                                .arg(exported)
                                .arg(single)
                                .arg(keys(t) * 255)));
    }
}

QTEST_GUILESS_MAIN(TestRenderMasksFfmpeg)
#include "tst_rendermasks_ffmpeg.moc"
