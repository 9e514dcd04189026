/*
 * Drives ProxyService with real clips encoded by ffmpeg and checks which proxies it makes, adopts
 * or refuses, and what is left on disk after a cancel or a failure. initTestCase encodes the
 * shared clips once into a temporary folder; the service tests then build a Project in memory,
 * start a service on a proxy folder and follow it through signal spies until finished arrives.
 * Results are read back from the project's proxyPath, from the spies and from the files
 * themselves. Clips and proxy folder are shared between tests, so a test whose result depends on
 * what lies in the folder empties it first or uses a disk of its own.
 */
#include "document/project.h"
#include "media/services/proxyservice.h"
#include "media/services/wholevideo.h"
#include "media/services/workfolder.h"
#include "mediafixture.h"
#include "tests/smallfilesystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace vvs::testing;

// Qt Test runs the private slots in the order they are declared here, with initTestCase before the
// rest. The _data slot is not a test: it supplies the rows for the slot of the same name.
class TestProxyService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void makesProxyOfOnlineVideosOnly();
    void nothingToDoFinishesAtOnce();
    void adoptsOnlyWholeProxies();
    void adoptsOnlyAProxyOfThisVeryFile();
    void neverLargerThanTheSource_data();
    void neverLargerThanTheSource();
    void drainsWithoutFfmpeg();
    void twoServicesOnOneAssetAtOnce();
    void abandonedWorkFoldersAreRemoved();
    void startWhileRunningIsIgnored();
    void cancelLeavesNothingToAdopt();
    void fullDiskReportsFailureAndLeavesNoProxy();

private:
    MediaAsset asset(const QString &file, MediaKind kind) const;
    QString proxyFolder() const { return m_dir.filePath(QStringLiteral("Proxies")); }
    // The name stands for the file that lies at the path when this is called, so a test that
    // replaces a source has to keep the earlier result.
    QString targetOf(const MediaAsset &a) const { return ProxyService::proxyPathFor(a.path, proxyFolder()); }

    // Holds the clips and the proxy folder for the whole run and removes both when the test object
    // goes.
    QTemporaryDir m_dir;
};

// Fills a record by hand, without probing, so the file need not exist. The duration is one second
// in ticks, the length of the short clips; a test in which another length matters sets it
// afterwards. The tests look the asset up again by its id, which the copy in project.assets keeps.
MediaAsset TestProxyService::asset(const QString &file, MediaKind kind) const
{
    MediaAsset a;
    a.path = m_dir.filePath(file);
    a.displayName = file;
    a.kind = kind;
    a.duration = 1000000;
    return a;
}

// When a check fails here, Qt Test runs none of the tests, so they can rely on the clips being
// there.
void TestProxyService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The short clip has sound as well, so that the proxy's audio stream can be checked.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
                       "-shortest", m_dir.filePath("small.mp4")}));
    // Long enough that a proxy run is still going when the test cancels it.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=30", "-c:v", "libx264",
                       "-preset", "ultrafast", m_dir.filePath("long.mp4")}));
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", m_dir.filePath("tone.wav")}));
}

