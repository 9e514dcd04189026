/*
 * Checks the edits a project applies by preset id: audio treatments, placement, mask shapes,
 * canvas formats and speed ramps, plus the mask outline and the transition table. The edit tests
 * share one path: build a project with the helpers below, set clip fields directly, attach a
 * SignalLog, apply the edit, then look the clip up again and compare. The log is attached after
 * the setup so that it holds the signals of the edit alone. A refused edit must return false, emit
 * nothing and leave the tracks equal to a copy taken before it.
 */
#include "document/maskpolygon.h"
#include "document/project.h"
#include "document/transitionpresets.h"

#include <QSignalSpy>
#include <QTest>

using namespace vvs;

namespace {

// A tick is one microsecond, so literal times such as 1000000LL in the rows below are one second.
constexpr Tick Second = 1000000;

// Records the project's signals in the order they arrive.
class SignalLog
{
public:
    // The lambdas capture this, and the connections last as long as the project. The log therefore
    // has to stay at one address and outlive the last signal the project emits.
    explicit SignalLog(Project &project)
    {
        QObject::connect(&project, &Project::changed, [this] { events << QStringLiteral("changed"); });
        QObject::connect(&project, &Project::structureChanged,
                         [this] { events << QStringLiteral("structure"); });
    }
    // One entry for each emission, so a signal sent twice shows as well as one sent in the wrong
    // order.
    QStringList events;
};

// Comparing the whole list demands exactly one changed followed by exactly one structureChanged.
const QStringList SuccessSignals{QStringLiteral("changed"), QStringLiteral("structure")};

// The path carries the number of assets so far, which keeps the paths of assets added in turn
// different. The id is read from the local value, so this relies on the project storing the asset
// under the id it came with.
QUuid addAsset(Project &project, MediaKind kind, bool hasAudio, Tick duration = 10 * Second)
{
    MediaAsset asset;
    asset.path = QStringLiteral("/nonexistent/media-%1").arg(project.assets.size());
    asset.kind = kind;
    asset.hasAudio = hasAudio;
    asset.duration = duration;
    project.addAsset(asset);
    return asset.id;
}

// Reuses the first track of the kind, so clips of one kind gather on one track, and adds a track
// only when there is none.
QUuid trackOfKind(Project &project, TrackKind kind)
{
    for (const Track &track : project.tracks) {
        if (track.kind == kind)
            return track.id;
    }
    return project.addTrack(kind);
}

// Everything but audio goes to a video track, images included. In a new project that is tracks[0],
// and audio clips land on tracks[1]; several tests index the tracks directly and depend on this.
QUuid addMediaClip(Project &project, MediaKind kind, bool hasAudio, Tick start = 0)
{
    const QUuid trackId =
        trackOfKind(project, kind == MediaKind::Audio ? TrackKind::Audio : TrackKind::Video);
    return project.addClip(trackId, addAsset(project, kind, hasAudio), start);
}

// Every audio-treatment field of a clip, by its file key.
QVariantMap audioFields(const Clip &c)
{
    // Times are cast to qlonglong so that they have the same variant type as the LL literals in
    // the expected maps. The keys must match those in the data rows exactly: a misspelt one there
    // would become an extra entry in the merged map and fail the comparison.
    return {
        {"audioPan", c.audioPan},
        {"audioFadeIn", qlonglong(c.audioFadeIn)},
        {"audioFadeOut", qlonglong(c.audioFadeOut)},
        {"audioNormalize", c.audioNormalize},
        {"audioEqEnabled", c.audioEqEnabled},
        {"audioEqLow", c.audioEqLow},
        {"audioEqMid", c.audioEqMid},
        {"audioEqHigh", c.audioEqHigh},
        {"audioCompressor", c.audioCompressor},
        {"audioCompressorThreshold", c.audioCompressorThreshold},
        {"audioCompressorRatio", c.audioCompressorRatio},
        {"audioMultibandCompressor", c.audioMultibandCompressor},
        {"audioMultibandLowThreshold", c.audioMultibandLowThreshold},
        {"audioMultibandMidThreshold", c.audioMultibandMidThreshold},
        {"audioMultibandHighThreshold", c.audioMultibandHighThreshold},
        {"audioMultibandLowRatio", c.audioMultibandLowRatio},
        {"audioMultibandMidRatio", c.audioMultibandMidRatio},
        {"audioMultibandHighRatio", c.audioMultibandHighRatio},
        {"audioMultibandLowCrossover", c.audioMultibandLowCrossover},
        {"audioMultibandHighCrossover", c.audioMultibandHighCrossover},
        {"audioLimiter", c.audioLimiter},
        {"audioLimiterLevel", c.audioLimiterLevel},
        {"audioDenoise", c.audioDenoise},
        {"audioDenoiseAmount", c.audioDenoiseAmount},
    };
}

// A clip whose audio fields all differ from both the defaults and every
// preset, so each write (and each field left alone) shows.
void scrambleAudio(Clip &c)
{
    // The five effect switches all start on, so a preset that switches effects off shows directly.
    // A preset that switches one on shows through its level values, as when voice-clear takes the
    // compressor ratio from 7 to 3.
    c.audioPan = 0.4;
    c.audioFadeIn = 200000;
    c.audioFadeOut = 300000;
    c.audioNormalize = true;
    c.audioEqEnabled = true;
    c.audioEqLow = 1.5;
    c.audioEqMid = 1.5;
    c.audioEqHigh = 1.5;
    c.audioCompressor = true;
    c.audioCompressorThreshold = -33;
    c.audioCompressorRatio = 7;
    c.audioMultibandCompressor = true;
    c.audioMultibandLowThreshold = -50;
    c.audioMultibandMidThreshold = -50;
    c.audioMultibandHighThreshold = -50;
    c.audioMultibandLowRatio = 9;
    c.audioMultibandMidRatio = 9;
    c.audioMultibandHighRatio = 9;
    c.audioMultibandLowCrossover = 500;
    c.audioMultibandHighCrossover = 8000;
    c.audioLimiter = true;
    c.audioLimiterLevel = -7;
    c.audioDenoise = true;
    c.audioDenoiseAmount = 0.1;
}

// Names the kind of clip a refusal row needs. The rows are built before any project exists, so
// they carry this value and addTarget makes the clip inside the test.
enum class Target { SilentVideo, VideoWithSound, Audio, Title, Missing };

// Returns the id of a new clip of the wanted kind. Missing leaves the switch without adding
// anything and gets a fresh id that belongs to no clip.
QUuid addTarget(Project &project, Target target)
{
    switch (target) {
    case Target::SilentVideo: return addMediaClip(project, MediaKind::Video, false);
    case Target::VideoWithSound: return addMediaClip(project, MediaKind::Video, true);
    case Target::Audio: return addMediaClip(project, MediaKind::Audio, true);
    case Target::Title:
        return project.addTextClip(project.addTrack(TrackKind::Title), 0, Second, QStringLiteral("Hi"));
    case Target::Missing: break;
    }
    return QUuid::createUuid();
}

// Lays the changes over a copy of the base, the changes winning where both have a key. With
// pan-left, audioPan goes from 0.4 to -1.0 and the other 23 audio fields keep their scrambled
// values, so the comparison also catches a field the preset should have left alone.
QVariantMap merged(QVariantMap base, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Builds linear keys from time and value pairs. The same helper makes the keys a test sets and
// those it expects, so whole lists can be compared.
QList<Keyframe> keys(std::initializer_list<std::pair<Tick, double>> list)
{
    QList<Keyframe> result;
    for (const auto &[time, value] : list)
        result.append(Keyframe{time, value, Interpolation::Linear});
    return result;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the plain name once for
// each row. The names and types in QFETCH must match the addColumn calls.
class TestClipPresets : public QObject
{
    Q_OBJECT

private slots:
    void audioPreset_data();
    void audioPreset();
    void audioPresetRefusals_data();
    void audioPresetRefusals();

    void layoutPreset_data();
    void layoutPreset();
    void layoutAndMaskRefusals_data();
    void layoutAndMaskRefusals();

    void maskShape_data();
    void maskShape();

    void formatPreset_data();
    void formatPreset();
    void formatPresetFromZeroWidthKeepsPositions();

    void speedRamp_data();
    void speedRamp();
    void speedRampNamesFadesAndTransitions();
    void speedRampMarkers_data();
    void speedRampMarkers();
    void speedRampRefusals_data();
    void speedRampRefusals();

    void maskPolygon_data();
    void maskPolygon();
    void smoothMaskPassesThroughItsPoints();

    void transitionTable();
    void transitionIdForLabel_data();
    void transitionIdForLabel();
};

// A row lists just the fields its preset writes; whatever it leaves out must keep the scrambled
// value.
void TestClipPresets::audioPreset_data()
{
    QTest::addColumn<QString>("presetId");
    QTest::addColumn<QVariantMap>("changes");

    // Switches only, no levels. The standard row adds pan, fades and normalisation to these, so
    // after it audioEqLow, for example, is still 1.5 although the equaliser is off.
    const QVariantMap allOff{{"audioEqEnabled", false},
                             {"audioCompressor", false},
                             {"audioMultibandCompressor", false},
                             {"audioLimiter", false},
                             {"audioDenoise", false}};
    QTest::newRow("standard") << "standard"
                              << merged(allOff, {{"audioPan", 0.0},
                                                 {"audioFadeIn", 0LL},
                                                 {"audioFadeOut", 0LL},
                                                 {"audioNormalize", false}});
    QTest::newRow("fade-in") << "fade-in" << QVariantMap{{"audioFadeIn", 1000000LL}};
    QTest::newRow("fade-out") << "fade-out" << QVariantMap{{"audioFadeOut", 1000000LL}};
    QTest::newRow("fade-both") << "fade-both"
                               << QVariantMap{{"audioFadeIn", 1000000LL}, {"audioFadeOut", 1000000LL}};
    QTest::newRow("pan-left") << "pan-left" << QVariantMap{{"audioPan", -1.0}};
    QTest::newRow("pan-center") << "pan-center" << QVariantMap{{"audioPan", 0.0}};
    QTest::newRow("pan-right") << "pan-right" << QVariantMap{{"audioPan", 1.0}};
    QTest::newRow("normalize") << "normalize" << QVariantMap{{"audioNormalize", true}};
    QTest::newRow("voice-clear") << "voice-clear"
                                 << QVariantMap{{"audioEqEnabled", true},
                                                {"audioEqLow", -2.0},
                                                {"audioEqMid", 3.0},
                                                {"audioEqHigh", 2.0},
                                                {"audioCompressor", true},
                                                {"audioCompressorThreshold", -18.0},
                                                {"audioCompressorRatio", 3.0}};
    QTest::newRow("bass-boost") << "bass-boost"
                                << QVariantMap{{"audioEqEnabled", true},
                                               {"audioEqLow", 6.0},
                                               {"audioEqMid", -1.0},
                                               {"audioEqHigh", 0.0}};
    QTest::newRow("denoise") << "denoise"
                             << QVariantMap{{"audioDenoise", true}, {"audioDenoiseAmount", 0.55}};
    QTest::newRow("compressor") << "compressor"
                                << QVariantMap{{"audioCompressor", true},
                                               {"audioCompressorThreshold", -18.0},
                                               {"audioCompressorRatio", 4.0}};
    QTest::newRow("multiband-compressor")
        << "multiband-compressor"
        << QVariantMap{{"audioMultibandCompressor", true},
                       {"audioMultibandLowThreshold", -24.0},
                       {"audioMultibandMidThreshold", -20.0},
                       {"audioMultibandHighThreshold", -18.0},
                       {"audioMultibandLowRatio", 2.0},
                       {"audioMultibandMidRatio", 3.0},
                       {"audioMultibandHighRatio", 4.0},
                       {"audioMultibandLowCrossover", 250.0},
                       {"audioMultibandHighCrossover", 4000.0}};
    QTest::newRow("limiter") << "limiter"
                             << QVariantMap{{"audioLimiter", true}, {"audioLimiterLevel", -1.0}};
    // Pan, fades, normalisation and every level value stay.
    QTest::newRow("effects-off") << "effects-off" << allOff;
}

void TestClipPresets::audioPreset()
{
    QFETCH(QString, presetId);
    QFETCH(QVariantMap, changes);

    Project project;
    // The asset is of the audio kind but its sound flag is off, and the preset must still apply.
    // For a video asset the same flag leads to a refusal, which audioPresetRefusals covers.
    const QUuid clipId = addMediaClip(project, MediaKind::Audio, false);
    Clip *clip = project.findClip(clipId);
    scrambleAudio(*clip);
    const QVariantMap before = audioFields(*clip);
    // A full copy, because the pointer refers to the clip that the edit is about to change.
    const Clip untouched = *clip;
    // The lock does not guard audio treatments.
    project.tracks[1].locked = true;

    SignalLog log(project);
    QVERIFY(project.applyAudioPreset(clipId, presetId));
    QCOMPARE(log.events, SuccessSignals);

    // Looked up again rather than reused: an edit may detach or rebuild the clip list, and the old
    // pointer would then no longer refer to the project's clip.
    clip = project.findClip(clipId);
    QCOMPARE(audioFields(*clip), merged(before, changes));
    QCOMPARE(clip->timelineStart, untouched.timelineStart);
    QCOMPARE(clip->transform, untouched.transform);
}

// Each row has a single obstacle: a valid preset on an unsuitable clip, or an unusable id on a
// clip that could take it. Ids are matched by exact case, so Fade-Both is unknown.
void TestClipPresets::audioPresetRefusals_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("presetId");

    QTest::newRow("video without sound") << Target::SilentVideo << "fade-both";
    QTest::newRow("title clip") << Target::Title << "fade-both";
    QTest::newRow("missing clip") << Target::Missing << "fade-both";
    QTest::newRow("unknown id") << Target::VideoWithSound << "echo";
    QTest::newRow("id in other case") << Target::Audio << "Fade-Both";
    QTest::newRow("empty id") << Target::Audio << "";
}

void TestClipPresets::audioPresetRefusals()
{
    QFETCH(Target, target);
    QFETCH(QString, presetId);

    Project project;
    const QUuid clipId = addTarget(project, target);
    // The list is implicitly shared, but a write to the project's tracks detaches it first, so
    // this copy keeps the old state.
    const QList<Track> before = project.tracks;
    // A refusal must not even stamp the project as modified, which the track comparison alone
    // would miss.
    const QDateTime modified = project.modifiedUtc;

    SignalLog log(project);
    QVERIFY(!project.applyAudioPreset(clipId, presetId));
    QVERIFY(log.events.isEmpty());
    QCOMPARE(project.tracks, before);
    QCOMPARE(project.modifiedUtc, modified);
}

void TestClipPresets::layoutPreset_data()
{
    QTest::addColumn<QString>("placementId");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<double>("scaleY");

    // On a 1920 x 1080 canvas.
    QTest::newRow("full") << "full" << 0.0 << 0.0 << 1.0 << 1.0;
    QTest::newRow("center") << "center" << 0.0 << 0.0 << 0.45 << 0.45;
    // Offsets run from the canvas centre: -576 is -0.3 x 1920 and -324 is -0.3 x 1080. A picture
    // that fills the canvas at scale 1 is 672 pixels wide at 0.35 and spans -912 to -240, which
    // leaves 48 pixels to the left edge at -960.
    QTest::newRow("top-left") << "top-left" << -576.0 << -324.0 << 0.35 << 0.35;
    QTest::newRow("top-right") << "top-right" << 576.0 << -324.0 << 0.35 << 0.35;
    QTest::newRow("bottom-left") << "bottom-left" << -576.0 << 324.0 << 0.35 << 0.35;
    QTest::newRow("bottom-right") << "bottom-right" << 576.0 << 324.0 << 0.35 << 0.35;
    // A quarter of the width, 1920 / 4 = 480, centres a half-wide picture on its half, here from
    // -960 to 0. Only the horizontal scale is halved, so the proportions change.
    QTest::newRow("left-half") << "left-half" << -480.0 << 0.0 << 0.5 << 1.0;
    QTest::newRow("right-half") << "right-half" << 480.0 << 0.0 << 0.5 << 1.0;
    // The quadrants use a quarter of each side, 480 and 270, with both scales at 0.5.
    QTest::newRow("grid-top-left") << "grid-top-left" << -480.0 << -270.0 << 0.5 << 0.5;
    QTest::newRow("grid-top-right") << "grid-top-right" << 480.0 << -270.0 << 0.5 << 0.5;
    QTest::newRow("grid-bottom-left") << "grid-bottom-left" << -480.0 << 270.0 << 0.5 << 0.5;
    QTest::newRow("grid-bottom-right") << "grid-bottom-right" << 480.0 << 270.0 << 0.5 << 0.5;
}

void TestClipPresets::layoutPreset()
{
    QFETCH(QString, placementId);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, scaleX);
    QFETCH(double, scaleY);

    Project project;
    const QUuid clipId = addMediaClip(project, MediaKind::Image, false);
    ClipTransform &t = project.findClip(clipId)->transform;
    // The x value has both a constant and keys, to show that a placement replaces the constant and
    // leaves the keys.
    t.x = AnimatedValue(10.0);
    t.x.keyframes = keys({{0, 5.0}, {Second, 50.0}});
    // Rotation and opacity are no part of a placement, so values other than the usual ones are set
    // here to reveal a reset.
    t.rotation = AnimatedValue(30.0);
    t.opacity = AnimatedValue(0.5);
    t.opacity.keyframes = keys({{0, 0.0}});

    SignalLog log(project);
    QVERIFY(project.applyLayoutPreset(clipId, placementId));
    QCOMPARE(log.events, SuccessSignals);

    const ClipTransform &result = project.findClip(clipId)->transform;
    QCOMPARE(result.x.value, x);
    QCOMPARE(result.y.value, y);
    QCOMPARE(result.scaleX.value, scaleX);
    QCOMPARE(result.scaleY.value, scaleY);
    // The constant is now the preset's x, yet both keys still hold 5 and 50 at their old times.
    QCOMPARE(result.x.keyframes, keys({{0, 5.0}, {Second, 50.0}}));
    QCOMPARE(result.rotation.value, 30.0);
    QCOMPARE(result.opacity.value, 0.5);
    QCOMPARE(result.opacity.keyframes.size(), 1);
}

// Each row serves two edits, placement and mask shape, so both ids in it must be refused for the
// same reason. Audio and title clips refuse even known ids.
void TestClipPresets::layoutAndMaskRefusals_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("placementId");
    QTest::addColumn<QString>("shapeId");

