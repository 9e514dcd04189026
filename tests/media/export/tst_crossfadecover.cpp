// A crossfade between two shots of one flat grey keeps its brightness when
// the incoming shot covers the canvas through the whole overlap, keys and
// all; where it leaves part of the canvas bare, the outgoing shot still
// fades there. Checked on real exports and composed previews.
#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"

#include "exportfixture.h"

#include <QDir>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

namespace {

constexpr Tick Second = TicksPerSecond;
constexpr int RenderWaitMs = 180000;
constexpr int Width = 160;
constexpr int Height = 90;
constexpr int ShotFrame = 10;    // the outgoing shot alone
constexpr int MidFadeFrame = 52; // 1.733 s: the overlap runs from 1.5 s to 2 s

double meanLevel(const QByteArray &frame, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += quint8(frame[y * Width + x]);
    return sum / (area.width() * area.height());
}

Keyframe key(double seconds, double value)
{
    return Keyframe{Tick(std::llround(seconds * Second)), value, Interpolation::Linear};
}

} // namespace

class TestCrossfadeCover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void crossfadeKeepsItsBrightness_data();
    void crossfadeKeepsItsBrightness();

private:
    QTemporaryDir m_dir;
    QString m_grey;
};

void TestCrossfadeCover::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_grey = m_dir.filePath(QStringLiteral("grey.mp4"));
    QVERIFY(testing::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("color=c=0x808080:s=%1x%2:r=30:d=3").arg(Width).arg(Height),
                                QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"), m_grey}));
}

void TestCrossfadeCover::init()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Preview"))
        .removeRecursively();
}

void TestCrossfadeCover::crossfadeKeepsItsBrightness_data()
{
    QTest::addColumn<QList<Keyframe>>("scale"); // both axes; empty: 1
    QTest::addColumn<double>("scaleValue");
    QTest::addColumn<QList<Keyframe>>("x");
    QTest::addColumn<bool>("uncovers"); // the incoming shot leaves a corner bare mid-fade

    // Key times count from the incoming shot's start; the overlap is its first half second.
    QTest::newRow("still shot") << QList<Keyframe>{} << 1.0 << QList<Keyframe>{} << false;
    QTest::newRow("slow zoom in") << QList<Keyframe>{key(0, 1.0), key(2, 1.2)} << 1.0 << QList<Keyframe>{} << false;
    QTest::newRow("zoom back to 1") << QList<Keyframe>{key(0, 1.2), key(0.5, 1.0)} << 1.0 << QList<Keyframe>{}
                                    << false;
    // Zoomed in far enough for its pan to stay on the canvas until its
    // keys, after the overlap, take it past the edge.
    QTest::newRow("pan keyed after the overlap") << QList<Keyframe>{} << 1.5 << QList<Keyframe>{key(1, 0), key(2, 60)}
                                                 << false;
    QTest::newRow("shrinks below the canvas") << QList<Keyframe>{key(0, 1.0), key(0.5, 0.5)} << 1.0
                                              << QList<Keyframe>{} << true;
}

void TestCrossfadeCover::crossfadeKeepsItsBrightness()
{
    QFETCH(QList<Keyframe>, scale);
    QFETCH(double, scaleValue);
    QFETCH(QList<Keyframe>, x);
    QFETCH(bool, uncovers);

    Project project;
    project.width = Width;
    project.height = Height;
    project.frameRate = 30;
    const MediaAsset asset = testing::videoAsset(m_grey, Width, Height, 3 * Second);
    project.addAsset(asset);
    const QUuid track = project.tracks.at(0).id;
    for (const Tick start : {Tick(0), 2 * Second}) {
        Clip *shot = project.findClip(project.addClip(track, asset.id, start));
        QVERIFY(shot);
        shot->sourceIn = 0;
        shot->sourceOut = 2 * Second;
    }
    const QUuid incoming = project.tracks.at(0).clips.last().id;
    QVERIFY(project.applyCrossfade(incoming, Second / 2));
    Clip *shot = project.findClip(incoming);
    shot->transform.scaleX.value = shot->transform.scaleY.value = scaleValue;
    shot->transform.scaleX.keyframes = shot->transform.scaleY.keyframes = scale;
    shot->transform.x.keyframes = x;

    ExportService service;
    const QString exported = m_dir.filePath(QStringLiteral("%1.mp4").arg(QTest::currentDataTag()));
    const testing::ExportOutcome outcome =
        testing::runExport(service, project, exported, ExportSettings(), RenderWaitMs);
    QVERIFY2(outcome.ok, qPrintable(outcome.startError + outcome.message));

    const QString preview = m_dir.filePath(QStringLiteral("%1 preview.mp4").arg(QTest::currentDataTag()));
    QVERIFY(testing::renderComposedPreview(project, preview, RenderWaitMs));

    const QRect whole(0, 0, Width, Height);
    const QRect corner(0, 0, 12, 8);
    QStringList faults;
    for (const auto &[what, path] : {std::pair{"export", exported}, std::pair{"preview", preview}}) {
        const QList<QByteArray> frames = testing::greyFrames(path, Width, Height);
        if (frames.size() <= MidFadeFrame) {
            faults << QStringLiteral("%1: %2 frames").arg(QLatin1String(what)).arg(frames.size());
            continue;
        }
        const double shotLevel = meanLevel(frames[ShotFrame], whole);
        const double midFade = meanLevel(frames[MidFadeFrame], whole);
        const double bareCorner = meanLevel(frames[MidFadeFrame], corner);
        qInfo().noquote() << what << "shot" << shotLevel << "mid-fade" << midFade << "corner" << bareCorner;
        // Where the incoming shot covers the corner too, the outgoing one
        // stays whole under it; where it leaves it bare, the outgoing one
        // fades there, to about half at mid-fade.
        const bool kept = uncovers ? bareCorner > shotLevel * 0.3 && bareCorner < shotLevel * 0.75
                                   : std::abs(midFade - shotLevel) <= shotLevel * 0.03;
        if (!kept)
            faults << QStringLiteral("%1: shot %2, mid-fade %3, corner %4")
                          .arg(QLatin1String(what))
                          .arg(shotLevel)
                          .arg(midFade)
                          .arg(bareCorner);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
}

QTEST_GUILESS_MAIN(TestCrossfadeCover)
#include "tst_crossfadecover.moc"
