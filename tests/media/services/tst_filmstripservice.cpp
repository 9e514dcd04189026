/*
 * Checks how a clip becomes one picture of 60 tiles, each 64x36 and spread evenly over the clip's
 * length. Clips whose colour or brightness tells the time are made with ffmpeg once, before the
 * tests; two tests then look at the ffmpeg arguments and the strip's name alone, while the others
 * send requests to a service, wait for its signals and read pixels or files back. An existing
 * strip is not made again and gives no signal, so a test that waits for a strip needs a pair of
 * clip and strip folder that no earlier test has used.
 */
#include "media/services/filmstripservice.h"
#include "mediafixture.h"
#include "tests/smallfilesystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace vvs::testing;

namespace {

// Red for the first half of the clip, blue for the second.
bool makeTwoColourClip(const QString &path, int width, int height, int seconds, int gop)
{
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    const QString half = QString::number(seconds / 2.0);
    // The two colours last half the length each and are joined into one stream, so a 150 s clip
    // turns blue at 75 s. The gop counts frames: at 25 per second, 50 puts key frames at most 2 s
    // apart.
    return runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("color=red:size=%1:rate=25:duration=%2").arg(size, half),
                      "-f", "lavfi", "-i", QStringLiteral("color=blue:size=%1:rate=25:duration=%2").arg(size, half),
                      "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]", "-c:v", "libx264", "-preset",
                      "ultrafast", "-g", QString::number(gop), "-pix_fmt", "yuv420p", path});
}

// Brightness that rises with time: 40 at 0 s to 240 at the end, so that a
// tile tells which instant it shows. One key frame every `gop` frames.
bool makeRampClip(const QString &path, int width, int height, int seconds, int gop, const QString &sar = "1")
{
    // In a 150 s clip the brightness at 75 s is 40+75*200/150 = 140. The floor of 40 keeps even
    // the first frame apart from the black of padding and unfilled tiles.
    const QString source = QStringLiteral("color=black:size=%1x%2:rate=25:duration=%3,format=gray,"
                                          "geq=lum='40+T*200/%3',setsar=%4")
                               .arg(width)
                               .arg(height)
                               .arg(seconds)
                               .arg(sar);
    // A scene change threshold of 0 stops the encoder from adding key frames of its own, so that
    // their spacing is the gop and nothing else.
    return runFfmpeg({"-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset", "ultrafast", "-g",
                      QString::number(gop), "-sc_threshold", "0", "-pix_fmt", "yuv420p", path});
}

// Lossy coding and scaling shift the colours a little, hence the wide limits. Black fails both
// tests, so an unfilled tile passes for neither half.
bool isReddish(QRgb c) { return qRed(c) > 180 && qBlue(c) < 80; }
bool isBluish(QRgb c) { return qBlue(c) > 180 && qRed(c) < 80; }

} // namespace

class TestFilmstripService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void stripPath();
    void stripOfShortClip();
    void longClipTilesStayInTheirSlots();
    void sparseKeyFramesFillEveryTileNearItsTime();
    void tilesTakeTheShownShape();
    void requestsThatDoNothing();
    void fullDiskLeavesNoStripUnderItsName();

private:
    // Leaves width and height unset, so the picture's shape is left to ffmpeg unless a test fills
    // them in.
    MediaAsset videoAsset(const QString &file, Tick duration) const;
    // The strip the service makes of the asset; a null image when it made none.
    QImage stripOf(const MediaAsset &asset) const;
    // stripOfShortClip asks for a strip here before any test has created the folder, so the
    // service has to create it.
    QString folder() const { return m_dir.filePath(QStringLiteral("Filmstrips")); }

    QTemporaryDir m_dir;
};

MediaAsset TestFilmstripService::videoAsset(const QString &file, Tick duration) const
{
    MediaAsset a;
    a.path = m_dir.filePath(file);
    a.kind = MediaKind::Video;
    a.duration = duration;
    return a;
}

QImage TestFilmstripService::stripOf(const MediaAsset &asset) const
{
    // Use this once per clip: a second request would find the strip in place, send no signal and
    // end in a null image after the full minute.
    FilmstripService service;
    QSignalSpy ready(&service, &FilmstripService::ready);
    service.request(asset, folder());
    // The wait counts signals that arrive after it begins, so ready has to come through the event
    // loop and not from inside request().
    if (!ready.wait(60000))
        return {};
    return QImage(FilmstripService::stripPathFor(asset, folder()));
}