    QTest::newRow("title clip") << Target::Title << "center" << "circle";
    QTest::newRow("audio clip") << Target::Audio << "center" << "circle";
    QTest::newRow("missing clip") << Target::Missing << "center" << "circle";
    QTest::newRow("unknown id") << Target::VideoWithSound << "middle" << "star";
    QTest::newRow("id in other case") << Target::SilentVideo << "Center" << "Circle";
}

void TestClipPresets::layoutAndMaskRefusals()
{
    QFETCH(Target, target);
    QFETCH(QString, placementId);
    QFETCH(QString, shapeId);

    Project project;
    const QUuid clipId = addTarget(project, target);
    const QList<Track> before = project.tracks;

    SignalLog log(project);
    // Both edits run on the same project, and the signals and tracks are checked once after the
    // pair, so a trace left by either one fails the row.
    QVERIFY(!project.applyLayoutPreset(clipId, placementId));
    QVERIFY(!project.applyMaskShape(clipId, shapeId));
    QVERIFY(log.events.isEmpty());
    QCOMPARE(project.tracks, before);
}

void TestClipPresets::maskShape_data()
{
    QTest::addColumn<QString>("shapeId");
    QTest::addColumn<QList<QPointF>>("pathBefore");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QList<QPointF>>("pathAfter");

    // Two points enclose no area, so this path counts as unusable when the path shape is chosen.
    const QList<QPointF> two{{0.1, 0.1}, {0.9, 0.9}};
    const QList<QPointF> four{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
    // The outline given when there is no usable path: six points around the frame's centre,
    // reaching from 0.25 to 0.75 both ways.
    const QList<QPointF> hexagon{{0.35, 0.25}, {0.65, 0.25}, {0.75, 0.5},
                                 {0.65, 0.75}, {0.35, 0.75}, {0.25, 0.5}};
    // A triangle whose third point coincides with the second: not drawable.
    const QList<QPointF> degenerate{{0.1, 0.1}, {0.5, 0.5}, {0.5, 0.5}};

    // Starting sizes are 0.3 x 0.2 so "stays" is visible.
    QTest::newRow("none") << "none" << two << 0.3 << 0.2 << two;
    // Shapes with a size of their own overwrite width and height but leave the stored path alone,
    // so it is still there if the path shape is chosen later.
    QTest::newRow("rectangle") << "rectangle" << two << 0.75 << 0.75 << two;
    QTest::newRow("ellipse") << "ellipse" << two << 0.75 << 0.65 << two;
    QTest::newRow("circle") << "circle" << two << 0.65 << 0.65 << two;
    QTest::newRow("path from two points") << "path" << two << 0.3 << 0.2 << hexagon;
    QTest::newRow("path from nothing") << "path" << QList<QPointF>{} << 0.3 << 0.2 << hexagon;
    // Three entries are not enough by themselves. Dropping the repeated point leaves two, so the
    // hexagon replaces them.
    QTest::newRow("path from duplicates") << "path" << degenerate << 0.3 << 0.2 << hexagon;
    // A path that can be drawn is the user's own work and must survive the choice of the path
    // shape.
    QTest::newRow("path keeps four points") << "path" << four << 0.3 << 0.2 << four;
}

void TestClipPresets::maskShape()
{
    QFETCH(QString, shapeId);
    QFETCH(QList<QPointF>, pathBefore);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QList<QPointF>, pathAfter);

    Project project;
    const QUuid clipId = addMediaClip(project, MediaKind::Video, false);
    Clip *clip = project.findClip(clipId);
    clip->maskPath = pathBefore;
    clip->maskWidth = 0.3;
    clip->maskHeight = 0.2;
    // Centre, feather and inversion start away from the values expected below, so that each reset
    // is visible.
    clip->maskCenterX = 0.1;
    clip->maskCenterY = 0.9;
    clip->maskFeather = 0.4;
    clip->maskInvert = true;
    clip->maskSmooth = false;

    SignalLog log(project);
    QVERIFY(project.applyMaskShape(clipId, shapeId));
    QCOMPARE(log.events, SuccessSignals);

    clip = project.findClip(clipId);
    QCOMPARE(clip->maskType, shapeId);
    QCOMPARE(clip->maskWidth, width);
    QCOMPARE(clip->maskHeight, height);
    QCOMPARE(clip->maskPath, pathAfter);
    // The centre, feather and inversion are reset for every shape in the table, including none,
    // whatever happens to size and path.
    QCOMPARE(clip->maskCenterX, 0.5);
    QCOMPARE(clip->maskCenterY, 0.5);
    QCOMPARE(clip->maskFeather, 0.02);
    QCOMPARE(clip->maskInvert, false);
    QCOMPARE(clip->maskSmooth, false);
}

