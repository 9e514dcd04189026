// Flat colour blocks from sources of every usual colour description, taken
// through each route a picture can take on its way to the encoder, and
// measured against the exact values of their colours in the canvas's own
// matrix.
#include "document/project.h"
#include "document/sourcecolour.h"
#include "media/export/exportsettings.h"
#include "media/render/rendergraph.h"
#include "media/services/mediaprobe.h"

#include "colourblocks.h"
#include "exportfixture.h"
#include "media/preview/previewrenderer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace vvs;

namespace {

// Builds small projects around generated media, turns them into filter graphs, has ffmpeg render
// one raw frame and compares sampled pixels with computed YCbCr levels. initTestCase() has to run
// first: it writes the media to a temporary directory and fills the map of probed assets that the
// tests look up by file name. build() lays out the timeline for a route, renderedFrame() fetches
// the picture, and the two pixel tests leave their worst errors in a shared map printed at the
// end. The other tests check what the probe records and that a project without those records gives
// the same filter graph.
constexpr Tick Second = TicksPerSecond;

using testing::Rgb;
// The order matters: the sampling loops take index i as column i % 4 and row i / 4, so it has to
// match the layout drawn into the source picture.
const auto &Blocks = testing::ColourBlocks;

// Levels on the 8-bit scale. They are doubles so that expected values keep their fractions and
// rounding counts only as part of the measured error.
struct Ycc
{
    double y, cb, cr;
};

// Limited-range YCbCr of an 8-bit RGB colour by BT.709 or BT.601, scaled
// towards black by `alpha` as an overlay onto the black canvas blends it.
Ycc exactYcc(const Rgb &c, bool bt709, double alpha)
{
    // Only the red and blue luma weights are needed; green takes the rest, 1 - kr - kb.
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    // Black is 16/128/128, so alpha scales only the distance from it. Pure red in BT.709 at alpha
    // 1 has y = 0.2126, which gives Y = 16 + 46.6 = 62.6, Cb = 128 - 25.7 = 102.3 and Cr = 128 +
    // 112 = 240.
    return {16 + 219 * y * alpha, 128 + 224 * (b - y) / (2 * (1 - kb)) * alpha,
            128 + 224 * (r - y) / (2 * (1 - kr)) * alpha};
}

// One frame of a render, as the yuv420p the encoders are given.
struct Frame
{
    int width = 0;
    int height = 0;
    QByteArray planes;

