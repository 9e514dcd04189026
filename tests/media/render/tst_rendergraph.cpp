/*
 * Builds render graphs from small projects and compares their text, inputs, labels and errors with
 * the expected ones; no picture is rendered. Media paths need not exist, but watermark, LUT and
 * stabilisation files are looked up on disk, so tests that need them create them in a temporary
 * directory. An instant of -1 asks for the whole timeline, 0 or more for the single frame there.
 * The last tests take graphs filled in by hand: applyRange and applyOutputShape append statements
 * behind the current labels and move the labels on, so each step starts from the labels the one
 * before it left.
 */
#include "rendergraphfixture.h"

#include "media/export/exportsettings.h"
#include "media/export/playbackencoding.h"
#include "media/render/clipspans.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace renderfixture;

namespace {

// An RGBA picture into YUV by the HD matrix before it is laid over the canvas.
const QString YuvStep = QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuva420p");

// Ticks are microseconds: 4250000 ticks appear in the arguments as 4.250000.
constexpr Tick Second = TicksPerSecond;

// Finds the value behind the given occurrence of a flag, counted from 0, and returns a null string
// if there are not that many.
QString argAfter(const QStringList &args, const QString &flag, int occurrence = 0)
{
    int seen = 0;
    // Stops one short of the end, since a flag in last place has no value to return.
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        // The count goes up only on a match, as && skips its right side otherwise. For occurrence
        // 1 the first -i compares 0 with 1 and moves on, the second returns.
        if (args[i] == flag && seen++ == occurrence)
            return args[i + 1];
    }
    return QString();
}

// Creates a one-byte file, enough for checks that ask whether a path exists but no readable image
// or LUT. It disappears with the directory, so the QTemporaryDir must outlive every build that
// looks for it.
QString touch(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

// One 5 s video clip at 0 and a watermark image that exists.
void addWatermarkedClip(Project &project, const QTemporaryDir &dir)
{
    const MediaAsset a = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"));
    project.assets << a;
    // A new Project comes with a video track at index 0 and an audio track at index 1; the tests
    // here count on both. The clip is appended, so a project that already has clips keeps them.
    project.tracks[0].clips << clip(a, 0);
    project.watermarkPath = touch(dir, QStringLiteral("logo.png"));
}

} // namespace

// Has no members: each test makes its own project or graph, so tests do not depend on their order.
// Slots ending in _data supply the rows of the test with the same name.
class TestRenderGraph : public QObject
{
    Q_OBJECT

private slots:
    void emptyTimeline();
    void titleOnlyRendersCanvas();
    void nothingToRender_data();
    void nothingToRender();
    void trackSelection();
    void windowFindsItsClipsBySpans();
    void shortTimelineLastsOneSecond();
    void inputArguments_data();
    void inputArguments();
    void clipPastItsSourceEnd_data();
    void clipPastItsSourceEnd();
    void clipWithoutSourceRange_data();
    void clipWithoutSourceRange();
    void impossibleCanvasIsNamed_data();
    void impossibleCanvasIsNamed();
    void overlaysInTrackOrder();
    void audioOnlyHasNoPicture();
    void stabilisationChecks_data();
    void stabilisationChecks();
    void lutChecks();
    void watermark_data();
    void watermark();
    void watermarkLeftOut();
    void playbackMatrix_data();
    void playbackMatrix();
    void applyRange();
    void applyOutputShape_data();
    void applyOutputShape();
    void sourceOffset_data();
    void sourceOffset();
};

void TestRenderGraph::emptyTimeline()
{
    Project project;
    // Set to the opposite of what is expected, so a build that left the flag alone would fail the
    // check.
    bool ok = true;
    QString error;
    build(project, -1, false, false, &ok, &error);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("タイムラインに書き出せる素材がありません"));

    // A whole render of an empty timeline is an error, but a still of it is simply the black
    // canvas. It lasts one frame: 1000000 / 30 = 33333 ticks, cut down to a whole number.
    const RenderGraph still = build(project, 0, false, false, &ok);
    QVERIFY(ok);
    QCOMPARE(graphBeforeClose(still), QStringLiteral("color=c=black:s=1920x1080:r=30:d=0.033333[base]"));
    // Even an empty canvas is tagged.
    QCOMPARE(closingStatement(still),
             QStringLiteral("[base]setparams=colorspace=bt709:color_primaries=bt709:color_trc=bt709:range=tv[tagged]"));
    QCOMPARE(still.videoLabel, QStringLiteral("tagged"));
    QVERIFY(still.audioLabel.isEmpty());
    QCOMPARE(still.duration, Tick(33333));
    QVERIFY(still.inputArgs.isEmpty());

    // A null error pointer only suppresses the text.
    RenderGraph graph;
    QVERIFY(!buildRenderGraph(project, graph, nullptr, -1, false, false));
}

// A title counts as something to render although it reads no file. The canvas takes its length
// from the title's end, 2 s.
void TestRenderGraph::titleOnlyRendersCanvas()
{
    Project project;
    const QUuid titles = project.addTrack(TrackKind::Title);
    project.addTextClip(titles, 0, 2 * Second, QStringLiteral("Hello"));
    bool ok = false;
    const RenderGraph graph = build(project, -1, false, false, &ok);
    QVERIFY(ok);
    QVERIFY(graph.inputArgs.isEmpty());
    QVERIFY(graph.filterGraph.startsWith(QStringLiteral("color=c=black:s=1920x1080:r=30:d=2.000000[base]")));
}

// The numbers choose the branches in nothingToRender, so a new row needs a branch there.
void TestRenderGraph::nothingToRender_data()
{
    QTest::addColumn<int>("variant");
    QTest::newRow("every clip hidden") << 0;
    QTest::newRow("every asset missing") << 1;
    QTest::newRow("asset not in the project") << 2;
    QTest::newRow("only a muted track") << 3;
    QTest::newRow("title track switched off") << 4;
    QTest::newRow("clips on an effect track") << 5;
    QTest::newRow("source ends before the clip's range") << 6;
}

