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
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;
using namespace vvs::testing;

class TestProxyService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void makesProxyOfOnlineVideosOnly();
    void nothingToDoFinishesAtOnce();
    void adoptsOnlyWholeProxies();
    void drainsWithoutFfmpeg();
    void twoServicesOnOneAssetAtOnce();
    void abandonedWorkFoldersAreRemoved();
    void startWhileRunningIsIgnored();
    void cancelLeavesNothingToAdopt();
    void fullDiskReportsFailureAndLeavesNoProxy();

private:
    MediaAsset asset(const QString &file, MediaKind kind) const;
    QString proxyFolder() const { return m_dir.filePath(QStringLiteral("Proxies")); }
    QString targetOf(const MediaAsset &a) const
    {
        return QDir(proxyFolder()).filePath(a.id.toString(QUuid::WithoutBraces) + QStringLiteral(".mp4"));
    }

    QTemporaryDir m_dir;
};

MediaAsset TestProxyService::asset(const QString &file, MediaKind kind) const
{
    MediaAsset a;
    a.path = m_dir.filePath(file);
    a.displayName = file;
    a.kind = kind;
    a.duration = 1000000;
    return a;
}

void TestProxyService::initTestCase()
{
    QVERIFY(m_dir.isValid());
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
    QDir(proxyFolder()).removeRecursively();
    Project project;
    const MediaAsset video = asset("small.mp4", MediaKind::Video);
    MediaAsset offline = asset("gone.mp4", MediaKind::Video);
    offline.missing = true;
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
    QCOMPARE(picture.value("height").toInt(), 720);
    QCOMPARE(picture.value("width").toInt(), 1280);
    QCOMPARE(sound.value("codec_name").toString(), QStringLiteral("aac"));
    // The index comes first, so a player can start without reading to the end.
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.readAll();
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
    const MediaAsset whole = asset("small.mp4", MediaKind::Video);
    const MediaAsset stub = asset("small.mp4", MediaKind::Video);
    MediaAsset shorter = asset("small.mp4", MediaKind::Video);
    shorter.duration = 30 * TicksPerSecond; // the file there holds 1 s of it
    project.assets << whole << stub << shorter;
    QVERIFY(QFile::copy(m_dir.filePath("small.mp4"), targetOf(whole)));
    QVERIFY(QFile::copy(m_dir.filePath("small.mp4"), targetOf(shorter)));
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

void TestProxyService::drainsWithoutFfmpeg()
{
    QDir(proxyFolder()).removeRecursively();
    Project project;
    const MediaAsset video = asset("small.mp4", MediaKind::Video);
    project.assets << video;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", m_dir.filePath("no-programs-here").toUtf8());
    ProxyService service(&project);
    QSignalSpy progress(&service, &ProxyService::progress);
    QSignalSpy finished(&service, &ProxyService::finished);
    service.start(proxyFolder());
    qputenv("PATH", path);
    QCOMPARE(progress.size(), 1);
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
    second.assets << video;
    ProxyService one(&first);
    ProxyService two(&second);
    QSignalSpy oneFinished(&one, &ProxyService::finished);
    QSignalSpy twoFinished(&two, &ProxyService::finished);
    one.start(proxyFolder());
    two.start(proxyFolder());
    QVERIFY(one.runningPartialPath() != two.runningPartialPath());
    QVERIFY(oneFinished.size() == 1 || oneFinished.wait(60000));
    QVERIFY(twoFinished.size() == 1 || twoFinished.wait(60000));
    QCOMPARE(first.asset(video.id)->proxyPath, targetOf(video));
    QCOMPARE(second.asset(video.id)->proxyPath, targetOf(video));
    QVERIFY(isWholeVideo(targetOf(video), video.duration));
    QCOMPARE(QDir(proxyFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(targetOf(video)).fileName()});
}

// Work folders of editors that no longer run are removed at start; a
// running one's stays.
void TestProxyService::abandonedWorkFoldersAreRemoved()
{
    QDir(proxyFolder()).removeRecursively();
    QDir folder(proxyFolder());
    QVERIFY(folder.mkpath(QStringLiteral("run-999999-deadbeef")));
    QFile left(folder.filePath(QStringLiteral("run-999999-deadbeef/x.mp4")));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    QFile oldPartial(folder.filePath(QStringLiteral("x.partial.mp4")));
    QVERIFY(oldPartial.open(QIODevice::WriteOnly));
    oldPartial.close();
    WorkFolder own(proxyFolder());
    removeAbandonedWorkFolders(proxyFolder());
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(own.path()).fileName()});
}

void TestProxyService::startWhileRunningIsIgnored()
{
    QDir(proxyFolder()).removeRecursively();
    Project project;
    project.assets << asset("long.mp4", MediaKind::Video);
    ProxyService service(&project);
    QSignalSpy progress(&service, &ProxyService::progress);
    QSignalSpy finished(&service, &ProxyService::finished);
    service.start(proxyFolder());
    QCOMPARE(progress.size(), 1);
    service.start(proxyFolder());
    QCOMPARE(progress.size(), 1);
    QCOMPARE(finished.size(), 0);
    service.cancel();
    QVERIFY(finished.wait(10000));
}

void TestProxyService::cancelLeavesNothingToAdopt()
{
    QDir(proxyFolder()).removeRecursively();
    Project project;
    const MediaAsset video = asset("long.mp4", MediaKind::Video);
    project.assets << video;
    QString partial;
    {
        ProxyService service(&project);
        QSignalSpy ready(&service, &ProxyService::assetReady);
        QSignalSpy finished(&service, &ProxyService::finished);
        service.start(proxyFolder());
        partial = service.runningPartialPath();
        // Cancel once ffmpeg has written part of the file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > 0, 20000);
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
        partial = service.runningPartialPath();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > 0, 20000);
    }
    // Destroying the service mid-run leaves no partial file either.
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(targetOf(video)));
}

QTEST_GUILESS_MAIN(TestProxyService)
#include "tst_proxyservice.moc"

void TestProxyService::fullDiskReportsFailureAndLeavesNoProxy()
{
    SmallFileSystem disk(512 * 1024);
    if (!disk.isMounted())
        QSKIP("needs the right to mount a small tmpfs");
    QVERIFY(disk.leaveFree(64 * 1024));
    Project project;
    MediaAsset video = asset("long.mp4", MediaKind::Video);
    video.duration = 30 * TicksPerSecond;
    project.assets << video;
    ProxyService service(&project);
    QSignalSpy ready(&service, &ProxyService::assetReady);
    QSignalSpy failed(&service, &ProxyService::failed);
    QSignalSpy finished(&service, &ProxyService::finished);
    const QString folder = disk.filePath(QStringLiteral("Proxies"));
    service.start(folder);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(ready.size(), 0);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toUuid(), video.id);
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral("long.mp4"));
    const QString reason = failed.first().at(2).toString();
    QVERIFY2(reason.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(reason));
    QVERIFY(project.assets.first().proxyPath.isEmpty());
    QStringList files;
    // The work folder's lock stays while the service lives; no video does.
    for (QDirIterator it(folder, {QStringLiteral("*.mp4")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char(' '))));
}
