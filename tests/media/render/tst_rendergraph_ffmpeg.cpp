// Runs built render graphs through the real ffmpeg on tiny generated clips.
#include "ffmpegrender.h"
#include "rendergraphfixture.h"

#include "media/render/filterescape.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace renderfixture;

namespace {

// A tick is a microsecond, so raw values in the tests below read directly as time: 500000 is half
// a second and 1500000 is 1.5 s.
constexpr Tick Second = TicksPerSecond;

// Rounds to the nearest tick, because a product such as 149 * 0.013 * Second need not be exact in
// binary and a plain cast would cut off the fraction.
Keyframe key(double seconds, double value, Interpolation interpolation = Interpolation::Linear)
{
    return Keyframe{static_cast<Tick>(std::llround(seconds * Second)), value, interpolation};
}

// The margins allow for small colour shifts when ffmpeg converts between RGB and YUV, so a pixel
// need not be exactly 255, 0, 0.
bool isReddish(QRgb colour)
{
    return qRed(colour) > 180 && qGreen(colour) < 80 && qBlue(colour) < 80;
}

} // namespace

// The tests share the two sources made by initTestCase but build their own projects, so they don't
// depend on each other's order. Expected frame counts are the clip's length on the timeline times
// 30 fps. The exit code is checked before the frames, as a failed run can leave partial output or
// none.
class TestRenderGraphFfmpeg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainClipLastsItsLength();
    void keyframedScaleKeepsLaterFiltersWorking();
    void rotatedCornersShowTheClipBelow();
    void manyKeyframesOnOneChannel();
    void stillImage();
    void freezeFrameRepeatsOneFrame();
    void speedRamp();
    void reversedStillShowsItsOwnFrame();
    void awkwardPathsAreEscaped();

private:
    // A project on a 160x90 canvas at 30 fps with one video clip of `path`.
    void setUpProject(Project &project, const QString &path, MediaKind kind, Clip **placed, Tick length = 2 * Second);

    // Deletes the folder with the test object, so the paths in m_video and m_red are good only
    // while it lives.
    QTemporaryDir m_dir;
    QString m_video; // 2 s testsrc2 with a sine, every frame a key frame
    QString m_red;   // a red still
};

// Qt Test runs this before the other slots and skips them if it fails. FFV1 is lossless, so the
// tests that compare whole frames see no codec noise from the source.
void TestRenderGraphFfmpeg::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_video = m_dir.filePath(QStringLiteral("clip.mkv"));
    m_red = m_dir.filePath(QStringLiteral("red.png"));
    Run made = runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=2", "-f", "lavfi", "-i",
                          "sine=frequency=440:duration=2", "-c:v", "ffv1", "-c:a", "pcm_s16le", m_video});
    QVERIFY2(made.exitCode == 0, qPrintable(made.log));
    made = runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x90", "-frames:v", "1", m_red});
    QVERIFY2(made.exitCode == 0, qPrintable(made.log));
}

// The pointer handed back in `placed` points into the track's clip list. Change the clip through
// it before building, and don't use it after adding clips or tracks, which can move the list's
// storage.
void TestRenderGraphFfmpeg::setUpProject(Project &project, const QString &path, MediaKind kind, Clip **placed,
                                         Tick length)
{
    setCanvas(project, CanvasWidth, CanvasHeight, 30);
    const MediaAsset media = asset(kind, path, CanvasWidth, CanvasHeight);
    project.assets << media;
    project.tracks[0].clips << clip(media, 0, 0, length);
    *placed = &project.tracks[0].clips.last();
}

// The 20 pixel shift must not alter the length: 2 s at 30 fps is still 60 frames.
void TestRenderGraphFfmpeg::plainClipLastsItsLength()
{
    Project project;
    Clip *c = nullptr;
    setUpProject(project, m_video, MediaKind::Video, &c);
    c->transform.x.value = 20;
    const RenderGraph graph = build(project);
    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 60);
}