void TestProxyService::makesProxyOfOnlineVideosOnly()
{
    // A whole proxy left by another test would be adopted, and assetReady would then not be
    // emitted.
    QDir(proxyFolder()).removeRecursively();
    Project project;
    const MediaAsset video = asset("small.mp4", MediaKind::Video);
    MediaAsset offline = asset("gone.mp4", MediaKind::Video);
    offline.missing = true;
    // The two assets to pass over come first. The 0 and 1 in the progress signal below thus show
    // that skipped assets count neither in the index nor in the total.
    project.assets << asset("tone.wav", MediaKind::Audio) << offline << video;

    ProxyService service(&project);
    QSignalSpy progress(&service, &ProxyService::progress);
    QSignalSpy ready(&service, &ProxyService::assetReady);
    QSignalSpy finished(&service, &ProxyService::finished);
    QSignalSpy structure(&project, &Project::structureChanged);
    service.start(proxyFolder());
    QVERIFY(finished.wait(60000));

    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.first(), (QList<QVariant>{0, 1, QStringLiteral("small.mp4")}));
    // The argument of finished tells whether the run was cancelled. It is false here and also
    // after a run whose proxy failed; cancel makes it true.
    QCOMPARE(finished.first().first().toBool(), false);
    const QString target = targetOf(video);
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.first(), (QList<QVariant>{QVariant::fromValue(video.id), target}));
    QCOMPARE(project.asset(video.id)->proxyPath, target);
    QCOMPARE(structure.size(), 1);
    // Only the finished proxy lies in the folder.
    QCOMPARE(QDir(proxyFolder()).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});

    const QJsonObject probe = probeJson(target);
    const QJsonObject picture = probeStream(probe, "video");
    const QJsonObject sound = probeStream(probe, "audio");
    QCOMPARE(picture.value("codec_name").toString(), QStringLiteral("h264"));
    QCOMPARE(picture.value("height").toInt(), 90);
    QCOMPARE(picture.value("width").toInt(), 160);
    QCOMPARE(sound.value("codec_name").toString(), QStringLiteral("aac"));
    // The index comes first, so a player can start without reading to the end.
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.readAll();
    // indexOf gives -1 for a missing "moov", which is less than the position of "mdat", so the
    // order check alone would pass without an index.
    QVERIFY(head.indexOf("moov") >= 0);
    QVERIFY(head.indexOf("moov") < head.indexOf("mdat"));
}

void TestProxyService::nothingToDoFinishesAtOnce()
{
    Project project;
    project.assets << asset("tone.wav", MediaKind::Audio);
    ProxyService service(&project);
    QSignalSpy progress(&service, &ProxyService::progress);
    QSignalSpy finished(&service, &ProxyService::finished);
    service.start(proxyFolder());
    // finished has already come inside start(). Waiting for it here would time out, because wait()
    // counts only signals that arrive after it is called.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(progress.size(), 0);

    // Cancelling an idle service emits nothing.
    service.cancel();
    QCOMPARE(finished.size(), 1);
}

// Only a whole proxy of the asset's length is adopted; a stub or a proxy cut
// short at the proxy's name is made again.
void TestProxyService::adoptsOnlyWholeProxies()
{
    QDir(proxyFolder()).removeRecursively();
    QDir().mkpath(proxyFolder());
    Project project;
    for (const char *name : {"whole.mp4", "stub.mp4", "shorter.mp4"}) {
        // QFile::copy does not overwrite, so a file of that name has to go first.
        QFile::remove(m_dir.filePath(name));
        QVERIFY(QFile::copy(m_dir.filePath("small.mp4"), m_dir.filePath(name)));
    }
    const MediaAsset whole = asset("whole.mp4", MediaKind::Video);
    const MediaAsset stub = asset("stub.mp4", MediaKind::Video);
    MediaAsset shorter = asset("shorter.mp4", MediaKind::Video);
    shorter.duration = 30 * TicksPerSecond; // the file there holds 1 s of it
    project.assets << whole << stub << shorter;
    // The 1 s clip itself serves as a ready-made proxy: long enough for the 1 s record of
    // whole.mp4, far too short for the 30 s one of shorter.mp4.
    QVERIFY(QFile::copy(m_dir.filePath("small.mp4"), targetOf(whole)));
    QVERIFY(QFile::copy(m_dir.filePath("small.mp4"), targetOf(shorter)));
    // Opening for writing and closing at once leaves an empty file at the proxy's name.
    QFile file(targetOf(stub));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    ProxyService service(&project);
    QSignalSpy progress(&service, &ProxyService::progress);
    QSignalSpy ready(&service, &ProxyService::assetReady);
    QSignalSpy finished(&service, &ProxyService::finished);
    QSignalSpy structure(&project, &Project::structureChanged);
    service.start(proxyFolder());
    QVERIFY(project.asset(whole.id)->proxyPath.isEmpty()); // looked at in the background
    QVERIFY(finished.wait(60000));

    // Each of the three is announced, the adopted one too, and the total is 3 from the first
    // signal on.
    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.first().at(1).toInt(), 3);
    QCOMPARE(structure.size(), 2); // the adoption and the stub's new proxy
    QCOMPARE(project.asset(whole.id)->proxyPath, targetOf(whole));
    QCOMPARE(ready.size(), 1); // only a made proxy is announced
    QCOMPARE(ready.first().first().value<QUuid>(), stub.id);
    QCOMPARE(project.asset(stub.id)->proxyPath, targetOf(stub));
    QVERIFY(isWholeVideo(targetOf(stub), stub.duration));
    // Made again from a 1 s source, it is still not 30 s long: never adopted.
    QVERIFY(project.asset(shorter.id)->proxyPath.isEmpty());
    QVERIFY(!QFileInfo::exists(targetOf(shorter)));
}

