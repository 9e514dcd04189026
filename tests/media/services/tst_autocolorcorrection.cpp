/*
 * Makes small test pictures with FFmpeg, puts one at a time into a one-clip project, and renders
 * the same frame before and after the colour correction is applied. The measurement comes from the
 * service through the event loop, and its result is handed to the project by the test itself. Both
 * frames take the same way through render() and back into RGB, so a difference between them comes
 * from the correction. A row then demands either a nearly unchanged frame or one with wider levels
 * and no lost detail. initTestCase() has to write the pictures first, since the rows only name
 * files.
 */
#include "document/project.h"
#include "media/render/colorspace.h"
#include "media/render/rendergraph.h"
#include "media/services/autocolorservice.h"
#include "mediafixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <set>

using namespace vvs;
using namespace vvs::testing;

namespace {

// The FFmpeg sources below repeat this size as text, and the ramps divide by 639, the last column,
// so these have to change together.
constexpr int Width = 640;
constexpr int Height = 360;

// One rendered picture, rgb24.
struct Picture
{
    // Three bytes a pixel without padding between rows; empty when the render failed.
    QByteArray rgb;

    qsizetype values() const { return rgb.size(); }
    // char may be signed: without the cast a level of 200 would read as -56.
    int value(qsizetype i) const { return uchar(rgb[i]); }
    QList<int> lumas() const
    {
        QList<int> result;
        // The weights add up to 1, so a grey keeps its level: 100, 100, 100 gives 100.
        for (qsizetype i = 0; i + 2 < rgb.size(); i += 3)
            result.append(int(std::lround(0.299 * value(i) + 0.587 * value(i + 1) + 0.114 * value(i + 2))));
        return result;
    }
};

// The luma at the given fraction of the sorted values.
int percentile(QList<int> values, double fraction)
{
    // The list is a copy, so sorting it leaves the caller's pixel order alone.
    std::sort(values.begin(), values.end());
    // The index is rounded down: of 230400 lumas, 0.01 picks index 2303 and 0.99 picks 228095. The
    // list must not be empty.
    return values.at(qsizetype(fraction * double(values.size() - 1)));
}

} // namespace

// The automatic colour correction end to end: the measurement by the real
// FFmpeg, the effects it leads to, and the frame the render makes of them,
// compared with the frame without them.
class TestAutoColorCorrection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void correction_data();
    void correction();

private:
    Picture render(const Project &project);

    QTemporaryDir m_dir;
};

void TestAutoColorCorrection::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The level is worked out for each column X: X*255/639 runs from 0 at the left to 255 at
    // column 639, and 40+X*140/639 from 40 to 180.
    const auto ramp = [this](const QString &levels, const QString &name) {
        return runFfmpeg({"-f", "lavfi", "-i",
                          QStringLiteral("nullsrc=s=640x360:d=1,format=gray,geq=lum='%1'").arg(levels), "-frames:v",
                          "1", m_dir.filePath(name)});
    };
    QVERIFY(ramp(QStringLiteral("X*255/639"), QStringLiteral("ramp.png")));
    QVERIFY(ramp(QStringLiteral("40+X*140/639"), QStringLiteral("squeezed ramp.png")));
    // The full ramp as video: black at 16 and white at 235.
    QVERIFY(runFfmpeg({"-loop", "1", "-t", "2", "-i", m_dir.filePath("ramp.png"), "-pix_fmt", "yuv420p", "-c:v",
                       "libx264", "-preset", "ultrafast", "-crf", "10", m_dir.filePath("ramp.mp4")}));
    // The look is joined straight onto the source description, so it has to start with a comma.
    const auto clip = [this](const QString &look, const QString &name) {
        return runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=640x360:r=25:d=2") + look, "-pix_fmt",
                          "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "18", m_dir.filePath(name)});
    };
    // Whites at 45 %, and blacks lifted to half grey.
    QVERIFY(clip(QStringLiteral(",lutrgb=r=val*0.45:g=val*0.45:b=val*0.45"), QStringLiteral("dark.mp4")));
    // Here 0 becomes 130 while 255 stays 255, which leaves the lower half of the range unused.
    QVERIFY(clip(QStringLiteral(",lutrgb=r=130+val*125/255:g=130+val*125/255:b=130+val*125/255"),
                 QStringLiteral("bright.mp4")));
}

// Adds a conversion to the end of the project's own filter graph and takes one raw frame from
// FFmpeg's standard output. Every failure gives an empty picture, which the size checks in
// correction() turn into a test failure.
Picture TestAutoColorCorrection::render(const Project &project)
{
    RenderGraph graph;
    QString error;
    if (!buildRenderGraph(project, graph, &error, TicksPerSecond / 2, false, true))
        return {};
    // Read back into RGB by the exact conversion the render's own RGB route
    // and the measurement use: FFmpeg's default one to rgb24 is a faster,
    // coarser one that leaves many whites a level or two short of 255, so
    // the frames before and after would be read unlike they are drawn.
    const QString readBack =
        QStringLiteral("[%1]scale=in_color_matrix=%2:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int,"
                       "format=rgb24[readback]")
            .arg(graph.videoLabel, canvasColorMatrix(project.height));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")}
                     + graph.inputArgs
                     + QStringList{QStringLiteral("-filter_complex"), graph.filterGraph + QLatin1Char(';') + readBack,
                                   QStringLiteral("-map"), QStringLiteral("[readback]"), QStringLiteral("-frames:v"),
                                   QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                                   QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    // This is false both for a run longer than a minute and for a program that could not be
    // started.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    return {ffmpeg.readAllStandardOutput()};
}

void TestAutoColorCorrection::correction_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    // Both the result expected from applyAutoColor() and the choice between the two sets of
    // checks.
    QTest::addColumn<bool>("corrected");
    // Pictures that already span the range are left alone.
    QTest::newRow("grey ramp 0-255") << "ramp.png" << int(MediaKind::Image) << false;
    QTest::newRow("grey ramp 0-255 as video") << "ramp.mp4" << int(MediaKind::Video) << false;
    // Pictures that do not are helped.
    QTest::newRow("grey ramp squeezed to 40-180") << "squeezed ramp.png" << int(MediaKind::Image) << true;
    QTest::newRow("under-exposed clip") << "dark.mp4" << int(MediaKind::Video) << true;
    QTest::newRow("over-exposed clip") << "bright.mp4" << int(MediaKind::Video) << true;
}