void TestFilmstripService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(makeTwoColourClip(m_dir.filePath("short.mp4"), 120, 90, 2, 250));
    QVERIFY(makeTwoColourClip(m_dir.filePath("long.mp4"), 64, 36, 150, 50));
    // 250 frames at 25 per second make the 10 s, which is longer than the 2.5 s that a tile of
    // this clip covers.
    QVERIFY(makeRampClip(m_dir.filePath("sparse.mp4"), 64, 36, 150, 250)); // a key frame every 10 s
    QVERIFY(makeRampClip(m_dir.filePath("anamorphic.mp4"), 48, 36, 2, 250, "4/3"));
}

void TestFilmstripService::arguments_data()
{
    // The rate is 60 tiles over the length in seconds, with 60 as its ceiling: 2 s gives 30, 119 s
    // gives 0.504202, and 10 ms would give 6000 but stays at 60.
    QTest::addColumn<Tick>("duration");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("keyFramesOnly");
    QTest::addColumn<QString>("scale");

    // Expected when the shown size is unknown: ffmpeg itself then fits the stored picture into the
    // tile.
    const QString ownShape = QStringLiteral("scale=64:36:force_original_aspect_ratio=decrease");
    QTest::newRow("2 s") << Tick(2000000) << QSize() << "30.000000" << false << ownShape;
    QTest::newRow("10 min") << Tick(600000000) << QSize() << "0.100000" << true << ownShape;
    // The turning point: from 2 s per tile on, decoding key frames alone is enough. The next row,
    // at 119/60 = 1.98 s per tile, still decodes every frame.
    QTest::newRow("2 min: 2 s per tile") << Tick(120000000) << QSize() << "0.500000" << true << ownShape;
    QTest::newRow("just under 2 min") << Tick(119000000) << QSize() << "0.504202" << false << ownShape;
    QTest::newRow("no duration") << Tick(0) << QSize() << "60.000000" << false << ownShape;
    QTest::newRow("10 ms") << Tick(10000) << QSize() << "60.000000" << false << ownShape;
    QTest::newRow("16:9 fills the tile") << Tick(2000000) << QSize(1920, 1080) << "30.000000" << false
                                         << "scale=64:36,setsar=1";
    // A known size is fitted here and not by ffmpeg. 768x576 is limited by the height: 36*768/576
    // = 48. The portrait row gives 36*1080/1920 = 20.25, cut to 20, and the very wide one is
    // limited by the width: 64*500/2000 = 16.
    QTest::newRow("PAL 4:3 as shown") << Tick(2000000) << QSize(768, 576) << "30.000000" << false
                                      << "scale=48:36,setsar=1";
    QTest::newRow("portrait phone clip") << Tick(2000000) << QSize(1080, 1920) << "30.000000" << false
                                         << "scale=20:36,setsar=1";
    QTest::newRow("very wide") << Tick(2000000) << QSize(2000, 500) << "30.000000" << false
                               << "scale=64:16,setsar=1";
}

void TestFilmstripService::arguments()
{
    QFETCH(Tick, duration);
    QFETCH(QSize, shown);
    QFETCH(QString, rate);
    QFETCH(bool, keyFramesOnly);
    QFETCH(QString, scale);
    // Commas and brackets mean something in a filter graph, and the space would split a shell
    // command. The name has to come through unchanged, as an argument of its own.
    FilmstripJob job{QUuid::createUuid(), "/media/a clip,[x].mp4", "/cache/s.strip.png", duration};
    // A default QSize is -1 by -1; the job takes 0 for an unknown size.
    job.width = std::max(shown.width(), 0);
    job.height = std::max(shown.height(), 0);
    QStringList expected{"-nostdin", "-y"};
    // This must stand before -i, since it is an option for decoding the input.
    if (keyFramesOnly)
        expected << "-skip_frame" << "nokey";
    // fps gives one frame per tile, and tpad repeats the last frame without end, so the 60 tiles
    // fill even when the clip runs out early. As that stream never ends by itself, -frames:v 1 is
    // what stops ffmpeg after the first full strip.
    expected << "-i" << job.source << "-vf"
             << QStringLiteral("fps=%1%2,tpad=stop_mode=clone:stop=-1,%3,"
                               "pad=64:36:(ow-iw)/2:(oh-ih)/2:color=black,tile=60x1")
                    .arg(rate, keyFramesOnly ? ":eof_action=pass" : "", scale)
             << "-frames:v" << "1" << "-update" << "1" << job.target;
    QCOMPARE(filmstripArguments(job), expected);
}