// A proxy stands for the very file it was made from. A file put at the same
// path (another take of the same length) gets a proxy of its own, and the
// earlier one, which still lies in the folder, is neither adopted nor
// taken for it; one named by the asset alone, as any project's copy could
// hold, is never adopted either.
void TestProxyService::adoptsOnlyAProxyOfThisVeryFile()
{
    QDir(proxyFolder()).removeRecursively();
    QDir().mkpath(proxyFolder());
    const QString source = m_dir.filePath("take.mp4");
    // Both takes share size, rate and length and differ only in colour, so length cannot tell them
    // apart but a single pixel can.
    const auto makeTake = [&](const char *colour) {
        return runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("color=%1:size=160x90:rate=25:duration=1").arg(colour),
                          "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", source});
    };
    QVERIFY(makeTake("blue"));
    Project project;
    const MediaAsset video = asset("take.mp4", MediaKind::Video);
    project.assets << video;
    // The copy is a whole video of the right length, so only its name can keep it from being
    // adopted.
    const QString byAssetId =
        QDir(proxyFolder()).filePath(video.id.toString(QUuid::WithoutBraces) + QStringLiteral(".mp4"));
    QVERIFY(QFile::copy(m_dir.filePath("small.mp4"), byAssetId));

    ProxyService service(&project);
    QSignalSpy ready(&service, &ProxyService::assetReady);
    QSignalSpy finished(&service, &ProxyService::finished);
    service.start(proxyFolder());
    QVERIFY(finished.wait(60000));
    const QString blueProxy = targetOf(video);
    QCOMPARE(ready.size(), 1); // made, not adopted
    QCOMPARE(project.asset(video.id)->proxyPath, blueProxy);
    QVERIFY(ProxyService::isProxyOf(blueProxy, source));
    QVERIFY(!ProxyService::isProxyOf(byAssetId, source));
    // An empty path, as an asset without a proxy has, counts as no proxy of the source.
    QVERIFY(!ProxyService::isProxyOf(QString(), source));

    // Another take of the same length at the same path, a moment later.
    QTest::qWait(20);
    QVERIFY(makeTake("red"));
    QVERIFY(!ProxyService::isProxyOf(blueProxy, source));
    // The record still names the blue proxy at this point, so start() must look again at an asset
    // that already has a path.
    service.start(proxyFolder());
    QVERIFY(finished.wait(60000));
    QCOMPARE(ready.size(), 2);
    const QString redProxy = project.asset(video.id)->proxyPath;
    QVERIFY(redProxy != blueProxy && redProxy != byAssetId);
    QVERIFY(ProxyService::isProxyOf(redProxy, source));
    QVERIFY(QFileInfo::exists(blueProxy)); // another project may still name it
    // The centre of the 160 x 90 picture. The limits leave room for what lossy encoding and colour
    // conversion change: red need not come back as exactly 255, yet a blue frame fails both.
    const QRgb middle = frameOf(redProxy).pixel(80, 45);
    QVERIFY2(qRed(middle) > 180 && qBlue(middle) < 80, qPrintable(QString::number(middle, 16)));
}

// 720 lines at most, never more than the source has, and always even.
void TestProxyService::neverLargerThanTheSource_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("proxy");
    QTest::newRow("smaller than 720 lines") << QSize(640, 360) << QSize(640, 360);
    // 1080 lines shrink to 720, a factor of 2/3, and the width follows: 1920 becomes 1280.
    QTest::newRow("1080 lines") << QSize(1920, 1080) << QSize(1280, 720);
    // The height is rounded down to an even number, 241 to 240, while the width stays at 320.
    QTest::newRow("odd height") << QSize(320, 241) << QSize(320, 240);
}