// Each variant takes away the one thing that could be rendered, by a different way, and all of
// them must end in the same error.
void TestRenderGraph::nothingToRender()
{
    QFETCH(int, variant);
    Project project;
    MediaAsset video = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"));
    Clip c = clip(video, 0);
    // Clip and asset are changed before they go into the project, which stores copies: a later
    // change to these locals would not reach it.
    if (variant == 0)
        c.hidden = true;
    if (variant == 1)
        video.missing = true;
    // The file is 1 s long and the clip starts reading at 2 s, so nothing is left once the range
    // is cut to the file's end.
    if (variant == 6) {
        video.duration = Second;
        c.sourceIn = 2 * Second;
    }
    // In variant 2 the clip goes in without its asset, so its asset id leads nowhere.
    if (variant != 2)
        project.assets << video;
    // Muting takes the whole video track out, picture included. Switching off visible is
    // different: it keeps the input for its sound, as trackSelection shows.
    if (variant == 3)
        project.tracks[0].muted = true;
    // The ordinary clip is hidden as well, so that the title on the switched-off track is the only
    // thing that could still count.
    if (variant == 4) {
        const QUuid titles = project.addTrack(TrackKind::Title);
        project.addTextClip(titles, 0, Second, QStringLiteral("x"));
        project.track(titles)->visible = false;
        c.hidden = true;
    }
    // The clip sits on the effect track alone and the video track stays empty.
    if (variant == 5) {
        project.addTrack(TrackKind::Effect);
        project.tracks.last().clips << c;
    } else {
        project.tracks[0].clips << c;
    }
    bool ok = true;
    QString error;
    build(project, -1, false, false, &ok, &error);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("タイムラインに書き出せる素材がありません"));
}

// Walks one project through solo, lock, visibility and a still, changing it step by step. Each
// block resets the flag it no longer wants, so the order of the blocks matters.
void TestRenderGraph::trackSelection()
{
    Project project;
    const MediaAsset video = asset(MediaKind::Video, QStringLiteral("/media/v.mp4"));
    const MediaAsset sound = asset(MediaKind::Audio, QStringLiteral("/media/s.wav"));
    project.assets << video << sound;
    project.tracks[0].clips << clip(video, 0);
    project.tracks[1].clips << clip(sound, 0);

    // Solo on the audio track drops the video track.
    project.tracks[1].solo = true;
    // The video's input goes along with its picture, and only the black canvas remains. Its 5 s
    // come from the clip on the soloed track.
    RenderGraph graph = build(project);
    QCOMPARE(argAfter(graph.inputArgs, QStringLiteral("-i")), sound.path);
    QCOMPARE(graph.inputArgs.count(QStringLiteral("-i")), 1);
    QCOMPARE(graph.filterGraph, QStringLiteral("color=c=black:s=1920x1080:r=30:d=5.000000[base];[base]"
                                               "setparams=colorspace=bt709:color_primaries=bt709:color_trc=bt709:range=tv[tagged]"));

    // A locked track renders like any other.
    project.tracks[1].solo = false;
    project.tracks[0].locked = true;
    graph = build(project);
    QCOMPARE(graph.inputArgs.count(QStringLiteral("-i")), 2);
    // Label vo0 is the picture after the first overlay; plain base, as further down, means that
    // nothing was laid over the canvas.
    QCOMPARE(pictureBeforeClose(graph), QStringLiteral("vo0"));

    // A video track switched off keeps its input (its sound) but draws no picture.
    project.tracks[0].visible = false;
    graph = build(project);
    QCOMPARE(graph.inputArgs.count(QStringLiteral("-i")), 2);
    QCOMPARE(pictureBeforeClose(graph), QStringLiteral("base"));
    QVERIFY(!graph.filterGraph.contains(QStringLiteral("overlay")));

    // A single frame takes neither audio-track clips nor clips off the instant.
    project.tracks[0].visible = true;
    project.tracks[0].clips << clip(video, 10 * Second);
    // At 2 s only the first clip is showing: the second starts at 10 s and the sound sits on the
    // audio track. The seek is 2000000 - 33333 / 2 = 1983334 ticks, the half frame being cut to
    // 16666.
    graph = build(project, 2 * Second);
    QCOMPARE(graph.inputArgs.count(QStringLiteral("-i")), 1);
    // Half a source frame early: the frame nearest the instant, as the whole timeline shows it.
    QCOMPARE(argAfter(graph.inputArgs, QStringLiteral("-ss")), QStringLiteral("1.983334"));
}