void TestClipPresets::formatPreset_data()
{
    QTest::addColumn<QString>("formatId");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("frameRate");

    QTest::newRow("fhd") << "fhd" << 1920 << 1080 << 30.0;
    QTest::newRow("uhd4k") << "uhd4k" << 3840 << 2160 << 30.0;
    QTest::newRow("vertical") << "vertical" << 1080 << 1920 << 30.0;
    QTest::newRow("square") << "square" << 1080 << 1080 << 30.0;
    QTest::newRow("cinema24") << "cinema24" << 3840 << 2160 << 24.0;
    QTest::newRow("fhd60") << "fhd60" << 1920 << 1080 << 60.0;
    // A width of 0 marks an id that must be refused; the test turns it into the expected return
    // value.
    QTest::newRow("unknown") << "hd" << 0 << 0 << 0.0;
    QTest::newRow("id in other case") << "FHD" << 0 << 0 << 0.0;
}

void TestClipPresets::formatPreset()
{
    QFETCH(QString, formatId);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, frameRate);
    const bool known = width > 0;

    Project project;
    // No preset has 25 frames per second, so a successful edit shows as a change and a refusal as
    // this value kept.
    project.frameRate = 25.0;
    project.audioSampleRate = 44100;
    const QUuid first = addMediaClip(project, MediaKind::Video, false);
    const QUuid second = addMediaClip(project, MediaKind::Audio, true);
    ClipTransform &t = project.findClip(first)->transform;
    t.x = AnimatedValue(192.0);
    // The keys lie on the left and right edges of a 1920-wide canvas and should lie on the edges
    // of the new canvas afterwards.
    t.x.keyframes = keys({{0, -960.0}, {Second, 960.0}});
    t.y = AnimatedValue(-108.0);
    t.y.keyframes = keys({{Second / 2, 540.0}});
    t.scaleX = AnimatedValue(0.5);
    t.rotation = AnimatedValue(45.0);
    // An audio clip has a transform too, and its position must be rescaled like that of a picture.
    project.findClip(second)->transform.x = AnimatedValue(100.0);
    project.tracks[1].locked = true; // locked tracks follow the canvas too
    const QList<Track> before = project.tracks;

    SignalLog log(project);
    QCOMPARE(project.applyFormatPreset(formatId), known);
    if (!known) {
        QVERIFY(log.events.isEmpty());
        // A new project is 1920 x 1080, which is why the factors below divide by these numbers.
        QCOMPARE(project.width, 1920);
        QCOMPARE(project.frameRate, 25.0);
        QCOMPARE(project.tracks, before);
        return;
    }
    QCOMPARE(log.events, SuccessSignals);
    QCOMPARE(project.width, width);
    QCOMPARE(project.height, height);
    QCOMPARE(project.frameRate, frameRate);
    QCOMPARE(project.audioSampleRate, 44100);

    // Each axis has its own factor. For vertical, fx is 1080 / 1920 = 0.5625 and fy is 1920 /
    // 1080, about 1.78, so x goes from 192 to 108, y from -108 to -192 and the key at -960 to
    // -540.
    const double fx = width / 1920.0;
    const double fy = height / 1080.0;
    const ClipTransform &r = project.findClip(first)->transform;
    QCOMPARE(r.x.value, 192.0 * fx);
    QCOMPARE(r.x.keyframes, keys({{0, -960.0 * fx}, {Second, 960.0 * fx}}));
    QCOMPARE(r.y.value, -108.0 * fy);
    QCOMPARE(r.y.keyframes, keys({{Second / 2, 540.0 * fy}}));
    // Scale and rotation do not depend on the canvas size in pixels, so they must not be
    // multiplied.
    QCOMPARE(r.scaleX.value, 0.5);
    QCOMPARE(r.rotation.value, 45.0);
    QCOMPARE(project.findClip(second)->transform.x.value, 100.0 * fx);
}