void TestProxyService::neverLargerThanTheSource()
{
    QFETCH(QSize, source);
    QFETCH(QSize, proxy);
    QDir(proxyFolder()).removeRecursively();
    const QString file = m_dir.filePath(QStringLiteral("sized-%1x%2.mp4").arg(source.width()).arg(source.height()));
    // x264 refuses an odd height such as 241 with 4:2:0 chroma; with 4:4:4 it takes it.
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i",
                       QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=1").arg(source.width()).arg(source.height()),
                       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p", file}));
    Project project;
    const MediaAsset video = asset(QFileInfo(file).fileName(), MediaKind::Video);
    project.assets << video;
    ProxyService service(&project);
    QSignalSpy finished(&service, &ProxyService::finished);
    service.start(proxyFolder());
    QVERIFY(finished.wait(60000));
    const QJsonObject picture = probeStream(probeJson(project.asset(video.id)->proxyPath), "video");
    QCOMPARE(QSize(picture.value("width").toInt(), picture.value("height").toInt()), proxy);
}

void TestProxyService::drainsWithoutFfmpeg()
{
    QDir(proxyFolder()).removeRecursively();
    Project project;
    const MediaAsset video = asset("small.mp4", MediaKind::Video);
    project.assets << video;
    const QByteArray path = qgetenv("PATH");
    // No check may stand between here and the line that restores PATH: a failing one returns at
    // once and would leave the later tests without ffmpeg.
    qputenv("PATH", m_dir.filePath("no-programs-here").toUtf8());
    ProxyService service(&project);
    QSignalSpy progress(&service, &ProxyService::progress);
    QSignalSpy finished(&service, &ProxyService::finished);
    service.start(proxyFolder());
    qputenv("PATH", path);
    QCOMPARE(progress.size(), 1);
    // With no program to launch, the whole queue is worked off inside start(), so the signals are
    // there without waiting.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(project.asset(video.id)->proxyPath.isEmpty());
}

// Two editors on one project (or on a copy, which keeps the asset ids) make
// the same proxy at once: each writes its own partial file, and what ends
// at the proxy's name is whole.
void TestProxyService::twoServicesOnOneAssetAtOnce()
{
    QDir(proxyFolder()).removeRecursively();
    Project first;
    const MediaAsset video = asset("small.mp4", MediaKind::Video);
    first.assets << video;
    Project second;
    // The same record, id and path included, so both services aim at one target name.
    second.assets << video;
    ProxyService one(&first);
    ProxyService two(&second);
    QSignalSpy oneFinished(&one, &ProxyService::finished);
    QSignalSpy twoFinished(&two, &ProxyService::finished);
    one.start(proxyFolder());
    two.start(proxyFolder());
    QVERIFY(one.runningPartialPath() != two.runningPartialPath());
    QVERIFY(oneFinished.size() == 1 || oneFinished.wait(60000));
    // The second service may finish while the first is being waited for. Its signal is then
    // already counted, and wait() alone would time out.
    QVERIFY(twoFinished.size() == 1 || twoFinished.wait(60000));
    QCOMPARE(first.asset(video.id)->proxyPath, targetOf(video));
    QCOMPARE(second.asset(video.id)->proxyPath, targetOf(video));
    QVERIFY(isWholeVideo(targetOf(video), video.duration));
    // Hidden files are listed too, so a leftover partial file with a dot name would show. Folders
    // are left out, as both services are still alive.
    QCOMPARE(QDir(proxyFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(targetOf(video)).fileName()});
}

// Work folders of editors that no longer run are removed at start; a
// running one's stays.
void TestProxyService::abandonedWorkFoldersAreRemoved()
{
    QDir(proxyFolder()).removeRecursively();
    QDir folder(proxyFolder());
    QVERIFY(folder.mkpath(QStringLiteral("run-999999-deadbeef")));
    // A file inside makes the folder non-empty, so removal has to take the content along.
    QFile left(folder.filePath(QStringLiteral("run-999999-deadbeef/x.mp4")));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    // A loose partial file directly in the proxy folder has to go as well.
    QFile oldPartial(folder.filePath(QStringLiteral("x.partial.mp4")));
    QVERIFY(oldPartial.open(QIODevice::WriteOnly));
    oldPartial.close();
    // Made before the clean-up and alive in this process, so it must be the one entry left.
    WorkFolder own(proxyFolder());
    removeAbandonedWorkFolders(proxyFolder());
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(own.path()).fileName()});
}