// Builds every stretch twice, by a pass over all clips and through the spans, and requires equal
// graphs.
void TestRenderGraph::windowFindsItsClipsBySpans()
{
    // Clips out of order, overlapping, one long clip under many short ones,
    // a hidden one, a masked one and a watermark: every stretch finds through
    // the spans exactly the clips, in list order, that a pass over all of
    // them finds, and the count of its inputs is the built graph's.
    Project project;
    const MediaAsset video = asset(MediaKind::Video, QStringLiteral("/media/v.mp4"), 1280, 720, true);
    project.assets << video;
    // A reference into the project's track list. Adding a track could move the tracks in memory
    // and leave it dangling, so none is added while it is in use.
    QList<Clip> &clips = project.tracks[0].clips;
    // Starts run 9, 0, 3, 2 and 14 s, so list order is not time order. The 20 s clip reaches past
    // the last stretch, which ends at 15.5 + 3 = 18.5 s, so no stretch is empty and every build
    // below has to succeed.
    clips << clip(video, 9 * Second, 0, Second) << clip(video, 0, 0, 20 * Second) << clip(video, 3 * Second, 0, Second)
          << clip(video, 2 * Second, 0, 3 * Second) << clip(video, 14 * Second, 0, Second / 2);
    // Picked by list index: the clip at 2 s is hidden, the one at 3 s masked, the one at 14 s
    // wiped in. Reordering the list above would move these onto other clips.
    clips[3].hidden = true;
    clips[2].maskType = QStringLiteral("rectangle");
    clips[4].transitionIn = QStringLiteral("wipe-left");
    project.tracks[1].clips << clip(video, 5 * Second, 0, 2 * Second) << clip(video, Second, 0, Second);
    QTemporaryDir dir;
    addWatermarkedClip(project, dir);
    // Made after the last change to the clips and outside the loops, since the windows hold only a
    // pointer to it.
    const ClipSpans spans(project);
    // A default window stands for the whole timeline.
    QCOMPARE(renderInputCount(project, false, TimelineWindow{}), int(build(project).inputArgs.count(QStringLiteral("-i"))));
    // 32 starts half a second apart with three lengths each, 96 stretches in all. Many of them
    // begin or end exactly on a clip's edge, and the length of one tick tests which side of the
    // edge counts.
    for (Tick from = 0; from < 16 * Second; from += Second / 2) {
        for (const Tick length : {Tick(1), Second / 2, 3 * Second}) {
            TimelineWindow window{from, from + length};
            RenderGraph plain;
            QVERIFY(buildRenderGraph(project, plain, nullptr, -1, false, false, window, from));
            // Set only after the first build, so that the first one had no spans to use.
            window.spans = &spans;
            RenderGraph indexed;
            QVERIFY(buildRenderGraph(project, indexed, nullptr, -1, false, false, window, from));
            QCOMPARE(indexed, plain);
            // Counted through the spans but compared with the graph built without them, so an
            // error in the spans cannot hide on both sides.
            QCOMPARE(renderInputCount(project, false, window), int(plain.inputArgs.count(QStringLiteral("-i"))));
            // Repeated for sound alone, where pictures, masks and the watermark may change how
            // many inputs are needed.
            RenderGraph sound;
            QVERIFY(buildRenderGraph(project, sound, nullptr, -1, true, false, window, from));
            QCOMPARE(renderInputCount(project, true, window), int(sound.inputArgs.count(QStringLiteral("-i"))));
        }
    }
}

// A clip of 0.4 s: the duration and the canvas are both raised to 1 s.
void TestRenderGraph::shortTimelineLastsOneSecond()
{
    Project project;
    const MediaAsset video = asset(MediaKind::Video, QStringLiteral("/media/v.mp4"));
    project.assets << video;
    project.tracks[0].clips << clip(video, 0, 0, 400000);
    const RenderGraph graph = build(project);
    QCOMPARE(graph.duration, Second);
    QVERIFY(graph.filterGraph.startsWith(QStringLiteral("color=c=black:s=1920x1080:r=30:d=1.000000[base]")));
}

// Each row gives a clip, the kind of its media, an instant counted from the clip's start (-1 for
// the whole range) and the exact input arguments.
void TestRenderGraph::inputArguments_data()
{
    QTest::addColumn<Clip>("shape");
    QTest::addColumn<int>("kind");
    QTest::addColumn<Tick>("atTick");
    QTest::addColumn<QStringList>("expected");

    const MediaAsset any = asset(MediaKind::Video, QStringLiteral("/media/in.mp4"));
    const QString path = QStringLiteral("/media/in.mp4");

    // Starts at 3 s on the timeline and reads source 2 s to 7 s. Only the source range reaches the
    // arguments: seek to 2, read 5.
    Clip plain = clip(any, 3 * Second, 2 * Second, 7 * Second);
    QTest::newRow("whole range") << plain << int(MediaKind::Video) << Tick(-1)
                                 << QStringList{"-ss", "2.000000", "-t", "5.000000", "-i", path};
    QTest::newRow("image loops") << plain << int(MediaKind::Image) << Tick(-1)
                                 << QStringList{"-loop", "1", "-ss", "2.000000", "-t", "5.000000", "-i", path};

    // The seek comes from freezeFrameAt instead of sourceIn, and the length is one frame instead
    // of the range.
    Clip freeze = plain;
    freeze.freezeFrame = true;
    freeze.freezeFrameAt = 4250000;
    QTest::newRow("freeze frame asks for one frame")
        << freeze << int(MediaKind::Video) << Tick(-1) << QStringList{"-ss", "4.250000", "-t", "0.033333", "-i", path};

    // At speed 2, 2.5 s into the clip lies at source 10 + 5 = 15 s, and half a frame less gives
    // 14.983334. One tick before the clip's end the same sum gives 19.983332, which is held back
    // to 20 - 0.033333 - 0.001 = 19.965667.
    Clip fast = clip(any, 0, 10 * Second, 20 * Second);
    fast.speed = 2;
    // A still reads from half a source frame before its instant: the frame nearest it.
    QTest::newRow("still seeks by speed") << fast << int(MediaKind::Video) << Tick(2500000)
                                          << QStringList{"-ss", "14.983334", "-t", "0.033333", "-i", path};
    // A frame and a millisecond: the seek's rounding never lands past the last picture.
    QTest::newRow("still stops a frame before the end")
        << fast << int(MediaKind::Video) << Tick(4999999)
        << QStringList{"-ss", "19.965667", "-t", "0.033333", "-i", path};

    // A reversed clip shows its end first: 1 s into it lies 1 s before sourceOut.
    Clip reversed = clip(any, 0, 10 * Second, 20 * Second);
    reversed.reverse = true;
    // Read forwards like any other clip: the input arguments carry no trace of the reversal.
    QTest::newRow("reversed whole range") << reversed << int(MediaKind::Video) << Tick(-1)
                                          << QStringList{"-ss", "10.000000", "-t", "10.000000", "-i", path};
    // Going back 1 s from sourceOut gives 19 s, and the seek lies a whole source frame before
    // that, not half: 19 - 0.033333 = 18.966667.
    QTest::newRow("reversed still reads its own frame")
        << reversed << int(MediaKind::Video) << Tick(Second)
        << QStringList{"-ss", "18.966667", "-t", "0.033333", "-i", path};
    // 20 - 0.033333 = 19.966667 is past the limit of a frame and a millisecond before the end, so
    // the limit, 19.965667, applies.
    QTest::newRow("reversed still at its start")
        << reversed << int(MediaKind::Video) << Tick(0) << QStringList{"-ss", "19.965667", "-t", "0.033333", "-i", path};

    // Speed rises with the source position, from 1 to 2 over 10 source seconds, which is 0.1 for
    // each of them. The position after t timeline seconds is therefore exponential, not a square.
    Clip ramp = clip(any, 0, 0, 10 * Second);
    ramp.speed = 1;
    ramp.speedEnd = 2;
    // e^(0.1 x 3) - 1) / 0.1 = 3.498588 source seconds after 3 timeline seconds,
    // read from half a frame before.
    QTest::newRow("ramped still") << ramp << int(MediaKind::Video) << Tick(3 * Second)
                                  << QStringList{"-ss", "3.481922", "-t", "0.033333", "-i", path};
}

