// The composed preview shows the export's picture, only smaller, and a long
// timeline's preview (made in windows) is made as a short one's: checked
// with real ffmpeg runs on small generated files.
#include "document/project.h"
#include "media/preview/previewrenderer.h"
#include "media/preview/windowedpreview.h"
#include "media/render/rendergraph.h"

#include "../export/colourblocks.h"
#include "../export/exportfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int RenderWaitMs = 180000;

using testing::runFfmpeg;
using testing::videoAsset;

QUuid trackOf(Project &project, TrackKind kind)
{
    for (const Track &track : project.tracks)
        if (track.kind == kind)
            return track.id;
    return project.addTrack(kind);
}

// Places a piece of the asset on the track; returns the clip.
Clip &place(Project &project, const QUuid &track, const MediaAsset &asset, Tick at, Tick length)
{
    Clip *clip = project.findClip(project.addClip(track, asset.id, at));
    clip->sourceIn = 0;
    clip->sourceOut = length;
    return *clip;
}

// Every project here: a 1280x720 canvas at 30 fps, previewed 360 lines high.
void setHdCanvas(Project &project)
{
    project.width = 1280;
    project.height = 720;
    project.frameRate = 30;
}

// The stored Y, U and V of the pixel at (x, y) of the first frame at or
// after `at` of a 4:2:0 file `width` x `height`.
QList<int> storedYuv(const QString &path, Tick at, int width, int height, int x, int y)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                  QString::number(double(at) / Second), QStringLiteral("-i"), path, QStringLiteral("-frames:v"),
                  QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000))
        return {};
    const QByteArray frame = ffmpeg.readAllStandardOutput();
    const qsizetype luma = qsizetype(width) * height;
    if (frame.size() < luma * 3 / 2)
        return {};
    const qsizetype chroma = luma + qsizetype(y / 2) * (width / 2) + x / 2;
    return {quint8(frame[qsizetype(y) * width + x]), quint8(frame[chroma]), quint8(frame[chroma + luma / 4])};
}

// The frame at `at` as RGB, made `width` x `height` (by area) on the way,
// by its own matrix with exact rounding: the scaler's fast way loses up to
// four levels of a saturated colour, and more when it also resizes.
QImage frameAt(const QString &path, Tick at, int width, int height)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                  QString::number(double(at) / Second), QStringLiteral("-i"), path, QStringLiteral("-vf"),
                  QStringLiteral("scale=%1:%2:flags=area+accurate_rnd+full_chroma_int").arg(width).arg(height), QStringLiteral("-frames:v"),
                  QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("rgb24"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000))
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    if (bytes.size() < qsizetype(width) * height * 3)
        return {};
    return QImage(reinterpret_cast<const uchar *>(bytes.constData()), width, height, width * 3, QImage::Format_RGB888)
        .copy();
}

// Exports the project at a high quality into `path`; the path, or empty.
QString exportFinely(const Project &project, const QString &path)
{
    ExportService service;
    ExportSettings settings;
    settings.crf = 12;
    const testing::ExportOutcome outcome = testing::runExport(service, project, path, settings, RenderWaitMs);
    if (!outcome.ok) {
        qWarning().noquote() << outcome.startError + outcome.message;
        return {};
    }
    return path;
}

// Where the white fill of a title lies: no other picture here is that light.
QRect whiteBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The mean PSNR over all frames of the preview against the export made as
// small, both taken to RGB by their own tags, with `hidden` painted over in
// both.
double psnrAgainstExport(const QString &preview, const QString &exported, QSize size, QRect hidden)
{
    const QString cover = QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=black:t=fill")
                              .arg(hidden.x())
                              .arg(hidden.y())
                              .arg(hidden.width())
                              .arg(hidden.height());
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-i"), preview, QStringLiteral("-i"), exported,
                  QStringLiteral("-lavfi"),
                  QStringLiteral("[0:v]format=gbrp,%3[p];[1:v]scale=%1:%2:flags=area,format=gbrp,%3[e];[p][e]psnr")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(cover),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000))
        return 0;
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("average:([0-9.]+|inf)")).match(log);
    if (!match.hasMatch())
        qWarning().noquote() << log.right(2000);
    return !match.hasMatch() ? 0 : match.captured(1) == QLatin1String("inf") ? 99 : match.captured(1).toDouble();
}

} // namespace