void TestAutoColorCorrection::correction()
{
    QFETCH(QString, file);
    QFETCH(int, kind);
    QFETCH(bool, corrected);

    Project project;
    project.width = Width;
    project.height = Height;
    project.frameRate = 25;
    MediaAsset asset;
    asset.path = m_dir.filePath(file);
    asset.displayName = file;
    asset.kind = MediaKind(kind);
    asset.duration = 2 * TicksPerSecond;
    asset.width = Width;
    asset.height = Height;
    asset.frameRate = 25;
    project.assets.append(asset);
    const QUuid clipId = project.addClip(project.addTrack(TrackKind::Video), asset.id, 0);
    // Only the first of the asset's two seconds is played.
    project.findClip(clipId)->sourceOut = TicksPerSecond;

    AutoColorService service(&project);
    QSignalSpy finished(&service, &AutoColorService::finished);
    QSignalSpy failed(&service, &AutoColorService::failed);
    QVERIFY(service.analyze(clipId));
    // Waiting for either signal lets a failed analysis end the test at once, with its own message,
    // instead of after 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !failed.isEmpty(), 30000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    const auto measurement = finished.first().at(1).value<ColorMeasurement>();
    const QString measured =
        QStringLiteral("channels %1..%2, ").arg(measurement.black).arg(measurement.white) + measurement.summary();

    // This has to come before applyAutoColor(), which changes the project that both renders read.
    const Picture before = render(project);
    QCOMPARE(before.values(), qsizetype(Width) * Height * 3);
    QCOMPARE(project.applyAutoColor(clipId, measurement), corrected);
    const Picture after = render(project);
    // Equal sizes also keep the indexing of both pictures by one counter within bounds.
    QCOMPARE(after.values(), before.values());

    if (!corrected) {
        // Tracks the worst single channel value, so one visibly changed pixel is enough to fail.
        int largest = 0;
        for (qsizetype i = 0; i < before.values(); ++i)
            largest = std::max(largest, std::abs(after.value(i) - before.value(i)));
        QVERIFY2(largest <= 2, qPrintable(measured + QStringLiteral(": changed by %1").arg(largest)));
        return;
    }

    // It helps: the levels spread wider than before ...
    const QList<int> lumaBefore = before.lumas();
    const QList<int> lumaAfter = after.lumas();
    const int spreadBefore = percentile(lumaBefore, 0.99) - percentile(lumaBefore, 0.01);
    const int spreadAfter = percentile(lumaAfter, 0.99) - percentile(lumaAfter, 0.01);
    // A spread of 100 has to grow to at least 130. The outer percentiles keep a few stray pixels
    // from deciding it.
    QVERIFY2(spreadAfter >= spreadBefore * 1.3,
             qPrintable(measured + QStringLiteral(": spread %1 -> %2").arg(spreadBefore).arg(spreadAfter)));
    // ... reaching black or white in some colour ...
    const auto [darkest, brightest] = std::minmax_element(after.rgb.cbegin(), after.rgb.cend(), [](char a, char b) {
        // Compared as signed chars, 255 would be -1 and count as darker than 0.
        return uchar(a) < uchar(b);
    });
    QVERIFY2(uchar(*darkest) <= 8 && uchar(*brightest) >= 247,
             qPrintable(measured + QStringLiteral(": %1..%2").arg(uchar(*darkest)).arg(uchar(*brightest))));
    // ... without clipping what was not clipped ...
    qsizetype newlyClipped = 0;
    for (qsizetype i = 0; i < before.values(); ++i) {
        // Values already at 0 or 255 before the correction are not held against it.
        const bool wasAtEnd = before.value(i) == 0 || before.value(i) == 255;
        const bool isAtEnd = after.value(i) == 0 || after.value(i) == 255;
        newlyClipped += isAtEnd && !wasAtEnd;
    }
    // One value in a hundred may be clipped: 6912 of the 691200.
    QVERIFY2(newlyClipped <= before.values() / 100,
             qPrintable(measured + QStringLiteral(": %1 values clipped").arg(newlyClipped)));
    // ... or crushing levels together.
    const auto distinct = [](const QList<int> &values) { return std::set<int>(values.cbegin(), values.cend()).size(); };
    // Lumas are whole numbers, so neighbours that fall together, say 100 and 101 both becoming
    // 120, lower the count.
    QVERIFY2(distinct(lumaAfter) >= distinct(lumaBefore),
             qPrintable(measured + QStringLiteral(": %1 -> %2 levels").arg(distinct(lumaBefore)).arg(distinct(lumaAfter))));
}

QTEST_GUILESS_MAIN(TestAutoColorCorrection)
#include "tst_autocolorcorrection.moc"