void TestRenderGraph::inputArguments()
{
    QFETCH(Clip, shape);
    QFETCH(int, kind);
    QFETCH(Tick, atTick);
    QFETCH(QStringList, expected);

    Project project;
    MediaAsset media = asset(MediaKind(kind), QStringLiteral("/media/in.mp4"));
    // The row's clip was made from another asset object, so this asset takes over the id the clip
    // refers to. Without it the clip would have no source and the build would fail.
    media.id = shape.assetId;
    project.assets << media;
    project.tracks[0].clips << shape;
    bool ok = false;
    // The row counts from the clip's start while the build counts from the timeline's; -1 must go
    // through unshifted.
    const RenderGraph graph = build(project, atTick >= 0 ? shape.timelineStart + atTick : -1, false, false, &ok);
    QVERIFY(ok);
    QCOMPARE(graph.inputArgs, expected);
}

// A source replaced by a shorter file: the clip is read to the file's end
// only, and its still past that end is the canvas.
void TestRenderGraph::clipPastItsSourceEnd_data()
{
    // The file ends at 4 s and the clip asks for source 2 s to 7 s, so the read is cut to 2 s. A
    // still 1 s in reads 3 s less half a frame, 2.983334; one 3 s in would need source 5 s and
    // gets no input.
    QTest::addColumn<int>("kind");
    QTest::addColumn<Tick>("atTick");
    QTest::addColumn<QStringList>("expected");
    const QString path = QStringLiteral("/media/short.mp4");
    QTest::newRow("whole range") << int(MediaKind::Video) << Tick(-1)
                                 << QStringList{"-ss", "2.000000", "-t", "2.000000", "-i", path};
    QTest::newRow("sound") << int(MediaKind::Audio) << Tick(-1)
                           << QStringList{"-ss", "2.000000", "-t", "2.000000", "-i", path};
    QTest::newRow("still before the end") << int(MediaKind::Video) << Tick(Second)
                                          << QStringList{"-ss", "2.983334", "-t", "0.033333", "-i", path};
    QTest::newRow("still past the end") << int(MediaKind::Video) << Tick(3 * Second) << QStringList{};
    // An image's length is no length of its file.
    QTest::newRow("image keeps its range") << int(MediaKind::Image) << Tick(-1)
                                           << QStringList{"-loop", "1", "-ss", "2.000000", "-t", "5.000000", "-i", path};
}

void TestRenderGraph::clipPastItsSourceEnd()
{
    QFETCH(int, kind);
    QFETCH(Tick, atTick);
    QFETCH(QStringList, expected);
    Project project;
    MediaAsset media = asset(MediaKind(kind), QStringLiteral("/media/short.mp4"), 1280, 720, true);
    // Shorter than the clip's sourceOut of 7 s, as when the file was swapped after editing.
    media.duration = 4 * Second;
    project.assets << media;
    const Clip c = clip(media, 0, 2 * Second, 7 * Second);
    // The sound row goes on the audio track, the others on the video track. The check at the end
    // has to pick the track in the same way.
    project.tracks[kind == int(MediaKind::Audio) ? 1 : 0].clips << c;
    bool ok = false;
    const RenderGraph graph = build(project, atTick, false, false, &ok);
    // True even where no input is left: a still past the file's end is an empty canvas, not an
    // error.
    QVERIFY(ok);
    QCOMPARE(graph.inputArgs, expected);
    // The timeline keeps its length, and the project its clip.
    if (atTick < 0)
        QCOMPARE(graph.duration, 5 * Second);
    QCOMPARE(project.tracks.at(kind == int(MediaKind::Audio) ? 1 : 0).clips.first().sourceOut, 7 * Second);
}

// A clip needs an out at least one tick after its in, unless it is a freeze frame. The last column
// says whether the render leaves it out.
void TestRenderGraph::clipWithoutSourceRange_data()
{
    QTest::addColumn<Tick>("in");
    QTest::addColumn<Tick>("out");
    QTest::addColumn<bool>("freeze");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("leftOut");
    const QString named = QStringLiteral("Take 3");
    QTest::newRow("out before in") << 3 * Second << Second << false << named << true;
    QTest::newRow("out at in") << 2 * Second << 2 * Second << false << named << true;
    QTest::newRow("unnamed, named by its source") << 3 * Second << Second << false << QString() << true;
    QTest::newRow("one microsecond") << Second << Second + 1 << false << named << false;
    // A freeze frame reads its one frame wherever its range lies.
    QTest::newRow("freeze frame") << 3 * Second << Second << true << named << false;
}

