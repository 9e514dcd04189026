// Every canvas frame a clip covers shows its picture, and none after it:
// slowed, sped up, ramped, cut into speed pieces, reversed or frozen, in
// the export and in the composed preview. Checked with real ffmpeg runs on a small generated
// picture over the black canvas.
#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"

#include "exportfixture.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace vvs;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int RenderWaitMs = 180000;
constexpr int Width = 160;
constexpr int Height = 90;

// The mean brightness of every picture of a file, made 16x9 on the way.
QList<int> frameLevels(const QString &path)
{
    QList<int> levels;
    for (const QByteArray &frame : testing::greyFrames(path, 16, 9)) {
        int sum = 0;
        for (const char level : frame)
            sum += quint8(level);
        levels << sum / int(frame.size());
    }
    return levels;
}

// The frames from `from` up to `to` that show the black canvas (the
// picture is light grey).
QList<int> canvasFrames(const QList<int> &levels, qsizetype from, qsizetype to)
{
    QList<int> frames;
    for (qsizetype n = from; n < std::min(to, levels.size()); ++n)
        if (levels[n] < 64)
            frames << int(n);
    return frames;
}

} // namespace

class TestClipFrameCover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyCoveredFrameShowsThePicture_data();
    void everyCoveredFrameShowsThePicture();

private:
    QString source(int rate);

    QTemporaryDir m_dir;
};

void TestClipFrameCover::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    for (const int rate : {30, 24}) {
        QVERIFY(testing::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("color=c=0xc0c0c0:s=%1x%2:r=%3:d=3")
                                        .arg(Width)
                                        .arg(Height)
                                        .arg(rate),
                                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                    QStringLiteral("yuv420p"), source(rate)}));
    }
}

void TestClipFrameCover::init()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Preview"))
        .removeRecursively();
}

QString TestClipFrameCover::source(int rate)
{
    return m_dir.filePath(QStringLiteral("grey%1.mp4").arg(rate));
}

void TestClipFrameCover::everyCoveredFrameShowsThePicture_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("speedEnd");   // 0: no ramp
    QTest::addColumn<QString>("treatment"); // "reverse", or an opening transition
    QTest::addColumn<QString>("preset");    // a speed-ramp preset cutting the clip into pieces
    QTest::addColumn<Tick>("freeze");       // a freeze frame this long instead of the source
    QTest::addColumn<int>("sourceRate");
    QTest::addColumn<double>("canvasRate");
    QTest::addColumn<Tick>("sourceLength");

    // One second of source, whatever its speed: 0.1 makes a 10 s clip,
    // which the preview renders in windows that begin inside it.
    for (const double speed : {0.1, 0.25, 0.5, 0.75, 2.0, 10.0})
        QTest::addRow("speed %g", speed) << speed << 0.0 << QString() << QString() << Tick(0) << 30 << 30.0 << Second;
    QTest::newRow("speed 0.5 reversed") << 0.5 << 0.0 << QStringLiteral("reverse") << QString() << Tick(0) << 30 << 30.0
                                        << Second;
    // Its wipe's mask streams run beside the picture up to its end.
    QTest::newRow("speed 0.5 opening with a wipe") << 0.5 << 0.0 << QStringLiteral("wipe-left") << QString() << Tick(0)
                                                   << 30 << 30.0 << Second;
    QTest::newRow("ramp from 0.3 to 0.6") << 0.3 << 0.6 << QString() << QString() << Tick(0) << 30 << 30.0 << Second;
    QTest::newRow("slow-focus preset") << 1.0 << 0.0 << QString() << QStringLiteral("slow-focus") << Tick(0) << 30
                                       << 30.0 << 3 * Second;
    QTest::newRow("accelerate preset") << 1.0 << 0.0 << QString() << QStringLiteral("accelerate") << Tick(0) << 30
                                       << 30.0 << 3 * Second;
    // Ends a third of a frame into its last canvas frame.
    QTest::newRow("freeze frame of 1.04 s") << 1.0 << 0.0 << QString() << QString() << Tick(1040000) << 30 << 30.0
                                            << Second;
    // Fewer pictures a second than the canvas: the last one lies more than
    // half a canvas frame before the clip's last frame.
    QTest::newRow("24 fps source on a 60 fps canvas") << 1.0 << 0.0 << QString() << QString() << Tick(0) << 24 << 60.0
                                                      << Second;
}