// Scaling a 160x90 picture by 0.2 gives 32x18 at the start, while 1.5 across makes it 240 wide
// after a second. Frames therefore change size in mid-stream, and the filters after the scale step
// must cope with that.
void TestRenderGraphFfmpeg::keyframedScaleKeepsLaterFiltersWorking()
{
    Project project;
    Clip *c = nullptr;
    setUpProject(project, m_video, MediaKind::Video, &c);
    c->transform.scaleX.keyframes = {key(0, 0.2), key(1, 1.5, Interpolation::EaseInOut), key(2, 0.8)};
    c->transform.scaleY.keyframes = {key(0, 0.2), key(2, 1.8)};
    c->transform.rotation.keyframes = {key(0, 0), key(2, 90)};
    c->transform.opacity.value = 0.5;
    RenderGraph graph = build(project);

    // The effect stack goes between the scale step and the rotation. A
    // sharpen sized for the first frame corrupts memory when frames grow.
    const qsizetype effects = graph.filterGraph.indexOf(QStringLiteral(",format=rgba"));
    // The marker has to exist for the insertion to land between scale and rotation. The inserted
    // text brings its own leading comma and the marker keeps its comma, so the chain stays well
    // formed.
    QVERIFY(effects > 0);
    graph.filterGraph.insert(effects, QStringLiteral(",unsharp=5:5:1:5:5:0,gblur=sigma=2"));

    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 60);
}

// With the 160x90 picture turned by 45 degrees, pixel (1, 1) is 79 and 44 from the centre. Along
// the picture's long axis that is (79 + 44) / 1.414 = 87, beyond its half width of 80, so the
// corner is uncovered.
void TestRenderGraphFfmpeg::rotatedCornersShowTheClipBelow()
{
    Project project;
    Clip *below = nullptr;
    setUpProject(project, m_red, MediaKind::Image, &below);
    const MediaAsset video = asset(MediaKind::Video, m_video, CanvasWidth, CanvasHeight);
    project.assets << video;
    Clip turned = clip(video, 0, 0, 2 * Second);
    turned.transform.rotation.value = 45;
    project.track(project.addTrack(TrackKind::Video))->clips << turned;

    const RenderGraph graph = build(project);
    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 60);
    // The canvas corners lie outside the turned picture: the red clip shows there.
    for (qsizetype n = 0; n < run.frameCount(); ++n) {
        // Wraps a single frame's bytes in a Run of its own, so that pixel() reads from frame n.
        const Run one{0, run.frame(n), {}};
        QVERIFY2(isReddish(one.pixel(1, 1)) && isReddish(one.pixel(CanvasWidth - 2, CanvasHeight - 2)),
                 qPrintable(QStringLiteral("frame %1: %2").arg(n).arg(one.pixel(1, 1), 0, 16)));
        // Without this check, a render that lost the upper clip and showed plain red would pass.
        QVERIFY(!isReddish(one.pixel(CanvasWidth / 2, CanvasHeight / 2)));
    }
}

// Keys are 13 ms apart and a frame lasts 33 ms, so two or three fall within a frame. The last is
// at 149 * 0.013 = 1.937 s, still inside the 2 s clip. The x values run from -20 to 20 and the
// rotation flips between -5 and 5.
void TestRenderGraphFfmpeg::manyKeyframesOnOneChannel()
{
    Project project;
    Clip *c = nullptr;
    setUpProject(project, m_video, MediaKind::Video, &c);
    for (int i = 0; i < 150; ++i) {
        c->transform.x.keyframes << key(i * 0.013, (i % 9) * 5.0 - 20, Interpolation(i % 5));
        c->transform.rotation.keyframes << key(i * 0.013, i % 2 ? 5.0 : -5.0);
    }
    const RenderGraph graph = build(project);
    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(run.log));
    QCOMPARE(run.frameCount(), 60);
}

// The source holds one picture, which must be repeated for 1.5 * 30 = 45 frames. Checking frame 44
// as well as the first shows that it lasts to the end.
void TestRenderGraphFfmpeg::stillImage()
{
    Project project;
    Clip *c = nullptr;
    setUpProject(project, m_red, MediaKind::Image, &c, 1500000);
    const RenderGraph graph = build(project);
    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 45);
    QVERIFY(isReddish(run.pixel(80, 45)));
    QVERIFY(isReddish(Run{0, run.frame(44), {}}.pixel(80, 45)));
}