void TestRenderGraph::clipWithoutSourceRange()
{
    // Masked, as a hand-edited file held it: its mask source would wait for
    // ever for a frame its input never gives.
    QFETCH(Tick, in);
    QFETCH(Tick, out);
    QFETCH(bool, freeze);
    QFETCH(QString, name);
    QFETCH(bool, leftOut);
    Project project;
    const MediaAsset a = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"), 1280, 720, true);
    project.assets << a;
    // An ordinary clip beside the odd one, so that the first build succeeds whatever happens to
    // the odd one.
    project.tracks[0].clips << clip(a, 0);
    Clip odd = clip(a, 0, in, out);
    odd.name = name;
    odd.maskType = QStringLiteral("rectangle");
    odd.freezeFrame = freeze;
    project.tracks[0].clips << odd;

    bool ok = false;
    const RenderGraph graph = build(project, -1, false, false, &ok);
    QVERIFY(ok);
    // The ordinary clip brings one input and a kept masked clip two more, so 3, or 1 when it is
    // left out. Of the two clips only the odd one is masked, so alphamerge shows up exactly when
    // it was kept.
    QCOMPARE(graph.inputArgs.count(QStringLiteral("-i")), leftOut ? 1 : 3);
    QCOMPARE(graph.filterGraph.contains(QStringLiteral("alphamerge")), !leftOut);
    // The notice falls back to the name of the source file when the clip has none.
    const QString shown = name.isEmpty() ? QStringLiteral("a.mp4") : name;
    QCOMPARE(emptySourceRangeNotice(project),
             leftOut ? QStringLiteral("終了位置が開始位置より後ろにないため、次のクリップをレンダリングから外しました: %1").arg(shown)
                     : QString());

    // Alone on the timeline it leaves nothing to render, and says why.
    project.tracks[0].clips.removeFirst();
    QString error;
    build(project, -1, false, false, &ok, &error);
    QCOMPARE(ok, !leftOut);
    if (leftOut)
        QCOMPARE(error, QStringLiteral("タイムラインに書き出せる素材がありません\n") + emptySourceRangeNotice(project));
    // The project keeps the clip as it was.
    QCOMPARE(project.tracks[0].clips.first().sourceOut, out);
}

// One value is wrong in each row and the message must name that one, with the value as entered.
// All messages share the same ending.
void TestRenderGraph::impossibleCanvasIsNamed_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("expected");
    const QString fix = QStringLiteral("では映像を作れません。プロジェクト設定で直してください");
    QTest::newRow("width 0") << 0 << 1080 << 30.0 << QStringLiteral("プロジェクトの幅（0）") + fix;
    QTest::newRow("height -1") << 1920 << -1 << 30.0 << QStringLiteral("プロジェクトの高さ（-1）") + fix;
    QTest::newRow("frame rate 0") << 1920 << 1080 << 0.0 << QStringLiteral("プロジェクトのフレームレート（0 fps）") + fix;
    QTest::newRow("frame rate -25") << 1920 << 1080 << -25.0 << QStringLiteral("プロジェクトのフレームレート（-25 fps）") + fix;
}

void TestRenderGraph::impossibleCanvasIsNamed()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, rate);
    QFETCH(QString, expected);
    Project project;
    setCanvas(project, width, height, rate);
    const MediaAsset a = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"), 1280, 720, true);
    project.assets << a;
    project.tracks[0].clips << clip(a, 0);
    // Tried for the whole timeline and for a still, since both need a canvas and must refuse in
    // the same words.
    for (const Tick at : {Tick(-1), Tick(0)}) {
        bool ok = true;
        QString error;
        build(project, at, false, false, &ok, &error);
        QVERIFY(!ok);
        QCOMPARE(error, expected);
    }
    // -1 tells an impossible canvas apart from a timeline that needs no inputs.
    QCOMPARE(renderInputCount(project, false, TimelineWindow{}), -1);
    // Sound alone needs no canvas, and exports as before.
    bool ok = false;
    build(project, -1, true, false, &ok);
    QVERIFY(ok);
}

// Later tracks lie on top: each overlay takes the previous overlay's output as its background.
void TestRenderGraph::overlaysInTrackOrder()
{
    Project project;
    setCanvas(project, 640, 360);
    const MediaAsset a = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"));
    const MediaAsset b = asset(MediaKind::Image, QStringLiteral("/media/b.png"));
    project.assets << a << b;
    project.tracks[0].clips << clip(a, 0);
    project.track(project.addTrack(TrackKind::Video))->clips << clip(b, Second);

    const RenderGraph graph = build(project);
    // Five statements: the canvas, then for each clip its own chain and its overlay. Splitting at
    // semicolons works because none of these chains contains one of its own.
    const QStringList statements = graphBeforeClose(graph).split(QLatin1Char(';'));
    QCOMPARE(statements.size(), 5);
    QVERIFY(statements[1].startsWith(QStringLiteral("[0:v]")));
    QVERIFY(statements[2].startsWith(QStringLiteral("[base][v0]overlay=")));
    QVERIFY(statements[2].endsWith(QStringLiteral("[vo0]")));
    QVERIFY(statements[3].startsWith(QStringLiteral("[1:v]")));
    QVERIFY(statements[4].startsWith(QStringLiteral("[vo0][v1]overlay=")));
    // The image starts at 1 s and lasts 5 s, so its overlay is switched on from 1 to 6 s only.
    QVERIFY(statements[4].endsWith(QStringLiteral(":enable='between(t,1.000000,6.000000)'[vo1]")));
    QCOMPARE(pictureBeforeClose(graph), QStringLiteral("vo1"));
    // Inputs are numbered in the order they are added, so [1:v] above has to be the image.
    QCOMPARE(argAfter(graph.inputArgs, QStringLiteral("-i"), 1), b.path);
}

// The video clip is still opened as an input, for its sound, but there is no canvas and no picture
// label.
void TestRenderGraph::audioOnlyHasNoPicture()
{
    Project project;
    const MediaAsset a = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"));
    project.assets << a;
    project.tracks[0].clips << clip(a, 0);
    bool ok = false;
    const RenderGraph graph = build(project, -1, true, false, &ok);
    QVERIFY(ok);
    QVERIFY(graph.videoLabel.isEmpty());
    QVERIFY(!graph.filterGraph.contains(QStringLiteral("color=")));
    QCOMPARE(graph.inputArgs.count(QStringLiteral("-i")), 1);
}

// A path that leads to no file is reported ahead of a changed range, as the row with both shows.
// An empty path asks for a new analysis, and a freeze frame needs none.
void TestRenderGraph::stabilisationChecks_data()
{
    QTest::addColumn<QString>("dataPath"); // "exists" = a real file
    QTest::addColumn<bool>("analysedForRange");
    QTest::addColumn<bool>("freeze");
    QTest::addColumn<QString>("expected"); // empty = passes

    const QString notFound = QStringLiteral(
        "「Shaky」の手ぶれ補正のデータが見つかりません（キャッシュを削除した、または別のPCで開いた場合など）。手ぶれ補正をもう一度解析してください");
    const QString again = QStringLiteral("「Shaky」の手ぶれ補正を解析し直してください（解析後にクリップの範囲が変わっています）");
    QTest::newRow("analysed, file there") << "exists" << true << false << QString();
    QTest::newRow("never analysed") << "" << false << false << again;
    QTest::newRow("trimmed after analysis") << "exists" << false << false << again;
    QTest::newRow("cache emptied") << "/nowhere/x.trf" << true << false << notFound;
    QTest::newRow("stale range and file gone") << "/nowhere/x.trf" << false << false << notFound;
    QTest::newRow("freeze frame passes") << "" << false << true << QString();
}