class TestPreviewFidelity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void longTimelineStoresTheColoursOfItsFirstPart_data();
    void longTimelineStoresTheColoursOfItsFirstPart();
    void previewIsTheExportMadeSmaller();
    void sideBySideWindowsShowTheSingleRunsFrames();
    void gradedBlocksShowTheExportsColours_data();
    void gradedBlocksShowTheExportsColours();

private:
    // Renders the project's composed preview; its file, or empty.
    QString renderPreview(PreviewRenderer &renderer);
    // The preview and the export of one timeline that grades eight colour
    // blocks by each grade case in turn, made once for all its rows.
    void renderGradedTimeline();

    QString gradedPreview;
    QString gradedExport;

    QTemporaryDir media;
};

void TestPreviewFidelity::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(media.isValid());
}

void TestPreviewFidelity::init()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Preview"))
        .removeRecursively();
}

QString TestPreviewFidelity::renderPreview(PreviewRenderer &renderer)
{
    QSignalSpy ready(&renderer, &PreviewRenderer::timelineReady);
    QSignalSpy failed(&renderer, &PreviewRenderer::timelineRenderFailed);
    renderer.renderTimeline();
    if (!ready.wait(RenderWaitMs) || !failed.isEmpty()) {
        qWarning() << failed;
        return {};
    }
    return ready.first().first().toString();
}

void TestPreviewFidelity::longTimelineStoresTheColoursOfItsFirstPart_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("untagged") << QStringList{};
    QTest::newRow("BT.709 tagged") << QStringList{QStringLiteral("-colorspace"), QStringLiteral("bt709"),
                                                  QStringLiteral("-color_primaries"), QStringLiteral("bt709"),
                                                  QStringLiteral("-color_trc"), QStringLiteral("bt709")};
}

// A timeline of more inputs than one run opens, with an offline source on
// it, against a project of its first two clips alone: the same values in a
// red and a cyan block, and the long one is current as soon as it is ready.
void TestPreviewFidelity::longTimelineStoresTheColoursOfItsFirstPart()
{
    QFETCH(QStringList, tags);
    const QString blocks = media.filePath(QStringLiteral("blocks-%1.mp4").arg(tags.size()));
    QVERIFY(runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("color=c=red:s=160x180:r=30:d=1,pad=320:180:0:0:color=cyan")}
                      + tags
                      + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                    QStringLiteral("yuv420p"), blocks}));

    const auto build = [&](Project &project, int clips, bool withOffline) {
        setHdCanvas(project);
        const MediaAsset asset = videoAsset(blocks, 320, 180, Second);
        project.addAsset(asset);
        const QUuid track = trackOf(project, TrackKind::Video);
        for (int i = 0; i < clips; ++i)
            place(project, track, asset, i * Second / 2, Second / 2);
        if (withOffline) {
            MediaAsset gone = videoAsset(media.filePath(QStringLiteral("gone.mp4")), 320, 180, Second);
            gone.missing = true;
            project.addAsset(gone);
            place(project, project.addTrack(TrackKind::Video), gone, 0, Second);
        }
    };
    Project longProject;
    build(longProject, 18, true);
    QVERIFY(WindowedPreview::needsWindows(longProject));
    Project firstPart;
    build(firstPart, 2, false);
    QVERIFY(!WindowedPreview::needsWindows(firstPart));

    PreviewRenderer longRenderer(&longProject);
    const QString longPreview = renderPreview(longRenderer);
    QVERIFY(!longPreview.isEmpty());
    QVERIFY(longRenderer.isTimelinePreviewCurrent());
    PreviewRenderer shortRenderer(&firstPart);
    const QString shortPreview = renderPreview(shortRenderer);
    QVERIFY(!shortPreview.isEmpty());

    for (const int x : {160, 480}) {
        const QList<int> windowed = storedYuv(longPreview, Second / 4, 640, 360, x, 180);
        const QList<int> single = storedYuv(shortPreview, Second / 4, 640, 360, x, 180);
        QCOMPARE(windowed.size(), 3);
        QCOMPARE(single.size(), 3);
        for (int c = 0; c < 3; ++c)
            QVERIFY2(qAbs(windowed[c] - single[c]) <= 3,
                     qPrintable(QStringLiteral("x %1: windowed %2, single %3")
                                    .arg(x)
                                    .arg(QDebug::toString(windowed), QDebug::toString(single))));
    }
}