void TestClipPresets::formatPresetFromZeroWidthKeepsPositions()
{
    Project project;
    // With no positive old size there is no usable ratio: a width of 0 would divide by zero, and a
    // height of -5 would turn y from -30 into 6480. The new size is set and the positions stay as
    // they are.
    project.width = 0;
    project.height = -5;
    const QUuid clipId = addMediaClip(project, MediaKind::Video, false);
    project.findClip(clipId)->transform.x = AnimatedValue(40.0);
    project.findClip(clipId)->transform.y = AnimatedValue(-30.0);

    QVERIFY(project.applyFormatPreset(QStringLiteral("square")));
    QCOMPARE(project.width, 1080);
    QCOMPARE(project.findClip(clipId)->transform.x.value, 40.0);
    QCOMPARE(project.findClip(clipId)->transform.y.value, -30.0);
}

using TickList = QList<Tick>;
using SpeedList = QList<double>;

void TestClipPresets::speedRamp_data()
{
    QTest::addColumn<QString>("rampId");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<Tick>("sourceIn");
    QTest::addColumn<Tick>("sourceOut");
    QTest::addColumn<TickList>("pieceSources"); // in, out for each piece in timeline order
    QTest::addColumn<SpeedList>("speeds");
    // A piece lasts its source length divided by its speed, cut to whole ticks. In the uneven row
    // the pieces hold 3333333, 3333334 and 3333334 ticks of source; the second at 1.5 gives
    // 2222222.67, kept as 2222222, and the third at 2.5 gives 1333333.
    QTest::addColumn<TickList>("durations");

    const Tick s = Second;
    // Nine seconds of source split into three thirds of 3 s, played at 0.5, 1 and 2, last 6, 3 and
    // 1.5 s. The clip grows from 9 to 10.5 s.
    QTest::newRow("accelerate") << "accelerate" << false << Tick(0) << 9 * s
                                << TickList{0, 3 * s, 3 * s, 6 * s, 6 * s, 9 * s}
                                << SpeedList{0.5, 1.0, 2.0} << TickList{6 * s, 3 * s, 3 * s / 2};
    QTest::newRow("decelerate") << "decelerate" << false << Tick(0) << 9 * s
                                << TickList{0, 3 * s, 3 * s, 6 * s, 6 * s, 9 * s}
                                << SpeedList{2.0, 1.0, 0.5} << TickList{3 * s / 2, 3 * s, 6 * s};
    // The source starts at 3 s here, so thirds counted from 0 instead of from sourceIn would fail.
    // The middle second at 0.35 lasts 2857142.86 ticks, cut to 2857142.
    QTest::newRow("slow-focus") << "slow-focus" << false << 3 * s << 6 * s
                                << TickList{3 * s, 4 * s, 4 * s, 5 * s, 5 * s, 6 * s}
                                << SpeedList{1.0, 0.35, 1.0} << TickList{s, 2857142, s};
    QTest::newRow("quick-boost") << "quick-boost" << false << Tick(0) << 9 * s
                                 << TickList{0, 3 * s, 3 * s, 6 * s, 6 * s, 9 * s}
                                 << SpeedList{1.0, 1.5, 2.5} << TickList{3 * s, 2 * s, 1200000};
    // A reversed clip plays its last third first.
    QTest::newRow("reversed accelerate") << "accelerate" << true << Tick(0) << 9 * s
                                         << TickList{6 * s, 9 * s, 3 * s, 6 * s, 0, 3 * s}
                                         << SpeedList{0.5, 1.0, 2.0}
                                         << TickList{6 * s, 3 * s, 3 * s / 2};
    // Thirds in whole ticks: t / 3 and (2 t) / 3, both truncated.
    QTest::newRow("uneven span") << "quick-boost" << false << Tick(100) << Tick(100 + 10000001)
                                 << TickList{100, 3333433, 3333433, 6666767, 6666767, 10000101}
                                 << SpeedList{1.0, 1.5, 2.5}
                                 << TickList{3333333, 2222222, 1333333};
}