    // Demands the exact size, a full luma plane and two quarter-size chroma planes: 1280x720 needs
    // 1382400 bytes. A render that failed or was cut short shows up here, so check this before
    // calling at().
    bool isValid() const { return !planes.isEmpty() && planes.size() == width * height * 3 / 2; }
    Ycc at(double x, double y) const
    {
        // Keeps a point on or past the border inside the planes; the fraction is dropped, not
        // rounded.
        const int px = std::clamp(static_cast<int>(x), 0, width - 1);
        const int py = std::clamp(static_cast<int>(y), 0, height - 1);
        // The cast to unsigned char is needed because plain char may be signed, and level 200
        // would then read as -56.
        const auto byte = [this](qsizetype index) { return static_cast<double>(static_cast<unsigned char>(planes.at(index))); };
        // One chroma sample serves a 2x2 square of pixels, so both coordinates are halved before
        // indexing. At width 640, pixel (81, 91) uses sample 320 * 45 + 40 = 14440. The row has to
        // be halved before it is multiplied, or odd rows would land half a line off.
        const qsizetype chroma = qsizetype(width / 2) * (py / 2) + px / 2;
        const qsizetype u = qsizetype(width) * height;
        const qsizetype v = u + qsizetype(width / 2) * (height / 2);
        return {byte(qsizetype(width) * py + px), byte(u + chroma), byte(v + chroma)};
    }
};

// The first frame of the export graph's range, without the encoder: the
// graph and pixel format an export hands it, read back raw.
Frame renderedFrame(const RenderGraph &graph, int width, int height)
{
    QProcess ffmpeg;
    // The graph's input arguments come before the filter graph that refers to them. Raw video goes
    // to standard output and messages to standard error, so the bytes read back are picture data
    // alone.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")} + graph.inputArgs
                     + QStringList{QStringLiteral("-filter_complex"), graph.filterGraph, QStringLiteral("-map"),
                                   QStringLiteral("[%1]").arg(graph.videoLabel), QStringLiteral("-frames:v"),
                                   QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                   QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    // Waits at most a minute. Neither a timeout nor an exit code is reported from here; callers
    // learn of a failure through isValid().
    ffmpeg.waitForFinished(60000);
    return {width, height, ffmpeg.readAllStandardOutput()};
}

// Most routes differ in what build() puts on the timeline. StillPreview and ComposedPreview use
// the same timeline as PlainCut and part from it only in how blocksKeepTheirColours() builds the
// graph.
enum class Route {
    PlainCut,
    IdentityLut,
    NeutralBrightness,
    Opacity,
    Rotation,
    PictureInPicture,
    Crossfade,
    Title,
    StillPreview,   // the single frame the preview shows while paused
    ComposedPreview, // the preview's playable file, BT.601 for the player
    ComposedPreviewLook // the same through a neutral LUT and brightness (its RGB and YUV ways)
};

// These names become part of the data tags, which are also the keys of the error summary, so they
// have to stay distinct.
QString routeName(Route route)
{
    switch (route) {
    case Route::PlainCut: return QStringLiteral("plain cut");
    case Route::IdentityLut: return QStringLiteral("identity LUT");
    case Route::NeutralBrightness: return QStringLiteral("neutral brightness");
    case Route::Opacity: return QStringLiteral("opacity 0.99");
    case Route::Rotation: return QStringLiteral("rotation 10");
    case Route::PictureInPicture: return QStringLiteral("picture in picture");
    case Route::Crossfade: return QStringLiteral("crossfade");
    case Route::Title: return QStringLiteral("title");
    case Route::StillPreview: return QStringLiteral("still preview");
    case Route::ComposedPreview: return QStringLiteral("composed preview");
    case Route::ComposedPreviewLook: return QStringLiteral("composed preview with a look");
    }
    return {};
}

Effect effectOf(const QString &type)
{
    Effect effect;
    effect.type = type;
    return effect;
}

// Returns the first track of the kind and adds one only when there is none. A later call therefore
// finds the track build() used, which composedPreviewGradesAsTheExport() relies on.
QUuid trackOf(Project &project, TrackKind kind)
{
    for (const Track &track : project.tracks) {
        if (track.kind == kind)
            return track.id;
    }
    return project.addTrack(kind);
}

} // namespace

// Makes the enum usable as a test data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Route)

class TestColourFidelity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void probeRecordsTheColourDescription_data();
    void probeRecordsTheColourDescription();
    void blocksKeepTheirColours_data();
    void blocksKeepTheirColours();
    void composedPreviewGradesAsTheExport_data();
    void composedPreviewGradesAsTheExport();
    void olderProjectFileRendersAsBefore_data();
    void olderProjectFileRendersAsBefore();
    void cleanupTestCase();

private:
    QString media(const QString &name) const { return m_dir.filePath(name); }
    void make(const QStringList &args) { QVERIFY2(testing::runFfmpeg(args), qPrintable(args.join(' '))); }
    // A 1 s clip of `file` on `route`, on a canvas `height` lines high.
    void build(Project &project, const MediaAsset &asset, Route route, int height) const;

    QTemporaryDir m_dir;
    // Keyed by bare file name. Looking up an unknown name gives a default asset and no error, so
    // names in the data tables must match those in initTestCase().
    QMap<QString, MediaAsset> m_sources;
    QMap<QString, double> m_worst; // "source / route / canvas" -> worst error, for the summary
};