// A look, a scaled and masked picture in picture, a title with an outline
// and a crossfade into a graded clip, composed at the preview's size,
// against the export's frames made as small.
void TestPreviewFidelity::previewIsTheExportMadeSmaller()
{
    const QString first = media.filePath(QStringLiteral("first.mp4"));
    const QString second = media.filePath(QStringLiteral("second.mp4"));
    for (const auto &[path, colours] : {std::pair{first, QStringLiteral("c0=0x2050c0:c1=0xe0c040")},
                                        std::pair{second, QStringLiteral("c0=0x30a040:c1=0xc03060")}}) {
        QVERIFY(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("gradients=s=1280x720:r=30:d=3:speed=0.02:%1").arg(colours),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"),
                           QStringLiteral("12"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path}));
    }

    Project project;
    setHdCanvas(project);
    const MediaAsset a = videoAsset(first, 1280, 720, 3 * Second);
    const MediaAsset b = videoAsset(second, 1280, 720, 3 * Second);
    project.addAsset(a);
    project.addAsset(b);
    const QUuid main = trackOf(project, TrackKind::Video);
    Clip &opening = place(project, main, a, 0, 2 * Second);
    Effect blur;
    blur.type = QStringLiteral("blur.gaussian");
    blur.parameters[QStringLiteral("radius")].value = 6;
    opening.effects << blur;
    Clip &closing = place(project, main, b, 3 * Second / 2, 3 * Second / 2);
    closing.transitionIn = QStringLiteral("crossfade");
    closing.transitionInDuration = Second / 2;
    // Graded as it fades in: the colours go through RGB, the fade through alpha.
    Effect grade;
    grade.type = QStringLiteral("color.threeway");
    grade.parameters[QStringLiteral("highlightRed")].value = 0.08;
    grade.parameters[QStringLiteral("shadowBlue")].value = 0.06;
    closing.effects << grade;
    Effect basic;
    basic.type = QStringLiteral("color.basic");
    basic.parameters[QStringLiteral("contrast")].value = 1.15;
    closing.effects << basic;

    Clip &inset = place(project, project.addTrack(TrackKind::Video), b, 0, 3 * Second);
    inset.transform.scaleX.value = 0.4;
    inset.transform.scaleY.value = 0.4;
    inset.transform.x.value = 300;
    inset.transform.y.value = -120;
    inset.maskType = QStringLiteral("circle");
    inset.maskFeather = 0.1;

    Clip *title = project.findClip(
        project.addTextClip(project.addTrack(TrackKind::Title), 0, 3 * Second, QStringLiteral("Preview 42")));
    QVERIFY(title);
    title->fontFamily = QStringLiteral("DejaVu Sans");
    title->fontSize = 72;
    title->outlineWidth = 4;
    title->transform.y.value = 40;

    PreviewRenderer renderer(&project);
    const QString preview = renderPreview(renderer);
    QVERIFY(!preview.isEmpty());

    const QString exported = exportFinely(project, media.filePath(QStringLiteral("export.mp4")));
    QVERIFY(!exported.isEmpty());

    // Glyphs drawn at half the size are hinted and smoothed on their own
    // grid, so their edges never match a full-size title made smaller
    // pixel for pixel: the title is compared by where its fill lies and
    // how large it is, the rest of the picture by its PSNR.
    const QSize size(640, 360);
    const QRect small = whiteBox(frameAt(preview, 2 * Second, size.width(), size.height()));
    const QRect large = whiteBox(frameAt(exported, 2 * Second, size.width(), size.height()));
    QVERIFY(!large.isEmpty());
    for (const auto &[a, b] : {std::pair{small.left(), large.left()}, {small.right(), large.right()},
                               {small.top(), large.top()}, {small.bottom(), large.bottom()}})
        QVERIFY2(qAbs(a - b) <= 2, qPrintable(QDebug::toString(small) + QDebug::toString(large)));

    const double psnr = psnrAgainstExport(preview, exported, size, large.adjusted(-6, -6, 6, 6));
    QVERIFY2(psnr >= 35.0, qPrintable(QString::number(psnr)));
}