void TestClipFrameCover::everyCoveredFrameShowsThePicture()
{
    QFETCH(double, speed);
    QFETCH(double, speedEnd);
    QFETCH(QString, treatment);
    QFETCH(QString, preset);
    QFETCH(Tick, freeze);
    QFETCH(int, sourceRate);
    QFETCH(double, canvasRate);
    QFETCH(Tick, sourceLength);

    Project project;
    project.width = Width;
    project.height = Height;
    project.frameRate = canvasRate;
    const MediaAsset asset = testing::videoAsset(source(sourceRate), Width, Height, 3 * Second, sourceRate);
    project.addAsset(asset);
    const QUuid id = project.addClip(project.tracks.at(0).id, asset.id, 0);
    Clip *clip = project.findClip(id);
    QVERIFY(clip);
    clip->sourceIn = 0;
    clip->sourceOut = sourceLength;
    clip->speed = speed;
    clip->speedEnd = speedEnd;
    clip->reverse = treatment == QLatin1String("reverse");
    const Tick opening = treatment.startsWith(QLatin1String("wipe-")) ? Second / 2 : 0;
    if (opening > 0) {
        clip->transitionIn = treatment;
        clip->transitionInDuration = opening;
    }
    if (freeze > 0) {
        clip->freezeFrame = true;
        clip->freezeFrameAt = Second / 2;
        clip->freezeDuration = freeze;
    }
    if (!preset.isEmpty())
        QVERIFY(project.applySpeedRamp(id, preset));
    // Half a second of canvas after the clip, then a plain clip: the clip's
    // picture stays inside its own frames.
    const Tick gapEnd = project.duration() + Second / 2;
    Clip *after = project.findClip(project.addClip(project.tracks.at(0).id, asset.id, gapEnd));
    QVERIFY(after);
    after->sourceIn = 0;
    after->sourceOut = Second;
    const auto frameAtOrAfter = [canvasRate](Tick t) {
        return int(std::ceil(double(t) / Second * canvasRate - 0.000001));
    };
    const int covered = frameAtOrAfter(gapEnd - Second / 2);
    const int next = frameAtOrAfter(gapEnd);
    const int frames = frameAtOrAfter(project.duration());
    // A wipe shows the canvas where it has not yet passed, by design.
    const int opened = frameAtOrAfter(opening);

    ExportService service;
    const QString exported = m_dir.filePath(QStringLiteral("%1.mp4").arg(QTest::currentDataTag()));
    const testing::ExportOutcome outcome =
        testing::runExport(service, project, exported, ExportSettings(), RenderWaitMs);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));

    const QString preview = m_dir.filePath(QStringLiteral("%1 preview.mp4").arg(QTest::currentDataTag()));
    QVERIFY(testing::renderComposedPreview(project, preview, RenderWaitMs));

    QStringList faults;
    for (const auto &[what, path] : {std::pair{"export", exported}, std::pair{"preview", preview}}) {
        const QList<int> levels = frameLevels(path);
        const QList<int> black = canvasFrames(levels, opened, covered);
        const QList<int> gap = canvasFrames(levels, covered, next);
        const QList<int> blackAfter = canvasFrames(levels, next, levels.size());
        qInfo().noquote() << what << "frames" << levels.size() << "of the clip showing the canvas" << black.size()
                          << QDebug::toString(black) << "of the gap" << gap.size() << "of" << next - covered;
        if (levels.size() != frames || !black.isEmpty() || gap.size() != next - covered || !blackAfter.isEmpty())
            faults << QStringLiteral("%1: %2 frames, canvas at %3 of the %4 the clip covers, at %5 of the %6 after it")
                          .arg(QLatin1String(what))
                          .arg(levels.size())
                          .arg(QDebug::toString(black))
                          .arg(covered)
                          .arg(gap.size())
                          .arg(next - covered);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
}

QTEST_GUILESS_MAIN(TestClipFrameCover)
#include "tst_clipframecover.moc"