void TestColourFidelity::initTestCase()
{
    QVERIFY(m_dir.isValid());
    make({"-f", "lavfi", "-i", testing::colourBlocksGraph(320, 360), "-frames:v", "1", media("blocks.png")});

    // Each source holds the exact colours as written by its own description.
    const QStringList still{"-loop", "1", "-framerate", "25", "-i", media("blocks.png"), "-t", "1"};
    // At 8 bits, a quantiser of 0 makes libx264 lossless, so the encoder adds no error of its own
    // to the measured colours; the preset only saves time.
    const QStringList lossless{"-c:v", "libx264", "-qp", "0", "-preset", "ultrafast"};
    // Written with the BT.709 matrix but no colour options. The next source has the same pixels
    // plus the tags, so the pair shows whether reading by assumption and reading by tag agree.
    make(still + QStringList{"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"} + lossless
         + QStringList{media("untagged-hd.mp4")});
    make(still + QStringList{"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"} + lossless
         + QStringList{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                       media("bt709-hd.mp4")});
    make(still + QStringList{"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p10le"} + lossless
         + QStringList{media("10bit-hd.mp4")});
    // The matrix the pixels are written with has to agree with the tag that follows; otherwise the
    // file would describe its own colours wrongly and every route would seem to fail.
    make(still + QStringList{"-vf", "scale=640:360:out_color_matrix=bt601:out_range=tv,format=yuv420p"} + lossless
         + QStringList{"-colorspace", "smpte170m", "-color_primaries", "smpte170m", "-color_trc", "smpte170m",
                       media("bt601-sd.mp4")});
    make(still + QStringList{"-vf", "scale=out_color_matrix=bt601:out_range=pc,format=yuvj420p"} + lossless
         + QStringList{"-colorspace", "bt470bg", "-color_range", "pc", media("full-range.mp4")});
    QFile::copy(media("blocks.png"), media("still.png"));

    // Probing comes after all the files are written. The tests share these results and never probe
    // again.
    for (const char *name : {"untagged-hd.mp4", "bt709-hd.mp4", "10bit-hd.mp4", "bt601-sd.mp4", "full-range.mp4",
                                "still.png"})
        m_sources.insert(QString::fromLatin1(name), MediaProbe::probeFile(media(QString::fromLatin1(name))));

    // The identity of a 2-point cube: exact at every point.
    QFile lut(media("identity.cube"));
    QVERIFY(lut.open(QIODevice::WriteOnly));
    lut.write("LUT_3D_SIZE 2\n");
    // In a cube file red changes fastest, then green, then blue, so blue is the outer loop: the
    // second line is "1 0 0" and the fifth "0 0 1". The file is flushed and closed when lut goes
    // out of scope.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                lut.write(QStringLiteral("%1 %2 %3\n").arg(r).arg(g).arg(b).toLatin1());
}

void TestColourFidelity::probeRecordsTheColourDescription_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("recordedMatrix"); // as ffprobe names it; empty when untagged
    QTest::addColumn<QString>("recordedRange");
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<QString>("matrix"); // as the render reads it
    QTest::addColumn<bool>("fullRange");
    QTest::addColumn<QString>("primaries");
    QTest::newRow("untagged HD is BT.709") << "untagged-hd.mp4" << "" << "" << 8 << "bt709" << false << "bt709";
    QTest::newRow("tagged HD") << "bt709-hd.mp4" << "bt709" << "tv" << 8 << "bt709" << false << "bt709";
    QTest::newRow("10-bit HD") << "10bit-hd.mp4" << "" << "" << 10 << "bt709" << false << "bt709";
    QTest::newRow("tagged SD") << "bt601-sd.mp4" << "smpte170m" << "tv" << 8 << "bt601" << false << "smpte170m";
    // The bt470bg tag has to be read as the BT.601 matrix. No primaries were given when this file
    // was made, and bt709 is expected for them.
    QTest::newRow("full range") << "full-range.mp4" << "bt470bg" << "pc" << 8 << "bt601" << true << "bt709";
    QTest::newRow("still is full-range RGB") << "still.png" << "" << "pc" << 8 << "bt709" << true << "bt709";
}