// A timeline rendered in windows of equal length side by side, each cut
// inside clips it reads from shortly before itself, against the same
// preview made in one run: every frame alike (a moving picture shows a frame
// shown early or late), through both the RGB and the plain ways.
void TestPreviewFidelity::sideBySideWindowsShowTheSingleRunsFrames()
{
    const QString moving = media.filePath(QStringLiteral("moving.mp4"));
    QVERIFY(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc2=s=640x360:r=30:d=10"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                       QStringLiteral("-g"), QStringLiteral("90"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                       moving}));
    Project project;
    setHdCanvas(project);
    const MediaAsset asset = videoAsset(moving, 640, 360, 10 * Second);
    project.addAsset(asset);
    const QUuid main = trackOf(project, TrackKind::Video);
    Clip &graded = place(project, main, asset, 0, 9 * Second);
    Effect look;
    look.type = QStringLiteral("color.basic");
    look.parameters[QStringLiteral("contrast")].value = 1.2;
    graded.effects << look;
    Clip &plain = place(project, main, asset, 8 * Second, 8 * Second);
    plain.sourceIn = Second;
    plain.sourceOut = 9 * Second;
    plain.transitionIn = QStringLiteral("crossfade");
    plain.transitionInDuration = Second;
    QCOMPARE(project.duration(), 16 * Second);

    const int height = previewHeight(project.height);
    const QString windowed = media.filePath(QStringLiteral("side-by-side.mp4"));
    WindowedPreview preview;
    QSignalSpy finished(&preview, &WindowedPreview::finished);
    QString error;
    QVERIFY2(preview.start(project, height, windowed, &error, 4), qPrintable(error));
    QVERIFY(finished.wait(RenderWaitMs));
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(2).toString()));

    RenderGraph graph;
    QVERIFY2(buildRenderGraph(project, graph, &error, -1, false, false, {}, 0, height), qPrintable(error));
    const QString single = media.filePath(QStringLiteral("single.mp4"));
    QVERIFY(runFfmpeg(previewRenderArguments(graph, height, single)));

    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-i"), windowed,
                                            QStringLiteral("-i"), single, QStringLiteral("-lavfi"),
                                            QStringLiteral("[0:v][1:v]psnr"), QStringLiteral("-f"),
                                            QStringLiteral("null"), QStringLiteral("-")});
    QVERIFY(ffmpeg.waitForFinished(120000));
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("average:([0-9.]+|inf) min:([0-9.]+|inf)")).match(log);
    QVERIFY2(match.hasMatch(), qPrintable(log.right(2000)));
    const auto value = [](const QString &text) { return text == QLatin1String("inf") ? 99.0 : text.toDouble(); };
    // Two encodings of one picture; a frame out of place falls far lower.
    QVERIFY2(value(match.captured(2)) >= 30.0, qPrintable(match.captured(0)));
    QVERIFY2(value(match.captured(1)) >= 38.0, qPrintable(match.captured(0)));
    // As many frames in both: the windows join without a gap or a repeat.
    int frames = 0;
    for (const QRegularExpressionMatch &line : QRegularExpression(QStringLiteral("frame=\\s*(\\d+)")).globalMatch(log))
        frames = line.captured(1).toInt();
    QCOMPARE(frames, 16 * 30);
}

