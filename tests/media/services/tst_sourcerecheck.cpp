// A source file replaced by another at the same path is probed again: the
// record it gives matches the new file and its pictures are the new file's.
#include "document/sourcefacts.h"
#include "media/services/mediaprobe.h"
#include "media/services/sourcerecheck.h"

#include "mediafixture.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vvs;

namespace {

// A video with sound: 160 x 90 at 25 fps, 3 s.
const QStringList originalArguments{"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=3", "-f", "lavfi",
                                    "-i", "sine=frequency=440:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                    "-c:a", "aac", "-shortest"};

// Puts what the arguments make in place of the file at `path`.
bool replaceWith(const QString &path, const QStringList &arguments)
{
    const QString made = path + QStringLiteral(".new.mp4");
    if (!testing::runFfmpeg(arguments + QStringList{made}))
        return false;
    return QFile::remove(path) && QFile::rename(made, path);
}

// Runs a check of these records to its end; false when it did not end.
bool checkAndWait(SourceRecheck &recheck, const QList<MediaAsset> &records)
{
    SourceCheck *check = recheck.check(records, nullptr);
    if (!check)
        return true;
    QSignalSpy finished(check, &SourceCheck::finished);
    const bool ended = finished.wait(30000);
    delete check;
    return ended;
}

} // namespace

class TestSourceRecheck : public QObject
{
    Q_OBJECT

private slots:
    void replacedFileGivesItsOwnRecord_data();
    void replacedFileGivesItsOwnRecord();
    void unchangedFileIsNotProbedAgain();
    void unusableReplacementIsToldOnce();

private:
    QTemporaryDir m_dir;
};

void TestSourceRecheck::replacedFileGivesItsOwnRecord_data()
{
    QTest::addColumn<QStringList>("replacement");
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("hasAudio");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QSize>("thumbnail");

    QTest::newRow("other size and length, no sound")
        << QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=1.5", "-c:v", "libx264",
                       "-pix_fmt", "yuv420p"}
        << MediaKind::Video << QSize(160, 120) << false << 1.5 << QSize(192, 144);
    QTest::newRow("sound only")
        << QStringList{"-f", "lavfi", "-i", "sine=frequency=660:duration=2", "-c:a", "aac"} << MediaKind::Audio
        << QSize(0, 0) << true << 2.0 << QSize();
}

void TestSourceRecheck::replacedFileGivesItsOwnRecord()
{
    QFETCH(QStringList, replacement);
    QFETCH(MediaKind, kind);
    QFETCH(QSize, size);
    QFETCH(bool, hasAudio);
    QFETCH(double, seconds);
    QFETCH(QSize, thumbnail);

    const QString path = m_dir.filePath(QStringLiteral("%1.mp4").arg(QTest::currentDataTag()));
    QVERIFY(testing::runFfmpeg(originalArguments + QStringList{path}));
    const MediaAsset record = MediaProbe::probeFile(path);
    QCOMPARE(record.kind, MediaKind::Video);
    QVERIFY(record.hasAudio && !record.thumbnailPath.isEmpty());

    SourceRecheck recheck;
    QSignalSpy probed(&recheck, &SourceRecheck::probed);
    QSignalSpy pictures(&recheck, &SourceRecheck::picturesMade);
    recheck.remember(record);
    QVERIFY(replaceWith(path, replacement));

    recheck.recheck({record});
    QVERIFY(recheck.isBusy());
    QVERIFY(probed.wait(30000));
    QCOMPARE(probed.size(), 1);
    QCOMPARE(probed.first().at(0).toUuid(), record.id);
    const MediaAsset fresh = probed.first().at(1).value<MediaAsset>();
    QCOMPARE(fresh.id, record.id);
    QCOMPARE(fresh.kind, kind);
    QCOMPARE(QSize(fresh.width, fresh.height), size);
    QCOMPARE(fresh.hasAudio, hasAudio);
    QVERIFY2(std::abs(fresh.duration - seconds * 1000000) < 100000, qPrintable(QString::number(fresh.duration)));
    QVERIFY(!sameSourceFacts(record, fresh));
    QVERIFY(SourceRecheck::picturesOfAnotherFile(record, fresh));

    // The facts come without the earlier file's pictures; the new file's
    // own come afterwards, made anew. The old ones stay for the old file.
    QVERIFY(fresh.thumbnailPath.isEmpty() && fresh.waveformPath.isEmpty());
    QVERIFY(pictures.size() == 1 || pictures.wait(30000));
    const MediaAsset drawn = pictures.first().at(1).value<MediaAsset>();
    QCOMPARE(pictures.first().at(0).toUuid(), record.id);
    QVERIFY(QFile::exists(record.thumbnailPath));
    if (thumbnail.isValid()) {
        QVERIFY(drawn.thumbnailPath != record.thumbnailPath);
        QCOMPARE(QImage(drawn.thumbnailPath).size(), thumbnail);
    } else {
        QVERIFY(drawn.thumbnailPath.isEmpty());
    }
    QCOMPARE(drawn.waveformPath.isEmpty(), !hasAudio);
    QVERIFY(drawn.waveformPath != record.waveformPath);
    QCOMPARE(recheck.confirmed(record)->thumbnailPath, drawn.thumbnailPath);

    // Taken into the record, the facts are the file's; what the asset is stays.
    MediaAsset corrected = record;
    QVERIFY(takeSourceFacts(corrected, fresh));
    QVERIFY(sameSourceFacts(corrected, fresh));
    QCOMPARE(corrected.id, record.id);
    QCOMPARE(corrected.displayName, record.displayName);
    QVERIFY(!takeSourceFacts(corrected, fresh));
    const MediaAsset *confirmed = recheck.confirmed(corrected);
    QVERIFY(confirmed);
    QVERIFY(sameSourceFacts(*confirmed, fresh));

    // The same file is not probed again; the export's waiting look finds nothing to do.
    recheck.recheck({corrected});
    QVERIFY(!recheck.isBusy());
    QVERIFY(!recheck.check({corrected}, nullptr));
    QCOMPARE(probed.size(), 1);
}