// Surrounds the ramped clip with one that ends where it starts, one that begins inside it, one
// that begins exactly at its end and one 5 s later. That covers every way a neighbour's start can
// relate to the clip that changes length.
void TestClipPresets::speedRamp()
{
    QFETCH(QString, rampId);
    QFETCH(bool, reverse);
    QFETCH(Tick, sourceIn);
    QFETCH(Tick, sourceOut);
    QFETCH(TickList, pieceSources);
    QFETCH(SpeedList, speeds);
    QFETCH(TickList, durations);

    Project project;
    const QUuid trackId = project.tracks[0].id;
    const QUuid assetId = addAsset(project, MediaKind::Video, true, 20 * Second);
    const QUuid before = project.addClip(trackId, assetId, 0);
    const QUuid clipId = project.addClip(trackId, assetId, Second);
    const QUuid overlapping = project.addClip(trackId, assetId, 2 * Second);
    Clip *clip = project.findClip(clipId);
    clip->sourceIn = sourceIn;
    clip->sourceOut = sourceOut;
    clip->reverse = reverse;
    // Taken after the source range is set, as the length depends on it, and before the next
    // addClip, which may move the list's storage and leave the clip pointer dangling.
    const Tick oldEnd = Second + clipDuration(*clip);
    const QUuid after = project.addClip(trackId, assetId, oldEnd);
    const QUuid farAfter = project.addClip(trackId, assetId, oldEnd + 5 * Second);
    // Cuts the first clip to one second so that it ends where the ramped clip starts.
    project.findClip(before)->sourceOut = Second;

    SignalLog log(project);
    QVERIFY(project.applySpeedRamp(clipId, rampId));
    QCOMPARE(log.events, SuccessSignals);

    // The pieces take the clip's place in the list.
    const QList<Clip> &clips = project.tracks[0].clips;
    // Five clips were added and one of them became three. The list is in insertion order, not
    // sorted by time, so the pieces are found right after the first clip.
    QCOMPARE(clips.size(), 7);
    QCOMPARE(clips[0].id, before);
    // The first piece keeps the old id, so whatever refers to the clip still finds it; the other
    // two need ids of their own.
    QCOMPARE(clips[1].id, clipId);
    QVERIFY(clips[2].id != clipId && clips[3].id != clipId && clips[2].id != clips[3].id);
    QCOMPARE(clips[4].id, overlapping);

    // Each piece must start where the one before it ended. Adding up the truncated lengths rules
    // out gaps and overlaps of even a single tick.
    Tick start = Second;
    for (int j = 0; j < 3; ++j) {
        const Clip &piece = clips[1 + j];
        QCOMPARE(piece.sourceIn, pieceSources[2 * j]);
        QCOMPARE(piece.sourceOut, pieceSources[2 * j + 1]);
        QCOMPARE(piece.speed, speeds[j]);
        QCOMPARE(piece.reverse, reverse);
        QCOMPARE(piece.timelineStart, start);
        QCOMPARE(clipDuration(piece), durations[j]);
        start += durations[j];
    }

    // Clips starting at or after the old end follow the new end; earlier
    // starts, even inside the clip, stay.
    const Tick shift = start - oldEnd;
    // For accelerate the end moves from 10 to 11.5 s, a shift of +1.5 s. For quick-boost the
    // pieces last 6.2 s, the end falls to 7.2 s and the later clips move back by 2.8 s.
    QCOMPARE(project.findClip(before)->timelineStart, Tick(0));
    QCOMPARE(project.findClip(overlapping)->timelineStart, 2 * Second);
    QCOMPARE(project.findClip(after)->timelineStart, oldEnd + shift);
    QCOMPARE(project.findClip(farAfter)->timelineStart, oldEnd + 5 * Second + shift);
}