// A strip is named by its file as it is: two assets of one file share it,
// and the same path holding another file (a new time) names another strip.
void TestFilmstripService::stripPath()
{
    // Works on a copy because its time is changed below, and the shared clip's time is part of its
    // strip's name.
    const QString copy = m_dir.filePath("renamed.mp4");
    QVERIFY(QFile::copy(m_dir.filePath("short.mp4"), copy));
    const MediaAsset one = videoAsset("renamed.mp4", 2000000);
    const MediaAsset other = videoAsset("renamed.mp4", 2000000);
    const QString path = FilmstripService::stripPathFor(one, "/cache/Filmstrips");
    QVERIFY(path.startsWith(QStringLiteral("/cache/Filmstrips/")) && path.endsWith(QStringLiteral(".strip.png")));
    QCOMPARE(FilmstripService::stripPathFor(other, "/cache/Filmstrips"), path);
    // The same bytes under another name still get a strip of their own.
    QVERIFY(FilmstripService::stripPathFor(videoAsset("short.mp4", 2000000), "/cache/Filmstrips") != path);

    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // A full minute ahead, so that the time differs even where the file system stores it coarsely.
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    // The asset is the same object as before: the name is worked out from the file at each call,
    // not kept from the first one.
    QVERIFY(FilmstripService::stripPathFor(one, "/cache/Filmstrips") != path);
    QVERIFY(QFile::remove(copy));
}

void TestFilmstripService::stripOfShortClip()
{
    FilmstripService service;
    QSignalSpy ready(&service, &FilmstripService::ready);
    const MediaAsset asset = videoAsset("short.mp4", 2000000);
    service.request(asset, folder());
    QVERIFY(ready.wait(30000));
    const QString strip = FilmstripService::stripPathFor(asset, folder());
    QCOMPARE(ready.first(), (QList<QVariant>{QVariant::fromValue(asset.id), strip}));

    const QImage image(strip);
    // 60 tiles of 64 pixels side by side make 3840.
    QCOMPARE(image.size(), QSize(3840, 36));
    // A 4:3 picture in a 16:9 tile: black bars left and right, picture centred.
    QCOMPARE(qGray(image.pixel(2, 18)), 0);
    QVERIFY(isReddish(image.pixel(32, 18)));
    // Each tile covers 2/60 s. Tile 29 starts at 0.967 s, just before the change at 1 s, and tile
    // 31 at 1.033 s, just after it. Tile 30 falls on the change and is left out.
    QVERIFY(isReddish(image.pixel(29 * 64 + 32, 18)));
    QVERIFY(isBluish(image.pixel(31 * 64 + 32, 18)));
    QVERIFY(isBluish(image.pixel(59 * 64 + 32, 18)));
}

void TestFilmstripService::longClipTilesStayInTheirSlots()
{
    // Key frames every 2 s; the colour changes at 75 s, in the middle of
    // tile 30's slot (2.5 s per tile).
    const QImage image = stripOf(videoAsset("long.mp4", 150000000));
    QCOMPARE(image.size(), QSize(3840, 36));
    for (int tile = 0; tile < 60; ++tile) {
        if (tile == 30)
            continue;
        // The middle of the tile, clear of its edges and of its neighbours.
        const QRgb c = image.pixel(tile * 64 + 32, 18);
        QVERIFY2(tile < 30 ? isReddish(c) : isBluish(c), qPrintable(QString::number(tile)));
    }
}

void TestFilmstripService::sparseKeyFramesFillEveryTileNearItsTime()
{
    // Key frames every 10 s, four tiles per key frame: each tile shows the
    // key frame at or before its slot, and the slots after the last key
    // frame repeat it instead of staying black.
    const QImage image = stripOf(videoAsset("sparse.mp4", 150000000));
    QCOMPARE(image.size(), QSize(3840, 36));
    for (int tile = 0; tile < 60; ++tile) {
        const int level = qGray(image.pixel(tile * 64 + 32, 18));
        // Turns the ramp around to get the instant from the brightness: 140 gives 100*150/200 = 75
        // s. One step of grey is 0.75 s, which is why the check below allows 2 s more on both
        // sides.
        const double shown = (level - 40) * 150.0 / 200.0;
        const double slot = tile * 2.5;
        // Tile 10 has its slot at 25 s and may show 13 s to 29.5 s. Tile 59, at 147.5 s, repeats
        // the key frame of 140 s, which is within its limit of 135.5 s.
        QVERIFY2(level > 30 && shown <= slot + 2.5 + 2 && shown >= slot - 10 - 2,
                 qPrintable(QStringLiteral("tile %1 shows %2 s").arg(tile).arg(shown)));
    }
}