// The freeze duration replaces the clip's 2 s, giving 30 frames instead of 60. The test pattern
// moves, so equal first and last frames mean that playback really stopped.
void TestRenderGraphFfmpeg::freezeFrameRepeatsOneFrame()
{
    Project project;
    Clip *c = nullptr;
    setUpProject(project, m_video, MediaKind::Video, &c);
    c->freezeFrame = true;
    c->freezeFrameAt = 500000;
    c->freezeDuration = Second;
    const RenderGraph graph = build(project);
    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 30);
    QCOMPARE(run.frame(29), run.frame(0));
}

void TestRenderGraphFfmpeg::speedRamp()
{
    Project project;
    Clip *c = nullptr;
    setUpProject(project, m_video, MediaKind::Video, &c);
    c->speed = 1;
    c->speedEnd = 2;
    const RenderGraph graph = build(project);
    QCOMPARE(graph.duration, clipDuration(*c));
    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    // Speed rises linearly over the source position, so the length is the integral of 1 / (1 + s /
    // 2) for s from 0 to 2. At 30 fps that makes 41.6 frames. A ramp linear in time would last
    // 1.333 s, or 40 frames, and fail.
    QVERIFY(qAbs(run.frameCount() - 42) <= 1); // 2 ln 2 = 1.386 s
}

// At 30 fps the still is frame 15 of 60, which reversed is source frame 59 - 15 = 44, and 44 / 30
// = 1.466667 s. Mirroring the time alone would give 1.5 s, one frame too late.
void TestRenderGraphFfmpeg::reversedStillShowsItsOwnFrame()
{
    // Half a second into a reversed 2 s clip shows the source frame 1.466667 s in.
    Project reversedProject;
    Clip *reversed = nullptr;
    setUpProject(reversedProject, m_video, MediaKind::Video, &reversed);
    reversed->reverse = true;
    const Run fromReversed = render(build(reversedProject, Second / 2));
    QVERIFY2(fromReversed.exitCode == 0, qPrintable(fromReversed.log));

    Project forwardProject;
    Clip *forward = nullptr;
    setUpProject(forwardProject, m_video, MediaKind::Video, &forward);
    const Run fromForward = render(build(forwardProject, 1466667));
    const Run otherFrame = render(build(forwardProject, 0));
    // Rules out two empty outputs comparing as equal. The unequal frame at 0 then shows that the
    // comparison can tell source frames apart.
    QCOMPARE(fromReversed.frameCount(), 1);
    QVERIFY(fromReversed.frames == fromForward.frames);
    QVERIFY(fromReversed.frames != otherFrame.frames);
}

// The media path is passed as a process argument and needs no escaping, but the motion path sits
// inside a filter string and does. Its trailing space tests the trimming of option values. A colon
// or backslash in a file name needs a Unix-like file system.
void TestRenderGraphFfmpeg::awkwardPathsAreEscaped()
{
    const QString folder = m_dir.filePath(QStringLiteral("it's [odd]; a,b:c\\d"));
    QVERIFY(QDir().mkpath(folder));
    const QString media = folder + QStringLiteral("/ clip'1.mkv");
    QVERIFY(QFile::copy(m_video, media));
    const QString motion = folder + QStringLiteral("/motion, data.trf ");

    const QString detect = QStringLiteral("vidstabdetect=result=%1").arg(escapeFilterValue(motion));
    const Run analysed = runFfmpeg({"-i", media, "-vf", detect, "-f", "null", "-"});
    QVERIFY2(analysed.exitCode == 0, qPrintable(analysed.log));
    // A wrongly escaped path could still let ffmpeg succeed while writing under another name, so
    // the exact file is looked for.
    QVERIFY(QFile::exists(motion));

    Project project;
    Clip *c = nullptr;
    setUpProject(project, media, MediaKind::Video, &c);
    c->stabilize = true;
    c->stabilizeDataPath = motion;
    c->stabilizeSourceIn = c->sourceIn;
    c->stabilizeSourceOut = c->sourceOut;
    const RenderGraph graph = build(project);
    // A graph that dropped stabilisation would also give 60 frames, so the filter's presence is
    // checked separately.
    QVERIFY(graph.filterGraph.contains(QStringLiteral("vidstabtransform")));
    const Run run = render(graph);
    QVERIFY2(run.exitCode == 0, qPrintable(graphFailure(graph, run)));
    QCOMPARE(run.frameCount(), 60);
}

QTEST_GUILESS_MAIN(TestRenderGraphFfmpeg)
#include "tst_rendergraph_ffmpeg.moc"