void TestClipPresets::speedRampNamesFadesAndTransitions()
{
    Project project;
    const QUuid clipId = addMediaClip(project, MediaKind::Video, true);
    Clip *clip = project.findClip(clipId);
    // The %2 belongs to the user's text and must come through unchanged. A label made by inserting
    // the name first and calling arg() on the result could take it for a place marker.
    clip->name = QStringLiteral("50%2 take");
    clip->transitionIn = QStringLiteral("fade");
    clip->transitionOut = QStringLiteral("wipe-left");
    clip->audioFadeIn = 300000;
    clip->audioFadeOut = 400000;
    // Set to an unusual value to show that every piece inherits it next to its own speed.
    clip->speedEnd = 3.0;
    const QUuid groupId = QUuid::createUuid();
    clip->groupId = groupId;
    clip->effects.append(Effect{});

    QVERIFY(project.applySpeedRamp(clipId, QStringLiteral("decelerate")));
    const QList<Clip> &pieces = project.tracks[0].clips;
    QCOMPARE(pieces.size(), 3);
    // The opening transition and the fade-in stay with the first piece and the fade-out with the
    // last, so the sound does not dip at the inner cuts. The closing transition is expected on all
    // three pieces.
    const QStringList expectedTransitionIn{"fade", "none", "none"};
    const TickList expectedFadeIn{300000, 0, 0};
    const TickList expectedFadeOut{0, 0, 400000};
    for (int j = 0; j < 3; ++j) {
        // arg() fills the lowest-numbered marker only, so %1 becomes the piece number and the %2
        // of the name stays in the expected text.
        QCOMPARE(pieces[j].name, QStringLiteral("50%2 take［速度 %1/3］").arg(j + 1));
        QCOMPARE(pieces[j].transitionIn, expectedTransitionIn[j]);
        QCOMPARE(pieces[j].transitionOut, QStringLiteral("wipe-left"));
        QCOMPARE(pieces[j].audioFadeIn, expectedFadeIn[j]);
        QCOMPARE(pieces[j].audioFadeOut, expectedFadeOut[j]);
        QCOMPARE(pieces[j].speedEnd, 3.0);
        QCOMPARE(pieces[j].groupId, groupId);
        QCOMPARE(pieces[j].effects.size(), 1);
    }
}

