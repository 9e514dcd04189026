#include "document/project.h"
#include "media/services/proxyservice.h"
#include "mediafixture.h"

#include <QDir>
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
    void adoptsExistingProxiesAndDrainsWithoutFfmpeg();
    void startWhileRunningIsIgnored();
    void cancelLeavesNothingToAdopt();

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

void TestProxyService::adoptsExistingProxiesAndDrainsWithoutFfmpeg()
{
    QDir(proxyFolder()).removeRecursively();
    QDir().mkpath(proxyFolder());
    Project project;
    const MediaAsset first = asset("small.mp4", MediaKind::Video);
    const MediaAsset second = asset("small.mp4", MediaKind::Video);
    MediaAsset elsewhere = asset("small.mp4", MediaKind::Video);
    elsewhere.proxyPath = m_dir.filePath("some-other-proxy.mp4");
    project.assets << first << second << elsewhere;
    for (const MediaAsset &a : {first, second}) {
        QFile file(targetOf(a));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", m_dir.filePath("no-programs-here").toUtf8());
    ProxyService service(&project);
    QSignalSpy progress(&service, &ProxyService::progress);
    QSignalSpy ready(&service, &ProxyService::assetReady);
    QSignalSpy finished(&service, &ProxyService::finished);
    QSignalSpy structure(&project, &Project::structureChanged);
    service.start(proxyFolder());
    qputenv("PATH", path);

    QCOMPARE(structure.size(), 1); // once for both adoptions
    QCOMPARE(project.asset(first.id)->proxyPath, targetOf(first));
    QCOMPARE(project.asset(second.id)->proxyPath, targetOf(second));
    // The third has no file of its own: it was queued, and without ffmpeg
    // the queue drains at once.
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.first().at(1).toInt(), 1);
    QCOMPARE(ready.size(), 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(project.asset(elsewhere.id)->proxyPath, elsewhere.proxyPath);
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
    const QString partial = ProxyService::partialPathFor(targetOf(video));
    {
        ProxyService service(&project);
        QSignalSpy ready(&service, &ProxyService::assetReady);
        QSignalSpy finished(&service, &ProxyService::finished);
        service.start(proxyFolder());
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
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > 0, 20000);
    }
    // Destroying the service mid-run leaves no partial file either.
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(targetOf(video)));
}

QTEST_GUILESS_MAIN(TestProxyService)
#include "tst_proxyservice.moc"