void TestProxyService::startWhileRunningIsIgnored()
{
    QDir(proxyFolder()).removeRecursively();
    Project project;
    // The 30 s clip keeps the first run going while start() is called again.
    project.assets << asset("long.mp4", MediaKind::Video);
    ProxyService service(&project);
    QSignalSpy progress(&service, &ProxyService::progress);
    QSignalSpy finished(&service, &ProxyService::finished);
    service.start(proxyFolder());
    QCOMPARE(progress.size(), 1);
    service.start(proxyFolder());
    QCOMPARE(progress.size(), 1);
    QCOMPARE(finished.size(), 0);
    // cancel() does not emit finished itself; the signal comes later through the event loop, hence
    // the wait.
    service.cancel();
    QVERIFY(finished.wait(10000));
}

void TestProxyService::cancelLeavesNothingToAdopt()
{
    QDir(proxyFolder()).removeRecursively();
    Project project;
    const MediaAsset video = asset("long.mp4", MediaKind::Video);
    project.assets << video;
    // Declared outside the block because it is checked once more after the service is destroyed at
    // the closing brace.
    QString partial;
    {
        ProxyService service(&project);
        QSignalSpy ready(&service, &ProxyService::assetReady);
        QSignalSpy finished(&service, &ProxyService::finished);
        service.start(proxyFolder());
        partial = service.runningPartialPath();
        // Cancel once ffmpeg has written part of the file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > 0, 20000);
        // Proves that the cancel below meets a run still in progress, not one that has just ended.
        QVERIFY(finished.isEmpty());
        service.cancel();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(ready.size(), 0);
        QVERIFY(!QFileInfo::exists(partial));
        QVERIFY(!QFileInfo::exists(targetOf(video)));
        QVERIFY(project.asset(video.id)->proxyPath.isEmpty());

        // The next start makes the proxy anew instead of adopting a stub.
        QSignalSpy progress(&service, &ProxyService::progress);
        service.start(proxyFolder());
        QCOMPARE(progress.size(), 1);
        // Asked for again, since the second run need not write to the same path as the first.
        partial = service.runningPartialPath();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > 0, 20000);
    }
    // Destroying the service mid-run leaves no partial file either.
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(targetOf(video)));
}

// Runs the tests on a QCoreApplication, without a display. The slot defined below still runs, as
// its declaration in the class is what counts.
QTEST_GUILESS_MAIN(TestProxyService)
#include "tst_proxyservice.moc"

void TestProxyService::fullDiskReportsFailureAndLeavesNoProxy()
{
    SmallFileSystem disk(512 * 1024);
    if (!disk.isMounted())
        QSKIP("needs the right to mount a small tmpfs");
    // Only 64 KiB stay free of the 512 KiB, too little for the proxy of the 30 s clip, so writing
    // fails partway.
    QVERIFY(disk.leaveFree(64 * 1024));
    Project project;
    MediaAsset video = asset("long.mp4", MediaKind::Video);
    // The clip's true length, so that a file cut short by the full disk cannot pass for a whole
    // one.
    video.duration = 30 * TicksPerSecond;
    project.assets << video;
    ProxyService service(&project);
    QSignalSpy ready(&service, &ProxyService::assetReady);
    QSignalSpy failed(&service, &ProxyService::failed);
    QSignalSpy finished(&service, &ProxyService::finished);
    // Only the proxy folder lies on the small disk; the source is read from the usual folder.
    const QString folder = disk.filePath(QStringLiteral("Proxies"));
    service.start(folder);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(ready.size(), 0);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toUuid(), video.id);
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("long.mp4"));
    const QString reason = failed.first().at(2).toString();
    // The expected text comes from strerror, so it follows the system's own wording instead of a
    // fixed sentence.
    QVERIFY2(reason.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(reason));
    QVERIFY(project.assets.first().proxyPath.isEmpty());
    QStringList files;
    // The work folder's lock stays while the service lives; no video does.
    for (QDirIterator it(folder, {QStringLiteral("*.mp4")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char(' '))));
}