// A marker keeps its place in the source. Its offset times the old speed gives the source
// position, which selects the piece; the distance from that piece's start, divided by the piece's
// speed, is the new offset.
void TestClipPresets::speedRampMarkers_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<Tick>("offset");
    QTest::addColumn<int>("piece");
    QTest::addColumn<Tick>("newOffset");

    // "accelerate" over source 0..9 s: pieces of source 3 s each at 0.5, 1, 2.
    const Tick s = Second;
    QTest::newRow("start") << 1.0 << Tick(0) << 0 << Tick(0);
    // One second into the source lies in the first third, which now plays at half speed, so the
    // marker moves to 2 s.
    QTest::newRow("inside first") << 1.0 << s << 0 << 2 * s;
    // A position on a cut belongs to the piece that starts there, at offset 0, and not to the end
    // of the piece before.
    QTest::newRow("on first boundary") << 1.0 << 3 * s << 1 << Tick(0);
    QTest::newRow("inside middle") << 1.0 << 9 * s / 2 << 1 << 3 * s / 2;
    // Source position 7 s is 1 s into the last piece, and at double speed that is 0.5 s.
    QTest::newRow("inside last") << 1.0 << 7 * s << 2 << s / 2;
    // The end has no following piece, so the marker stays in the last one, at its full length of
    // 1.5 s.
    QTest::newRow("at the very end") << 1.0 << 9 * s << 2 << 3 * s / 2;
    // Source position = offset x the clip's speed, limited to the span.
    QTest::newRow("sped-up clip") << 2.0 << 2 * s << 1 << s;
    // At speed 2 the clip lasts 4.5 s, so an offset of 5 s lies beyond it. It maps to source
    // position 10 s, is held at 9 s and ends up like the marker at the very end.
    QTest::newRow("past the span") << 2.0 << 5 * s << 2 << 3 * s / 2;
}

void TestClipPresets::speedRampMarkers()
{
    QFETCH(double, speed);
    QFETCH(Tick, offset);
    QFETCH(int, piece);
    QFETCH(Tick, newOffset);

    Project project;
    const QUuid clipId = addMediaClip(project, MediaKind::Video, true);
    Clip *clip = project.findClip(clipId);
    clip->sourceOut = 9 * Second;
    clip->speed = speed;
    Marker marker;
    marker.time = offset;
    marker.name = QStringLiteral("beat");
    clip->clipMarkers.append(marker);

    QVERIFY(project.applySpeedRamp(clipId, QStringLiteral("accelerate")));
    const QList<Clip> &pieces = project.tracks[0].clips;
    // One piece has the marker and the other two have none, so it is neither lost nor copied into
    // each piece.
    for (int j = 0; j < 3; ++j)
        QCOMPARE(pieces[j].clipMarkers.size(), j == piece ? 1 : 0);
    const Marker &moved = pieces[piece].clipMarkers.first();
    // The same id shows that the marker was moved and not made anew.
    QCOMPARE(moved.id, marker.id);
    QCOMPARE(moved.name, marker.name);
    QCOMPARE(moved.time, newOffset);
}

// The setup column is a keyword that the test turns into one obstacle. An empty one leaves the
// clip fit for a ramp, so the ramp id alone must cause the refusal.
void TestClipPresets::speedRampRefusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("rampId");

    QTest::newRow("unknown ramp") << "" << "speed-up";
    QTest::newRow("ramp id in other case") << "" << "Accelerate";
    QTest::newRow("missing clip") << "missing" << "accelerate";
    QTest::newRow("locked track") << "locked" << "accelerate";
    QTest::newRow("title track") << "title" << "accelerate";
    QTest::newRow("freeze frame") << "freeze" << "accelerate";
    QTest::newRow("position keyframe") << "keyframe" << "accelerate";
    QTest::newRow("opacity keyframe") << "opacity" << "accelerate";
    QTest::newRow("two frames of source") << "short" << "accelerate";
}

void TestClipPresets::speedRampRefusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, rampId);

    Project project;
    QUuid clipId = addMediaClip(project, MediaKind::Video, true);
    Clip *clip = project.findClip(clipId);
    // Here the clip stays in the project and only the id asked for is unknown. The other branches
    // change the clip or its track, or switch to a title clip.
    if (setup == "missing")
        clipId = QUuid::createUuid();
    else if (setup == "locked")
        project.tracks[0].locked = true;
    else if (setup == "title")
        clipId = project.addTextClip(project.addTrack(TrackKind::Title), 0, 9 * Second,
                                     QStringLiteral("Hi"));
    else if (setup == "freeze")
        clip->freezeFrame = true;
    else if (setup == "keyframe")
        clip->transform.x.keyframes = keys({{0, 1.0}});
    else if (setup == "opacity")
        clip->transform.opacity.keyframes = keys({{Second, 0.0}});
    else if (setup == "short")
        clip->sourceOut = framesToTicks(2, project.frameRate);
    // Copied after the setup, so that the obstacle itself does not count as a change.
    const QList<Track> before = project.tracks;

    SignalLog log(project);
    QVERIFY(!project.applySpeedRamp(clipId, rampId));
    QVERIFY(log.events.isEmpty());
    QCOMPARE(project.tracks, before);

    // Three frames is enough.
    if (setup == "short") {
        // Two frames cannot give three pieces a frame each, while three frames can. Reusing the
        // project also shows that a refusal does not stand in the way of a later ramp.
        project.findClip(clipId)->sourceOut = framesToTicks(3, project.frameRate);
        QVERIFY(project.applySpeedRamp(clipId, QStringLiteral("accelerate")));
    }
}