void TestSourceRecheck::unchangedFileIsNotProbedAgain()
{
    const QString path = m_dir.filePath(QStringLiteral("same.mp4"));
    QVERIFY(testing::runFfmpeg(originalArguments + QStringList{path}));
    const MediaAsset record = MediaProbe::probeFile(path);

    // A project just opened knows nothing of its files: each is probed once.
    SourceRecheck recheck;
    QSignalSpy probed(&recheck, &SourceRecheck::probed);
    QVERIFY(checkAndWait(recheck, {record}));
    QCOMPARE(probed.size(), 1);
    const MediaAsset fresh = probed.first().at(1).value<MediaAsset>();
    QVERIFY(sameSourceFacts(record, fresh));
    QVERIFY(!SourceRecheck::picturesOfAnotherFile(record, fresh));
    recheck.recheck({record});
    QVERIFY(!recheck.isBusy());

    // Written again with the same content: a new time, so probed again; its
    // facts are the same but the pictures were made of the earlier writing.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(checkAndWait(recheck, {record}));
    QCOMPARE(probed.size(), 2);
    const MediaAsset touched = probed.last().at(1).value<MediaAsset>();
    QVERIFY(sameSourceFacts(record, touched));
    QVERIFY(SourceRecheck::picturesOfAnotherFile(record, touched));

    // An offline source or one gone meanwhile is left to the presence check.
    MediaAsset offline = record;
    offline.missing = true;
    recheck.forget();
    recheck.recheck({offline});
    QVERIFY(!recheck.isBusy());
    QVERIFY(QFile::remove(path));
    recheck.recheck({record});
    QVERIFY(!recheck.isBusy());
}

void TestSourceRecheck::unusableReplacementIsToldOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("broken.mp4"));
    QVERIFY(testing::runFfmpeg(originalArguments + QStringList{path}));
    const MediaAsset record = MediaProbe::probeFile(path);
    SourceRecheck recheck;
    recheck.remember(record);
    QSignalSpy probed(&recheck, &SourceRecheck::probed);
    QSignalSpy unusable(&recheck, &SourceRecheck::unusable);

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
    file.close();
    QVERIFY(checkAndWait(recheck, {record}));
    QCOMPARE(unusable.size(), 1);
    QCOMPARE(unusable.first().at(1).toString(), record.path);
    QVERIFY(!unusable.first().at(2).toString().isEmpty());
    QVERIFY(!recheck.confirmed(record));
    QVERIFY(checkAndWait(recheck, {record}));
    QCOMPARE(unusable.size(), 1);
    QCOMPARE(probed.size(), 0);
}

QTEST_GUILESS_MAIN(TestSourceRecheck)
#include "tst_sourcerecheck.moc"