void TestColourFidelity::probeRecordsTheColourDescription()
{
    QFETCH(QString, file);
    QFETCH(QString, recordedMatrix);
    QFETCH(QString, recordedRange);
    QFETCH(int, bitDepth);
    QFETCH(QString, matrix);
    QFETCH(bool, fullRange);
    QFETCH(QString, primaries);
    const MediaAsset asset = m_sources.value(file);
    QCOMPARE(asset.colorMatrix, recordedMatrix);
    QCOMPARE(asset.colorRange, recordedRange);
    QCOMPARE(asset.bitDepth, bitDepth);
    // The checks above cover what the probe stored; those below cover what the render makes of it,
    // with gaps filled in.
    const SourceColour colour = sourceColour(asset);
    QCOMPARE(colour.matrix, matrix);
    QCOMPARE(colour.fullRange, fullRange);
    QCOMPARE(colour.primaries, primaries);
}

void TestColourFidelity::build(Project &project, const MediaAsset &asset, Route route, int height) const
{
    // Gives 1280 for 720 lines and 640 for 360. Both are exact and even, as the halved chroma
    // planes need.
    project.width = height * 16 / 9;
    project.height = height;
    project.frameRate = 25;
    project.addAsset(asset);
    const QUuid video = trackOf(project, TrackKind::Video);
    Clip *clip = project.findClip(project.addClip(video, asset.id, 0));
    QVERIFY(clip);
    clip->sourceIn = 0;
    clip->sourceOut = Second;
    switch (route) {
    case Route::PlainCut:
    case Route::StillPreview:
    case Route::ComposedPreview: break;
    case Route::IdentityLut:
    case Route::NeutralBrightness:
    case Route::ComposedPreviewLook:
        // Three routes share this code: the LUT route gets only the LUT, the brightness route only
        // the basic effect, and the composed look gets both, LUT first.
        if (route != Route::NeutralBrightness) {
            Effect lut = effectOf(QStringLiteral("color.lut"));
            lut.resourcePath = media("identity.cube");
            clip->effects << lut;
        }
        if (route != Route::IdentityLut) {
            Effect basic = effectOf(QStringLiteral("color.basic"));
            basic.parameters.insert(QStringLiteral("brightness"), AnimatedValue{0.0});
            clip->effects << basic;
        }
        break;
    case Route::Opacity: clip->transform.opacity.value = 0.99; break;
    case Route::Rotation: clip->transform.rotation.value = 10; break;
    case Route::PictureInPicture:
        clip->transform.scaleX.value = 0.5;
        clip->transform.scaleY.value = 0.5;
        break;
    case Route::Crossfade: {
        // The first clip runs from 0 to 0.4 s and the second from 0.2 s to 0.6 s, so they overlap
        // from 0.2 s to 0.4 s and are halfway through the fade at 0.3 s. Both show the same
        // picture, so a correct blend leaves its colours alone. The first clip's pointer is not
        // used after the second clip is added.
        clip->sourceOut = Second * 2 / 5;
        Clip *next = project.findClip(project.addClip(video, asset.id, Second / 5));
        QVERIFY(next);
        next->sourceIn = 0;
        next->sourceOut = Second * 2 / 5;
        next->transitionIn = QStringLiteral("crossfade");
        next->transitionInDuration = Second / 5;
        break;
    }
    case Route::Title:
        project.addTextClip(trackOf(project, TrackKind::Title), 0, Second, QStringLiteral("."));
        break;
    }
}