void TestFilmstripService::tilesTakeTheShownShape()
{
    // 48x36 stored with pixels a third wider than tall: shown as 64x36, it
    // fills its tile from edge to edge.
    MediaAsset asset = videoAsset("anamorphic.mp4", 2000000);
    asset.width = 64;
    asset.height = 36;
    const QImage image = stripOf(asset);
    QCOMPARE(image.size(), QSize(3840, 36));
    // Fitted as stored, 48 wide, the picture would leave bars of 8 pixels, and x = 1 and x = 62
    // would be black.
    for (const int x : {1, 32, 62})
        QVERIFY2(qGray(image.pixel(x, 18)) > 30, qPrintable(QString::number(x)));
}

void TestFilmstripService::requestsThatDoNothing()
{
    FilmstripService service;
    QSignalSpy ready(&service, &FilmstripService::ready);

    // Fresh names, so that no strip of an earlier test answers for them.
    for (const char *name : {"never.mp4", "done.mp4", "first.mp4", "second.mp4"})
        QVERIFY(QFile::copy(m_dir.filePath("short.mp4"), m_dir.filePath(name)));
    MediaAsset audio = videoAsset("never.mp4", 2000000);
    audio.kind = MediaKind::Audio;
    MediaAsset image = audio;
    image.kind = MediaKind::Image;
    MediaAsset offline = videoAsset("never.mp4", 2000000);
    offline.missing = true;
    MediaAsset noPath = videoAsset(QString(), 2000000);
    noPath.path.clear();
    MediaAsset done = videoAsset("done.mp4", 2000000);
    QDir().mkpath(folder());
    // An empty file stands for a strip already made. Its size is still 0 at the end if the service
    // left it alone.
    QFile existing(FilmstripService::stripPathFor(done, folder()));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    for (const MediaAsset &a : {audio, image, offline, noPath, done})
        service.request(a, folder());

    // A file ffmpeg cannot read makes no strip and says nothing.
    QFile junk(m_dir.filePath("junk.mp4"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a video");
    junk.close();
    const MediaAsset unreadable = videoAsset("junk.mp4", 2000000);
    // Asked for ahead of the two good clips, so their strips also show that a failed run does not
    // hold up later requests.
    service.request(unreadable, folder());

    // Twice for the one being made, twice for a queued one: each made once.
    const MediaAsset first = videoAsset("first.mp4", 2000000);
    const MediaAsset second = videoAsset("second.mp4", 2000000);
    service.request(first, folder());
    service.request(first, folder());
    service.request(second, folder());
    service.request(second, folder());
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 30000);
    // Leaves time for a surplus signal to arrive; without the pause, a clip made twice could go
    // unnoticed.
    QTest::qWait(300);
    QCOMPARE(ready.size(), 2);
    // Strips are reported in the order they were asked for.
    QCOMPARE(ready.at(0).first().value<QUuid>(), first.id);
    QCOMPARE(ready.at(1).first().value<QUuid>(), second.id);
    for (const MediaAsset &a : {audio, image, offline, unreadable})
        QVERIFY(!QFileInfo::exists(FilmstripService::stripPathFor(a, folder())));
    QCOMPARE(QFileInfo(existing.fileName()).size(), 0);
}

void TestFilmstripService::fullDiskLeavesNoStripUnderItsName()
{
    SmallFileSystem disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP("needs the right to mount a small tmpfs");
    // The strip of a flat picture packs into a few KB: no room at all.
    QVERIFY(disk.leaveFree(0));
    // The name x serves to get the mount's own folder, so the strip would lie directly beside the
    // ballast that fills the disk.
    const QString stripFolder = QFileInfo(disk.filePath(QStringLiteral("x"))).absolutePath();
    FilmstripService service;
    QSignalSpy ready(&service, &FilmstripService::ready);
    QSignalSpy failed(&service, &FilmstripService::failed);
    const MediaAsset asset = videoAsset("short.mp4", 2000000);
    service.request(asset, stripFolder);
    QVERIFY(failed.wait(30000));
    QCOMPARE(ready.size(), 0);
    QCOMPARE(failed.first().first().toUuid(), asset.id);
    const QString reason = failed.first().at(1).toString();
    // The reason has to carry the system's own words for a full disk, so the test compares with
    // strerror and not with a fixed text.
    QVERIFY2(reason.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(reason));
    // Hidden files are listed too, so a half-written file under a dotted temporary name would also
    // be caught.
    QCOMPARE(QDir(stripFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ballast")});
    // Asked again at once (the timeline asks at every paint): not run again.
    service.request(asset, stripFolder);
    QCOMPARE(failed.size(), 1);
}

// Needs no display: QImage works without a GUI application. The include below is required because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestFilmstripService)
#include "tst_filmstripservice.moc"