// The expected outlines fix the order of the steps: points are limited to the range 0 to 1, then a
// point equal to the one before it is dropped, and fewer than three remaining points give an empty
// outline.
void TestClipPresets::maskPolygon_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<QList<QPointF>>("expected");

    const QList<QPointF> square{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
    QTest::newRow("no points") << QList<QPointF>{} << false << QList<QPointF>{};
    QTest::newRow("two points") << QList<QPointF>{{0.1, 0.1}, {0.9, 0.9}} << false
                                << QList<QPointF>{};
    // A difference of 1e-10 in both coordinates counts as the same point. Two points remain, and
    // smoothing does not rescue them.
    QTest::newRow("three with a near duplicate")
        << QList<QPointF>{{0.1, 0.1}, {0.5, 0.5}, {0.5 + 1e-10, 0.5 - 1e-10}} << true
        << QList<QPointF>{};
    QTest::newRow("straight square") << square << false << square;
    QTest::newRow("points clamped")
        << QList<QPointF>{{1.4, -0.2}, {0.5, 1.2}, {-3, 0.5}} << false
        << QList<QPointF>{{1, 0}, {0.5, 1}, {0, 0.5}};
    // Six points with two repeats shrink to the four corners of the square.
    QTest::newRow("duplicates dropped")
        << QList<QPointF>{{0.2, 0.2}, {0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.8, 0.8}, {0.2, 0.8}}
        << false << square;
    // Only one coordinate close is not a duplicate.
    QTest::newRow("one coordinate equal")
        << QList<QPointF>{{0.2, 0.2}, {0.2, 0.5}, {0.8, 0.5}} << false
        << QList<QPointF>{{0.2, 0.2}, {0.2, 0.5}, {0.8, 0.5}};
    // The first and last are never compared with each other.
    QTest::newRow("closing duplicate kept")
        << QList<QPointF>{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.2}} << false
        << QList<QPointF>{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.2}};
    // Out-of-range points that clamp onto the same corner coincide.
    QTest::newRow("clamped duplicates")
        << QList<QPointF>{{0.5, 0.5}, {1.2, 1.5}, {1.0, 1.0}, {0.0, 1.0}} << false
        << QList<QPointF>{{0.5, 0.5}, {1, 1}, {0, 1}};
}

void TestClipPresets::maskPolygon()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(bool, smooth);
    QFETCH(QList<QPointF>, expected);

    Clip clip;
    clip.maskPath = points;
    clip.maskSmooth = smooth;
    // The namespace is needed: inside this class the bare name would find the test slot and not
    // the function under test.
    QCOMPARE(vvs::maskPolygon(clip), expected);
}

void TestClipPresets::smoothMaskPassesThroughItsPoints()
{
    Clip clip;
    clip.maskPath = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};
    clip.maskSmooth = true;

    const QList<QPointF> outline = vvs::maskPolygon(clip);
    // Four points with eight samples for each stretch between neighbours, the closing stretch
    // included, make 32.
    QCOMPARE(outline.size(), 32);
    // Every eighth sample is a control point; the curve between bulges out
    // past the square's edge and is limited to the frame.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(outline[i * 8], clip.maskPath[i]);
    // Sample 4 is halfway along the top edge. Symmetry puts its x at 0.5, and its y lies between 0
    // and 0.2, so the bulge is seen here without any limiting.
    QVERIFY(outline[4].y() < 0.2);
    QCOMPARE(outline[4].x(), 0.5);
    QVERIFY(outline[4].y() > 0.0);
    for (const QPointF &p : outline)
        QVERIFY(p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1);

    // A corner point pulls the curve past the frame: it is limited to [0, 1].
    clip.maskPath = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
    const QList<QPointF> clamped = vvs::maskPolygon(clip);
    // The same bulge now starts from the frame's own edge and would reach a negative y. It is cut
    // to exactly 0 while x keeps its value.
    QCOMPARE(clamped[4], QPointF(0.5, 0.0));
}

void TestClipPresets::transitionTable()
{
    // Held by reference so that its address can be compared with that of a second call.
    const QList<TransitionPreset> &table = transitionPresets();
    QStringList ids;
    QStringList closing;
    for (const TransitionPreset &row : table) {
        ids << row.id;
        if (row.closingOnly)
            closing << row.id;
    }
    // Compares the order as well as the content, so a row that is moved or inserted fails here.
    QCOMPARE(ids, QStringList({"none", "fade", "crossfade", "slide-left", "slide-right",
                               "slide-up", "slide-down", "wipe-left", "wipe-right", "wipe-up",
                               "wipe-down", "iris-in", "box-in", "iris-out", "box-out"}));
    QCOMPARE(closing, QStringList({"iris-out", "box-out"}));
    // Index 11 is the iris-in row. One label is checked to tie the texts to the ids.
    QCOMPARE(table[11].label, QStringLiteral("円形に開く"));
    QCOMPARE(&transitionPresets(), &table); // built once
}

// Only an exact label finds its row. Everything else falls back to none, be it an id in place of a
// label or a label with a trailing space, so a caller cannot tell an unknown label from the label
// of none itself.
void TestClipPresets::transitionIdForLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("id");

    QTest::newRow("wipe-up") << "上へワイプ" << "wipe-up";
    QTest::newRow("closing") << "四角に閉じる" << "box-out";
    QTest::newRow("none's own label") << "なし" << "none";
    QTest::newRow("empty") << "" << "none";
    QTest::newRow("id is no label") << "crossfade" << "none";
    QTest::newRow("extra space") << "フェード " << "none";
}

void TestClipPresets::transitionIdForLabel()
{
    QFETCH(QString, label);
    QFETCH(QString, id);
    // Qualified for the same reason as maskPolygon: the slot has the function's name and would
    // hide it.
    QCOMPARE(vvs::transitionIdForLabel(label), id);
}

// Runs with a core application only, so these tests need no display.
QTEST_GUILESS_MAIN(TestClipPresets)
#include "tst_clippresets.moc"