void TestRenderGraph::stabilisationChecks()
{
    QFETCH(QString, dataPath);
    QFETCH(bool, analysedForRange);
    QFETCH(bool, freeze);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    Project project;
    const MediaAsset a = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"));
    project.assets << a;
    Clip c = clip(a, 0, Second, 4 * Second);
    c.name = QStringLiteral("Shaky");
    c.stabilize = true;
    c.freezeFrame = freeze;
    // The rows cannot know the temporary directory, so the word "exists" is swapped here for a
    // real file's path. Other values are used as they stand.
    c.stabilizeDataPath = dataPath == QLatin1String("exists") ? touch(dir, QStringLiteral("s.trf")) : dataPath;
    c.stabilizeSourceIn = Second;
    // The clip uses source 1 s to 4 s. Data made for 1 s to 6 s no longer fits it, even though it
    // covers the clip's whole range.
    c.stabilizeSourceOut = analysedForRange ? 4 * Second : 6 * Second;
    project.tracks[0].clips << c;

    bool ok = false;
    QString error;
    build(project, -1, false, false, &ok, &error);
    QCOMPARE(ok, expected.isEmpty());
    QCOMPARE(error, expected);
}

// Goes from a passing clip to two failing ones by changing only its last effect.
void TestRenderGraph::lutChecks()
{
    QTemporaryDir dir;
    Project project;
    const MediaAsset a = asset(MediaKind::Audio, QStringLiteral("/media/a.wav"));
    project.assets << a;
    Clip c = clip(a, 0);
    Effect disabled;
    disabled.type = QStringLiteral("color.lut");
    // Switched off and without a path: the build must pass over it rather than report a missing
    // file.
    disabled.enabled = false;
    Effect present;
    present.type = QStringLiteral("color.lut");
    // The file holds a single byte and is no usable LUT, yet the build passes: what is tested here
    // is that the file exists.
    present.resourcePath = touch(dir, QStringLiteral("look.cube"));
    c.effects << disabled << present;
    project.tracks[1].clips << c;

    bool ok = false;
    QString error;
    build(project, -1, false, false, &ok, &error);
    QVERIFY2(ok, qPrintable(error));

    // Checked on audio-track clips too; an empty path leaves nothing after the colon.
    Effect empty;
    empty.type = QStringLiteral("color.lut");
    // Changed through the project, because c was copied into the track and no longer affects it.
    project.tracks[1].clips[0].effects << empty;
    build(project, -1, false, false, &ok, &error);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("LUTファイルが見つかりません: "));

    project.tracks[1].clips[0].effects.last().resourcePath = QStringLiteral("/gone/x.cube");
    build(project, -1, false, false, &ok, &error);
    QCOMPARE(error, QStringLiteral("LUTファイルが見つかりません: /gone/x.cube"));
}

void TestRenderGraph::watermark_data()
{
    QTest::addColumn<QString>("corner");
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QString>("scaling");

    QTest::newRow("top-right") << "top-right" << 0.03 << 0.15 << 0.65 << "x='main_w-overlay_w-58':y='58'"
                               << QStringLiteral("scale=w=288:h=-2,format=rgba,colorchannelmixer=aa=0.6500,") + YuvStep;
    QTest::newRow("bottom-left") << "bottom-left" << 0.03 << 0.15 << 0.65 << "x='58':y='main_h-overlay_h-58'"
                                 << QStringLiteral("scale=w=288:h=-2,format=rgba,colorchannelmixer=aa=0.6500,") + YuvStep;
    QTest::newRow("unknown corner goes bottom-right")
        << "middle" << 0.03 << 0.15 << 0.65 << "x='main_w-overlay_w-58':y='main_h-overlay_h-58'"
        << QStringLiteral("scale=w=288:h=-2,format=rgba,colorchannelmixer=aa=0.6500,") + YuvStep;
    QTest::newRow("corner names are case-sensitive")
        << "Top-Left" << 0.03 << 0.15 << 0.65 << "x='main_w-overlay_w-58':y='main_h-overlay_h-58'"
        << QStringLiteral("scale=w=288:h=-2,format=rgba,colorchannelmixer=aa=0.6500,") + YuvStep;
    // 0.45 x 1920 = 864. The vertical margin is 864 as well, so it too is measured by the width,
    // not by the height of 1080.
    QTest::newRow("margin limited to 0.45") << "top-left" << 0.6 << 0.15 << 0.65 << "x='864':y='864'"
                                            << QStringLiteral("scale=w=288:h=-2,format=rgba,colorchannelmixer=aa=0.6500,") + YuvStep;
    // Scale is raised to 0.01, which gives 19.2 and so 19 pixels, and an opacity of 2 is lowered
    // to 1. A margin of 0 is allowed as it is.
    QTest::newRow("scale 0 is 1 %") << "top-left" << 0.0 << 0.0 << 2.0 << "x='0':y='0'"
                                    << QStringLiteral("scale=w=19:h=-2,format=rgba,colorchannelmixer=aa=1.0000,") + YuvStep;
}

