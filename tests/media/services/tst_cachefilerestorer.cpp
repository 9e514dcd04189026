// Thumbnails and waveforms whose cache files are gone, or of an older form,
// are made again by the probe's runs, once per asset.
#include "media/services/cachefilerestorer.h"
#include "media/services/mediacache.h"
#include "media/services/mediaprobe.h"

#include "mediafixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

class TestCacheFileRestorer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptiedCacheIsMadeAgain();
    void olderWaveformIsMadeAgain();
    void currentFilesNeedNothing_data();
    void currentFilesNeedNothing();
    void failedAssetIsNotTriedAgain();

private:
    // Static and without a result: the tests find out through needsRestoring() that the files are
    // gone.
    static void emptyCacheFolders();
    QTemporaryDir m_dir;
    // Full path of the one readable source, written once and shared by the tests.
    QString m_clip;
};

void TestCacheFileRestorer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    // Picture and sound together, so that this one file leads to both a thumbnail and a waveform.
    QVERIFY(testing::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                "-shortest", m_clip}));
}

// Removes the folders themselves along with their files, so a restoring run cannot count on
// finding them. Folders that are already gone are no error, which allows repeated calls.
void TestCacheFileRestorer::emptyCacheFolders()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    for (const QString &name : {QStringLiteral("Thumbnails"), QStringLiteral("Waveforms")})
        QDir(cache + QLatin1Char('/') + name).removeRecursively();
}

void TestCacheFileRestorer::emptiedCacheIsMadeAgain()
{
    // Probing writes the cache files as well as naming them, as the next check confirms.
    const MediaAsset asset = MediaProbe::probeFile(m_clip);
    QVERIFY(QFile::exists(asset.thumbnailPath) && QFile::exists(asset.waveformPath));
    // The bytes have to be kept before the folders are emptied, for comparison with the file made
    // later.
    const QByteArray waveform = [&] {
        QFile file(asset.waveformPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    emptyCacheFolders();
    QVERIFY(CacheFileRestorer::needsRestoring(asset));

    CacheFileRestorer restorer;
    QSignalSpy restored(&restorer, &CacheFileRestorer::restored);
    restorer.check({asset});
    // check() returns while the work is still going on; the result comes through the event loop.
    QVERIFY(restorer.isBusy());
    QVERIFY(restored.wait(30000));
    QCOMPARE(restored.first().at(0).toUuid(), asset.id);
    QCOMPARE(restored.first().at(1).toString(), asset.thumbnailPath);
    QCOMPARE(restored.first().at(2).toString(), asset.waveformPath);
    // The 160x90 source keeps its 16:9 shape in the thumbnail.
    QCOMPARE(QImage(asset.thumbnailPath).size(), QSize(192, 108));
    QFile file(asset.waveformPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Making the waveform again gives the same bytes, not merely some file at the same path.
    QCOMPARE(file.readAll(), waveform);
    QVERIFY(!CacheFileRestorer::needsRestoring(asset));

    // Looked at once: a second check of the same project starts nothing.
    emptyCacheFolders();
    // The files are missing again, so only the memory of the earlier look keeps this from starting
    // a run.
    restorer.check({asset});
    QVERIFY(!restorer.isBusy());
    // A newly opened project is looked at again.
    restorer.forget();
    restorer.check({asset});
    QVERIFY(restorer.isBusy());
    // wait() needs a new signal; the one recorded from the first run does not satisfy it.
    QVERIFY(restored.wait(30000));
}

void TestCacheFileRestorer::olderWaveformIsMadeAgain()
{
    // A project saved before waveforms held peaks names a file of the older
    // form: it is replaced by the current one.
    MediaAsset asset = MediaProbe::probeFile(m_clip);
    // Kept before the path is overwritten, since this is the one the restorer has to report.
    const QString current = asset.waveformPath;
    asset.waveformPath = m_dir.filePath(QStringLiteral("older.wave"));
    QFile older(asset.waveformPath);
    QVERIFY(older.open(QIODevice::WriteOnly));
    // The file exists and is not empty, so needsRestoring() has to look further than its presence.
    older.write(QByteArray(400, '\0'));
    older.close();
    QVERIFY(CacheFileRestorer::needsRestoring(asset));

    CacheFileRestorer restorer;
    QSignalSpy restored(&restorer, &CacheFileRestorer::restored);
    restorer.request(asset);
    QVERIFY(restored.wait(30000));
    // The signal carries the path of the new file, not the older one the asset still names.
    QCOMPARE(restored.first().at(2).toString(), current);
}

void TestCacheFileRestorer::currentFilesNeedNothing_data()
{
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<bool>("hasAudio");
    QTest::addColumn<bool>("missing");
    // Holds for the first check only, made without cache paths; with both files current, no row
    // needs restoring.
    QTest::addColumn<bool>("needs");
    QTest::newRow("video with sound") << MediaKind::Video << true << false << true;
    QTest::newRow("audio") << MediaKind::Audio << true << false << true;
    // A source that is offline cannot be read, so nothing is asked for although both paths are
    // empty.
    QTest::newRow("offline file") << MediaKind::Video << true << true << false;
}

void TestCacheFileRestorer::currentFilesNeedNothing()
{
    QFETCH(MediaKind, kind);
    QFETCH(bool, hasAudio);
    QFETCH(bool, missing);
    QFETCH(bool, needs);
    MediaAsset asset;
    asset.path = m_clip;
    asset.kind = kind;
    asset.hasAudio = hasAudio;
    asset.missing = missing;
    // No cache paths at all.
    QCOMPARE(CacheFileRestorer::needsRestoring(asset), needs);
    // Both files current.
    asset.thumbnailPath = thumbnailCachePath(m_clip);
    asset.waveformPath = waveformCachePath(m_clip);
    // Written here because another test may have emptied the folders; the test does not depend on
    // the order of the others.
    MediaProbe::makeCacheFiles(asset);
    QVERIFY(!CacheFileRestorer::needsRestoring(asset));
}

void TestCacheFileRestorer::failedAssetIsNotTriedAgain()
{
    // A file FFmpeg cannot read: the run makes nothing, and the asset is not
    // run again in this session, not even for a newly opened project.
    const QString broken = m_dir.filePath(QStringLiteral("broken.mp4"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Plain letters instead of a container, so the file exists but holds no stream.
    file.write(QByteArray(4096, 'x'));
    file.close();
    MediaAsset asset;
    asset.path = broken;
    asset.kind = MediaKind::Video;
    asset.hasAudio = true;

    CacheFileRestorer restorer;
    QSignalSpy restored(&restorer, &CacheFileRestorer::restored);
    restorer.request(asset);
    QVERIFY(restored.wait(30000));
    // The signal comes for a failed run too, with an empty thumbnail path, so a listener still
    // learns that the run is over.
    QVERIFY(restored.first().at(1).toString().isEmpty());
    restorer.forget();
    restorer.check({asset});
    restorer.request(asset);
    // Both ways in are closed: neither check() nor request() starts a run, even after forget().
    QVERIFY(!restorer.isBusy());
}

QTEST_GUILESS_MAIN(TestCacheFileRestorer)
#include "tst_cachefilerestorer.moc"