constexpr Tick GradeLength = Second / 2;

void TestPreviewFidelity::renderGradedTimeline()
{
    const QString blocks = media.filePath(QStringLiteral("colour-blocks.mp4"));
    // Untagged HD, as cameras and most encoders write it: BT.709.
    QVERIFY(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       testing::colourBlocksGraph(320, 360) + QStringLiteral(",fps=30,trim=duration=1"),
                       QStringLiteral("-vf"), QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"),
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"),
                       blocks}));
    Project project;
    setHdCanvas(project);
    const MediaAsset asset = videoAsset(blocks, 1280, 720, Second);
    project.addAsset(asset);
    const QUuid track = trackOf(project, TrackKind::Video);
    const QList<testing::GradeCase> grades = testing::gradeCases();
    for (int i = 0; i < grades.size(); ++i)
        place(project, track, asset, i * GradeLength, GradeLength).effects = grades.at(i).effects;

    // Kept apart from the renderer's folder, which goes with it.
    const QString preview = media.filePath(QStringLiteral("graded-preview.mp4"));
    PreviewRenderer renderer(&project);
    const QString rendered = renderPreview(renderer);
    QVERIFY(!rendered.isEmpty());
    QVERIFY(QFile::copy(rendered, preview));
    const QString exported = exportFinely(project, media.filePath(QStringLiteral("graded.mp4")));
    QVERIFY(!exported.isEmpty());
    gradedPreview = preview;
    gradedExport = exported;
}

void TestPreviewFidelity::gradedBlocksShowTheExportsColours_data()
{
    QTest::addColumn<int>("clip");
    const QList<testing::GradeCase> grades = testing::gradeCases();
    for (int i = 0; i < grades.size(); ++i)
        QTest::newRow(qPrintable(grades.at(i).name)) << i;
}

// Every look and every effect that works on YUV pictures, on one timeline
// of an HD canvas: each block of the preview's picture shows the colour of
// the export's made as small, within 3 levels, though the preview is stored
// in BT.601 and the export in BT.709.
void TestPreviewFidelity::gradedBlocksShowTheExportsColours()
{
    QFETCH(int, clip);
    if (gradedPreview.isEmpty())
        renderGradedTimeline();
    QVERIFY(!gradedPreview.isEmpty());
    const Tick at = clip * GradeLength + GradeLength / 2;
    const QSize size(640, 360);
    const QImage previewed = frameAt(gradedPreview, at, size.width(), size.height());
    const QImage exported = frameAt(gradedExport, at, size.width(), size.height());
    QVERIFY(!previewed.isNull());
    QVERIFY(!exported.isNull());
    // The mean of the middle of each block.
    const auto blockMean = [](const QImage &image, int block) {
        const int w = image.width() / 4;
        const int h = image.height() / 2;
        const QRect inside(block % 4 * w + w / 4, block / 4 * h + h / 4, w / 2, h / 2);
        double r = 0, g = 0, b = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                r += qRed(pixel);
                g += qGreen(pixel);
                b += qBlue(pixel);
            }
        const double n = double(inside.width()) * inside.height();
        return testing::RgbLevels{r / n, g / n, b / n};
    };
    double worst = 0;
    QString worstBlock;
    for (int block = 0; block < 8; ++block) {
        const testing::RgbLevels p = blockMean(previewed, block);
        const testing::RgbLevels e = blockMean(exported, block);
        const double difference = testing::levelDifference(p, e);
        if (difference > worst) {
            worst = difference;
            worstBlock = testing::blockColours(block, p, e);
        }
    }
    qInfo().noquote() << QStringLiteral("worst difference %1 levels, %2").arg(worst, 0, 'f', 1).arg(worstBlock);
    QVERIFY2(worst <= 3, qPrintable(worstBlock));
}

QTEST_GUILESS_MAIN(TestPreviewFidelity)
#include "tst_previewfidelity.moc"