void TestRenderGraph::watermark()
{
    QFETCH(QString, corner);
    QFETCH(double, margin);
    QFETCH(double, scale);
    QFETCH(double, opacity);
    QFETCH(QString, placement);
    QFETCH(QString, scaling);

    QTemporaryDir dir;
    Project project;
    addWatermarkedClip(project, dir);
    project.watermarkCorner = corner;
    project.watermarkMargin = margin;
    project.watermarkScale = scale;
    project.watermarkOpacity = opacity;

    const RenderGraph graph = build(project);
    // The first six arguments belong to the video clip: -ss, -t and -i with their values. The
    // image loops without a -t, so it never ends by itself.
    QCOMPARE(graph.inputArgs.mid(6), (QStringList{"-loop", "1", "-i", project.watermarkPath}));
    // The mark goes over the last clip's picture, so it lies on top of everything. shortest=1 ends
    // the overlay with the picture; with an endless image the render would otherwise not stop.
    QVERIFY2(graphBeforeClose(graph).endsWith(QStringLiteral(";[1:v]%1[mark];[vo0][mark]overlay=%2:shortest=1[marked]")
                                            .arg(scaling, placement)),
             qPrintable(graph.filterGraph));
    QCOMPARE(pictureBeforeClose(graph), QStringLiteral("marked"));
}

// Stills and sound alone carry no mark even though the file exists.
void TestRenderGraph::watermarkLeftOut()
{
    QTemporaryDir dir;
    Project project;
    addWatermarkedClip(project, dir);

    QVERIFY(!build(project, Second).filterGraph.contains(QStringLiteral("[mark]")));
    QVERIFY(!build(project, -1, true).filterGraph.contains(QStringLiteral("[mark]")));
    // A missing watermark file drops only the mark and its input, and the clip still renders. A
    // missing LUT, by contrast, stops the build, as lutChecks shows.
    project.watermarkPath = dir.filePath(QStringLiteral("gone.png"));
    const RenderGraph graph = build(project);
    QVERIFY(!graph.filterGraph.contains(QStringLiteral("[mark]")));
    QCOMPARE(graph.inputArgs.count(QStringLiteral("-i")), 1);
}

// The 720 line canvas is BT.709, so the rows differ only in whether an enabled effect works on
// YUV. RGB effects and switched-off ones leave the playback matrix as it is.
void TestRenderGraph::playbackMatrix_data()
{
    QTest::addColumn<int>("canvasHeight");
    QTest::addColumn<QString>("effect"); // empty: none
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("matrix");
    QTest::newRow("no effect") << 720 << QString() << true << "bt601";
    QTest::newRow("an effect in RGB") << 720 << "color.rgbcurve" << true << "bt601";
    QTest::newRow("brightness") << 720 << "color.basic" << true << "bt709";
    QTest::newRow("black and white") << 720 << "style.grayscale" << true << "bt709";
    QTest::newRow("brightness switched off") << 720 << "color.basic" << false << "bt601";
    // The canvas is BT.601 itself here, so its own matrix and the one the file stores are the
    // same, and no conversion is due.
    QTest::newRow("brightness on a BT.601 canvas") << 360 << "color.basic" << true << "bt601";
}

// Playback composes in the BT.601 its file stores, but in the canvas's own
// matrix where an effect works on YUV pictures; that picture is converted
// once at the end, in YUV: the scaler's exact way through RGB costs ten
// times as much.
void TestRenderGraph::playbackMatrix()
{
    QFETCH(int, canvasHeight);
    QFETCH(QString, effect);
    QFETCH(bool, enabled);
    QFETCH(QString, matrix);
    Project project;
    // Width for a 16:9 canvas: 1280 for a height of 720, 640 for 360.
    setCanvas(project, canvasHeight * 16 / 9, canvasHeight);
    const MediaAsset a = asset(MediaKind::Video, QStringLiteral("/media/a.mp4"));
    project.assets << a;
    Clip picture = clip(a, 0);
    // Made smaller, so that the picture is composed rather than cut as it is.
    picture.transform.scaleX.value = 0.5;
    picture.transform.scaleY.value = 0.5;
    if (!effect.isEmpty()) {
        picture.effects << effectOf(effect);
        picture.effects.last().enabled = enabled;
    }
    project.tracks[0].clips << picture;

    // The same height goes into the build and into previewFilterGraph, so both steps agree on the
    // size of the picture.
    const int height = previewHeight(canvasHeight);
    RenderGraph graph;
    QString error;
    QVERIFY2(buildRenderGraph(project, graph, &error, -1, false, true, {}, 0, height), qPrintable(error));
    QCOMPARE(graph.colorMatrix, matrix);
    // The last statement is the one that prepares the picture for the file. A scale there would
    // mean the costly way through RGB.
    const QString stored = previewFilterGraph(graph, height).section(QLatin1Char(';'), -1);
    QVERIFY2(!stored.contains(QLatin1String("scale=")), qPrintable(stored));
    // The conversion must be there exactly when the picture was composed in BT.709. On a BT.601
    // picture it would shift the colours for nothing.
    QCOMPARE(stored.contains(QLatin1String("colorspace=all=bt601-6-525:iall=bt709")), matrix == QLatin1String("bt709"));
    // Whatever the matrix was on the way, the finished picture carries the same tags.
    QVERIFY(stored.endsWith(QLatin1String("color_trc=smpte170m:range=tv[pv]")));
}

void TestRenderGraph::applyRange()
{
    RenderGraph graph;
    // applyRange does not look into this text. It appends behind it and works from the labels and
    // the duration.
    graph.filterGraph = QStringLiteral("x");
    graph.videoLabel = QStringLiteral("vo4");
    graph.audioLabel = QStringLiteral("aout");
    graph.duration = 10 * Second;

    ExportSettings settings;
    const RenderGraph before = graph;
    // False means that nothing was cut. An unset range and one that ends where it starts both
    // leave the graph exactly as it was.
    QVERIFY(!graph.applyRange(settings)); // -1, -1: the whole timeline
    settings.rangeStart = 3 * Second;
    settings.rangeEnd = 3 * Second;
    QVERIFY(!graph.applyRange(settings));
    QCOMPARE(graph, before);

    // Cuts 2 s to 5 s out of picture and sound alike and leaves 3 s. Both get new timestamps:
    // without that the cut would keep its old times and begin at 2 s instead of 0. The labels move
    // on to the cut streams, which later steps have to use.
    settings.rangeStart = 2 * Second;
    settings.rangeEnd = 5 * Second;
    QVERIFY(graph.applyRange(settings));
    QCOMPARE(graph.filterGraph, QStringLiteral("x;[vo4]trim=start=2.000000:end=5.000000,setpts=PTS-STARTPTS[vr];"
                                               "[aout]atrim=start=2.000000:end=5.000000,asetpts=N/SR/TB[ar]"));
    QCOMPARE(graph.videoLabel, QStringLiteral("vr"));
    QCOMPARE(graph.audioLabel, QStringLiteral("ar"));
    QCOMPARE(graph.duration, 3 * Second);

    // An empty video label means there is no picture, so only the sound is cut.
    RenderGraph soundOnly;
    soundOnly.audioLabel = QStringLiteral("aout");
    QVERIFY(soundOnly.applyRange(settings));
    QVERIFY(soundOnly.videoLabel.isEmpty());
    QVERIFY(!soundOnly.filterGraph.contains(QStringLiteral("[vr]")));
}