void TestColourFidelity::blocksKeepTheirColours_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("height");
    const QStringList files{"untagged-hd.mp4", "bt709-hd.mp4", "10bit-hd.mp4", "bt601-sd.mp4", "full-range.mp4",
                            "still.png"};
    const Route routes[] = {Route::PlainCut,         Route::IdentityLut, Route::NeutralBrightness, Route::Opacity,
                            Route::Rotation,         Route::PictureInPicture, Route::Crossfade,    Route::Title,
                            Route::StillPreview,     Route::ComposedPreview, Route::ComposedPreviewLook};
    // Two canvases, six sources and eleven routes make 132 rows. The height also decides the
    // expected matrix, so each source is tried on a BT.709 and a BT.601 canvas.
    for (const int height : {720, 360}) {
        for (const QString &file : files) {
            for (const Route route : routes) {
                const QString tag = QStringLiteral("%1 / %2 / %3 canvas")
                                        .arg(file, routeName(route), height >= 720 ? "HD" : "SD");
                QTest::newRow(qPrintable(tag)) << file << route << height;
            }
        }
    }
}

void TestColourFidelity::blocksKeepTheirColours()
{
    QFETCH(QString, file);
    QFETCH(Route, route);
    QFETCH(int, height);
    Project project;
    build(project, m_sources.value(file), route, height);
    ExportSettings settings;
    // From the instant measured on (mid-fade for the crossfade).
    settings.rangeStart = Second * 3 / 10;
    // The range ends with the first crossfade clip, so it lies wholly inside the overlap. Only its
    // first frame is read.
    settings.rangeEnd = Second * 2 / 5;
    RenderGraph graph;
    QString error;
    // A still graph is built for one instant, so it takes the time here and skips applyRange()
    // below; -1 asks for the whole timeline.
    const Tick at = route == Route::StillPreview ? settings.rangeStart : -1;
    // The composed preview takes the playback graph's own ways through the
    // filters, at the canvas's size here so the blocks stay where they are.
    const bool composedPreview = route == Route::ComposedPreview || route == Route::ComposedPreviewLook;
    const int composedHeight = composedPreview ? height : 0;
    QVERIFY2(buildRenderGraph(project, graph, &error, at, false, true, {}, 0, composedHeight), qPrintable(error));
    if (route != Route::StillPreview)
        QVERIFY(graph.applyRange(settings));
    if (composedPreview) {
        // Done after applyRange(), so the preview's filters are built on the graph with its range
        // set. The label has to change with it, as renderedFrame() maps the output by that name.
        graph.filterGraph = previewFilterGraph(graph, height);
        graph.videoLabel = QStringLiteral("pv");
    }
    const int width = project.width;
    const Frame frame = renderedFrame(graph, width, height);
    QVERIFY(frame.isValid());
    // The preview's file is BT.601 whatever the canvas: Qt 6.4's player draws
    // BT.709 wrong.
    const bool bt709 = height >= 720 && !composedPreview;
    // Opacity is expected in 8-bit steps: 0.99 * 255 = 252.45 rounds to 252, which is 0.988 and
    // not 0.99.
    const double alpha = route == Route::Opacity ? std::round(0.99 * 255) / 255 : 1.0;
    const double scale = route == Route::PictureInPicture ? 0.5 : 1.0;
    const double turn = route == Route::Rotation ? 10 * M_PI / 180 : 0.0;
    double worst = 0;
    QStringList faults;
    for (int i = 0; i < 8; ++i) {
        // The block's centre, relative to the picture's centre, as the
        // route places and turns it (clockwise on screen).
        const double dx = ((i % 4) + 0.5) * width / 4.0 - width / 2.0;
        const double dy = ((i / 4) + 0.5) * height / 2.0 - height / 2.0;
        // On a 1280x720 canvas block 0 lies at dx = -480, dy = -180, so its centre is (160, 180).
        // At half size it moves to (400, 270); turned by 10 degrees it moves to about (198.5,
        // 99.4). Since y grows downwards, a positive angle turns clockwise.
        const double x = width / 2.0 + scale * (dx * std::cos(turn) - dy * std::sin(turn));
        const double y = height / 2.0 + scale * (dx * std::sin(turn) + dy * std::cos(turn));
        const Ycc want = exactYcc(Blocks[i], bt709, alpha);
        const Ycc got = frame.at(x, y);
        const double error = std::max({std::fabs(got.y - want.y), std::fabs(got.cb - want.cb),
                                       std::fabs(got.cr - want.cr)});
        worst = std::max(worst, error);
        // A difference of exactly 2 levels still passes. Faults are collected instead of failing
        // at once, so one run reports every block that is off.
        if (error > 2)
            faults << QStringLiteral("block %1: %2/%3/%4 for %5/%6/%7")
                          .arg(i)
                          .arg(got.y)
                          .arg(got.cb)
                          .arg(got.cr)
                          .arg(want.y, 0, 'f', 1)
                          .arg(want.cb, 0, 'f', 1)
                          .arg(want.cr, 0, 'f', 1);
    }
    // Stored before the check below, which returns on failure, so failing rows appear in the
    // summary too.
    m_worst.insert(QString::fromLatin1(QTest::currentDataTag()), worst);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestColourFidelity::composedPreviewGradesAsTheExport_data()
{
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("height");
    const QList<testing::GradeCase> grades = testing::gradeCases();
    for (const int height : {720, 360}) {
        // The row carries only an index, and the test calls gradeCases() again to look it up, so
        // that list has to come back in the same order each time.
        for (int i = 0; i < grades.size(); ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1 / %2 canvas").arg(grades.at(i).name, height >= 720 ? "HD" : "SD")))
                << i << height;
    }
}

// The playback graph takes its own, cheaper ways through the filters and
// stores BT.601 for the player; a graded picture still shows the colours
// the export writes in the canvas's matrix.
void TestColourFidelity::composedPreviewGradesAsTheExport()
{
    QFETCH(int, grade);
    QFETCH(int, height);
    Project project;
    build(project, m_sources.value(QStringLiteral("untagged-hd.mp4")), Route::PlainCut, height);
    // PlainCut leaves the clip without effects, so the grade is all that is applied. It has to be
    // set before either graph is built, since both read the same project.
    project.track(trackOf(project, TrackKind::Video))->clips.first().effects = testing::gradeCases().at(grade).effects;
    ExportSettings settings;
    settings.rangeStart = Second * 3 / 10;
    settings.rangeEnd = Second * 2 / 5;
    QString error;
    RenderGraph exportGraph;
    QVERIFY2(buildRenderGraph(project, exportGraph, &error, -1, false, true), qPrintable(error));
    QVERIFY(exportGraph.applyRange(settings));
    RenderGraph previewGraph;
    // Differs from the export's call only in the last argument, the composed height, which selects
    // the playback graph's own filters.
    QVERIFY2(buildRenderGraph(project, previewGraph, &error, -1, false, true, {}, 0, height), qPrintable(error));
    QVERIFY(previewGraph.applyRange(settings));
    previewGraph.filterGraph = previewFilterGraph(previewGraph, height);
    previewGraph.videoLabel = QStringLiteral("pv");
    const int width = project.width;
    const Frame exported = renderedFrame(exportGraph, width, height);
    const Frame previewed = renderedFrame(previewGraph, width, height);
    QVERIFY(exported.isValid());
    QVERIFY(previewed.isValid());

    double worst = 0;
    QStringList faults;
    for (int i = 0; i < 8; ++i) {
        // Nothing is moved or turned here, so plain block centres do: block 5 on 1280x720 is
        // sampled at (480, 540).
        const double x = ((i % 4) + 0.5) * width / 4.0;
        const double y = ((i / 4) + 0.5) * height / 2.0;
        const Ycc e = exported.at(x, y);
        const Ycc p = previewed.at(x, y);
        // On an HD canvas the two frames use different matrices, so equal colours have different
        // YCbCr levels. Each is turned back to RGB with its own matrix first: the canvas's for the
        // export, BT.601 for the preview.
        const testing::RgbLevels want = testing::rgbOfYcc(e.y, e.cb, e.cr, height >= 720);
        const testing::RgbLevels got = testing::rgbOfYcc(p.y, p.cb, p.cr, false);
        const double difference = testing::levelDifference(got, want);
        worst = std::max(worst, difference);
        if (difference > 3)
            faults << testing::blockColours(i, got, want);
    }
    // The prefix keeps these entries apart from those of blocksKeepTheirColours() in the same map.
    m_worst.insert(QStringLiteral("graded preview / ") + QString::fromLatin1(QTest::currentDataTag()), worst);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestColourFidelity::olderProjectFileRendersAsBefore_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("height");
    QTest::newRow("BT.709 HD on HD") << "bt709-hd.mp4" << 720;
    QTest::newRow("BT.709 HD on SD") << "bt709-hd.mp4" << 360;
    QTest::newRow("BT.601 SD on HD") << "bt601-sd.mp4" << 720;
    QTest::newRow("BT.601 SD on SD") << "bt601-sd.mp4" << 360;
}

// A file written before the colour description was recorded has none; its
// tagged sources are read as before, by the rule for their size.
void TestColourFidelity::olderProjectFileRendersAsBefore()
{
    QFETCH(QString, file);
    QFETCH(int, height);
    for (const Route route : {Route::PlainCut, Route::NeutralBrightness}) {
        Project probed;
        build(probed, m_sources.value(file), route, height);
        QJsonObject json = probed.toJson();
        Project reloaded;
        QVERIFY(reloaded.fromJson(json));
        // Compares whole assets before anything is removed, so a difference found later cannot
        // come from saving and loading.
        QCOMPARE(reloaded.assets.at(0), probed.assets.at(0)); // the description survives a save
        QJsonArray assets = json.value(QStringLiteral("assets")).toArray();
        QJsonObject asset = assets.at(0).toObject();
        // Makes sure the description was really written under this key; otherwise the removal
        // below would change nothing and the comparison would prove nothing.
        QVERIFY(asset.contains(QStringLiteral("colorMatrix")));
        for (const char *key : {"bitDepth", "colorMatrix", "colorPrimaries", "colorRange", "colorTransfer"})
            asset.remove(QLatin1String(key));
        // The JSON getters return copies, so the shortened asset has to be put back into the
        // array, and the array into the project object.
        assets.replace(0, asset);
        json.insert(QStringLiteral("assets"), assets);

        Project older;
        QString error;
        QVERIFY2(older.fromJson(json, &error), qPrintable(error));
        QVERIFY(older.assets.at(0).colorMatrix.isEmpty());
        RenderGraph before;
        RenderGraph after;
        QVERIFY(buildRenderGraph(probed, before, &error, -1, false, false));
        QVERIFY(buildRenderGraph(older, after, &error, -1, false, false));
        // Compares the graph text itself, so nothing is rendered and any change in the filters or
        // their order counts as a difference.
        QCOMPARE(after.filterGraph, before.filterGraph);
    }
}

void TestColourFidelity::cleanupTestCase()
{
    QStringList lines;
    // The map is sorted by key, so the lines come out in tag order whatever order the tests ran
    // in.
    for (auto it = m_worst.cbegin(); it != m_worst.cend(); ++it)
        lines << QStringLiteral("%1: %2").arg(it.key()).arg(it.value(), 0, 'f', 2);
    qInfo().noquote() << "Worst error in levels by source, route and canvas:\n" + lines.join(QLatin1Char('\n'));
}

QTEST_MAIN(TestColourFidelity)
#include "tst_colourfidelity.moc"