// The parts come in a fixed order: frame rate, then size, then the GIF palette. Only what the
// settings ask for is added, and all of it ends in one label.
void TestRenderGraph::applyOutputShape_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("fps");
    QTest::addColumn<QString>("appended"); // empty: nothing changes

    const int h264 = int(VideoCodec::H264);
    const int gif = int(VideoCodec::GIF);
    QTest::newRow("nothing asked") << h264 << 0 << 0 << 0.0 << QString();
    // The width decides whether the picture is resized, so a height without one is ignored.
    QTest::newRow("height alone changes nothing") << h264 << 0 << 720 << 0.0 << QString();
    // With both sizes given the picture is fitted inside them and centred on black, which keeps
    // its proportions and still gives exactly 1280x720.
    QTest::newRow("fit and pad")
        << h264 << 1280 << 720 << 0.0
        << ";[vr]scale=w=1280:h=720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2:color=black[shaped]";
    QTest::newRow("rate only") << h264 << 0 << 0 << 29.97 << ";[vr]fps=29.970000[shaped]";
    // A height of -2 lets ffmpeg work it out from the proportions and round it to an even number,
    // as common H.264 formats need.
    QTest::newRow("width only") << h264 << 640 << 0 << 24.0 << ";[vr]fps=24.000000,scale=w=640:h=-2[shaped]";
    // The picture is split because it is needed twice: palettegen reads one copy to choose the
    // colours, paletteuse draws the other with them. With no rate or size asked, null passes the
    // picture on so that the chain still has a filter ahead of split.
    QTest::newRow("gif plain") << gif << 0 << 0 << 0.0
                               << ";[vr]null,split[gifa][gifb];[gifa]palettegen=stats_mode=diff[gifp];[gifb][gifp]"
                                  "paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle[shaped]";
    QTest::newRow("gif sized") << gif << 480 << 0 << 10.0
                               << ";[vr]fps=10.000000,scale=w=480:h=-2,split[gifa][gifb];[gifa]palettegen="
                                  "stats_mode=diff[gifp];[gifb][gifp]paletteuse=dither=bayer:bayer_scale=5:"
                                  "diff_mode=rectangle[shaped]";
}

void TestRenderGraph::applyOutputShape()
{
    QFETCH(int, codec);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, fps);
    QFETCH(QString, appended);

    RenderGraph graph;
    graph.filterGraph = QStringLiteral("g");
    // The label a picture carries after applyRange, so the two steps are tested as they follow
    // each other.
    graph.videoLabel = QStringLiteral("vr");
    ExportSettings settings;
    settings.codec = VideoCodec(codec);
    settings.width = width;
    settings.height = height;
    settings.fps = fps;
    graph.applyOutputShape(settings);
    QCOMPARE(graph.filterGraph, QStringLiteral("g") + appended);
    // The label moves only when something was appended, otherwise it would name a stream that does
    // not exist.
    QCOMPARE(graph.videoLabel, appended.isEmpty() ? QStringLiteral("vr") : QStringLiteral("shaped"));

    // Without a picture no row adds anything, GIF rows included.
    RenderGraph soundOnly;
    soundOnly.audioLabel = QStringLiteral("ar");
    soundOnly.applyOutputShape(settings);
    QVERIFY(soundOnly.filterGraph.isEmpty());
}

// An end speed of 0 means no ramp. The expected value is the distance from sourceIn, in source
// seconds.
void TestRenderGraph::sourceOffset_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("speedEnd");
    QTest::addColumn<bool>("freeze");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("expected");

    QTest::newRow("plain") << 1.0 << 0.0 << false << 2.5 << 2.5;
    QTest::newRow("speed 2") << 2.0 << 0.0 << false << 2.5 << 5.0;
    // Going from speed 1 to 2 over 10 source seconds takes ln 2 x 10 = 6.93 timeline seconds,
    // after which the clip has reached exactly its source end.
    QTest::newRow("ramp 1 to 2 over 10 s ends at 10 s") << 1.0 << 2.0 << false << std::log(2.0) * 10 << 10.0;
    // Speeds this close count as equal. The ramp formula would divide by a slope of 0.00000001 and
    // give about 2.00000001, outside the tolerance below.
    QTest::newRow("end equal to start is no ramp") << 2.0 << 2.0000001 << false << 1.0 << 2.0;
    QTest::newRow("freeze is no ramp") << 1.0 << 2.0 << true << 1.0 << 1.0;
}

void TestRenderGraph::sourceOffset()
{
    QFETCH(double, speed);
    QFETCH(double, speedEnd);
    QFETCH(bool, freeze);
    QFETCH(double, seconds);
    QFETCH(double, expected);
    Clip c;
    // A ramp spreads its change of speed over the source length, so the clip needs one: 10 s makes
    // the slope (2 - 1) / 10 = 0.1.
    c.sourceOut = 10 * Second;
    c.speed = speed;
    c.speedEnd = speedEnd;
    c.freezeFrame = freeze;
    // Far finer than a tick, so a result rounded to whole microseconds on the way would fail the
    // ramp row.
    QVERIFY(std::fabs(sourceOffsetAt(c, seconds) - expected) < 1e-9);
}

QTEST_GUILESS_MAIN(TestRenderGraph)
#include "tst_rendergraph.moc"
