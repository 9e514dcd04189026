// Moving a finished export into place: one file, or a PNG sequence with
// backup and rollback of the frames it replaces.
#include "media/export/outputcommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace vvs;

namespace {

// QVERIFY2 returns from this helper alone: a failed open marks the running test as failed, but the
// caller goes on with its next step. WriteOnly truncates, and leaving the scope closes the file,
// so the content is complete before anything reads or moves it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// A file that cannot be opened reads as empty, just like one of zero bytes. The tests therefore
// compare with non-empty content, and check absence through QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Five digits with leading zeros, so 7 gives frame_00007.png and names sort in frame order.
QString frameName(int n)
{
    return QStringLiteral("frame_%1.png").arg(n, 5, 10, QLatin1Char('0'));
}

// Frames first..last, each holding its tag and number.
void writeFrames(const QString &folder, int first, int last, const QByteArray &tag)
{
    // Both ends are included. With last below first nothing is written, which is how the row with
    // 0 earlier frames starts from an empty folder.
    for (int n = first; n <= last; ++n)
        writeFile(folder + QLatin1Char('/') + frameName(n), tag + QByteArray::number(n));
}

QStringList backupFolders(const QString &folder)
{
    // The leading dot makes these folders hidden on Unix. Without QDir::Hidden the list would come
    // back empty there, and the checks for leftovers would pass whatever the commit left behind.
    return QDir(folder).entryList({QStringLiteral(".vvs-replaced-frames-*")}, QDir::Dirs | QDir::Hidden);
}

QString missingText()
{
    return QStringLiteral("書き出したファイルが見つからないため、完了できませんでした");
}

// The detail differs by kind of commit: an error number for a single file, the name of the frame
// that failed for a sequence.
QString cannotPlaceText(const QString &detail)
{
    return QStringLiteral("書き出したファイルを保存先に置けませんでした（%1）。保存先のファイルを別のアプリで開いていないか確認してください")
        .arg(detail);
}

} // namespace

// Each test works in its own QTemporaryDir, so the tests share no files and can run in any order.
// A slot ending in _data supplies the rows for the slot of the same name.
class TestOutputCommit : public QObject
{
    Q_OBJECT

private slots:
    void partialNames_data();
    void partialNames();
    void fileReplacesDestination();
    void emptyOrMissingPartialIsRefused_data();
    void emptyOrMissingPartialIsRefused();
    void destinationThatCannotBeReplaced();
    void moveFileNeverReplaces();
    void framesReplaceOnlyTheirNames_data();
    void framesReplaceOnlyTheirNames();
    void emptyWorkFolder();
    void failedFrameRollsEverythingBack();
    void keepingExistingFilesRefusesATakenName_data();
    void keepingExistingFilesRefusesATakenName();
};

void TestOutputCommit::partialNames_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("pattern");
    // The id goes before the last suffix, so a partial file keeps the extension of its
    // destination. With two dots, a.b.mkv, only .mkv counts as the suffix.
    QTest::newRow("mp4") << "/out/clip.mp4" << "^/out/clip\\.vvs-partial-[0-9a-f]{8}\\.mp4$";
    QTest::newRow("two dots") << "/out/a.b.mkv" << "^/out/a\\.b\\.vvs-partial-[0-9a-f]{8}\\.mkv$";
    QTest::newRow("no suffix") << "/out/movie" << "^/out/movie\\.vvs-partial-[0-9a-f]{8}$";
}

void TestOutputCommit::partialNames()
{
    QFETCH(QString, destination);
    QFETCH(QString, pattern);
    const QString first = partialOutputPath(destination);
    QVERIFY2(QRegularExpression(pattern).match(first).hasMatch(), qPrintable(first));
    QVERIFY(partialOutputPath(destination) != first); // a fresh id every time
}

void TestOutputCommit::fileReplacesDestination()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("clip.mp4"));
    const QString partial = partialOutputPath(destination);
    // An earlier export is in place on purpose: the commit has to replace it here, unlike with
    // ExistingFiles::Keep below.
    writeFile(destination, "old");
    writeFile(partial, "new");
    QString error;
    QVERIFY(commitPartialFile(partial, destination, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(readFile(destination), QByteArray("new"));
    QVERIFY(!QFile::exists(partial));
}

void TestOutputCommit::emptyOrMissingPartialIsRefused_data()
{
    QTest::addColumn<bool>("createEmpty");
    QTest::newRow("zero bytes") << true;
    QTest::newRow("missing") << false;
}

// A failed export must not cost the user the earlier one. Both rows expect the same message, and
// the old destination has to survive the refusal.
void TestOutputCommit::emptyOrMissingPartialIsRefused()
{
    QFETCH(bool, createEmpty);
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("clip.mp4"));
    const QString partial = partialOutputPath(destination);
    writeFile(destination, "old");
    if (createEmpty)
        writeFile(partial, QByteArray());
    QString error;
    QVERIFY(!commitPartialFile(partial, destination, &error));
    QCOMPARE(error, missingText());
    QCOMPARE(readFile(destination), QByteArray("old"));
}

void TestOutputCommit::destinationThatCannotBeReplaced()
{
    // A rename does not replace a folder that holds files.
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(QDir().mkpath(destination));
    writeFile(destination + QStringLiteral("/keep.txt"), "kept");
    const QString partial = partialOutputPath(destination);
    writeFile(partial, "new");
    QString error;
    QVERIFY(!commitPartialFile(partial, destination, &error));
    // The detail is the error number as text. Renaming a regular file onto a folder gives EISDIR.
    QCOMPARE(error, cannotPlaceText(QString::number(EISDIR)));
    QCOMPARE(readFile(destination + QStringLiteral("/keep.txt")), QByteArray("kept"));
    QCOMPARE(readFile(partial), QByteArray("new")); // the caller deletes it
}

void TestOutputCommit::moveFileNeverReplaces()
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("a"));
    const QString to = dir.filePath(QStringLiteral("b"));
    writeFile(from, "a");
    writeFile(to, "b");
    // The refused move must also leave the source alone, since the second move below needs it once
    // the target is gone.
    QVERIFY(!moveFile(from, to));
    QCOMPARE(readFile(to), QByteArray("b"));
    QVERIFY(QFile::remove(to));
    QVERIFY(moveFile(from, to));
    QCOMPARE(readFile(to), QByteArray("a"));
    QVERIFY(!QFile::exists(from));
}

// The new sequence has 100 frames, so the rows cover no overlap, half of the names taken, and all
// of them taken with 50 older frames beyond the end.
void TestOutputCommit::framesReplaceOnlyTheirNames_data()
{
    QTest::addColumn<int>("earlierFrames");
    QTest::newRow("into an empty folder") << 0;
    QTest::newRow("over 1-50") << 50;
    QTest::newRow("over 1-150") << 150;
}

void TestOutputCommit::framesReplaceOnlyTheirNames()
{
    QFETCH(int, earlierFrames);
    QTemporaryDir dir;
    // The work folder lies inside the destination folder, so both are on one file system and
    // frames can be moved by renaming.
    const QString work = dir.filePath(QStringLiteral(".vvs-partial-frames-1234abcd"));
    QVERIFY(QDir().mkpath(work));
    writeFrames(work, 1, 100, "new");
    writeFrames(dir.path(), 1, earlierFrames, "old");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "mine");

    QString error;
    QVERIFY2(commitPartialFrames(work, dir.path(), &error), qPrintable(error));
    for (int n = 1; n <= 100; ++n)
        QCOMPARE(readFile(dir.filePath(frameName(n))), "new" + QByteArray::number(n));
    // Runs for the 150 row alone: frames 101 to 150 are outside the new sequence and must keep
    // their old content.
    for (int n = 101; n <= earlierFrames; ++n)
        QCOMPARE(readFile(dir.filePath(frameName(n))), "old" + QByteArray::number(n));
    // The first number past both sequences must stay free: 101 for the rows with 0 and 50 earlier
    // frames, 151 for the row with 150.
    QVERIFY(!QFile::exists(dir.filePath(frameName(std::max(earlierFrames, 100) + 1))));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("notes.txt"))), QByteArray("mine"));
    QVERIFY(QDir(work).isEmpty());
    // The backup of replaced frames is needed only until the commit has succeeded, so nothing of
    // it may remain.
    QCOMPARE(backupFolders(dir.path()), QStringList());
}

// With no frame to move the commit has to fail like a missing single file, and leave no backup
// folder behind.
void TestOutputCommit::emptyWorkFolder()
{
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    QString error;
    QVERIFY(!commitPartialFrames(work, dir.path(), &error));
    QCOMPARE(error, missingText());
    QCOMPARE(backupFolders(dir.path()), QStringList());
}

void TestOutputCommit::failedFrameRollsEverythingBack()
{
    // A folder in the way of the 60th frame makes its move fail after 59
    // new frames went in and 50 earlier ones were moved aside.
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    writeFrames(work, 1, 100, "new");
    writeFrames(dir.path(), 1, 50, "old");
    const QString blocker = dir.filePath(frameName(60));
    QVERIFY(QDir().mkpath(blocker));
    writeFile(blocker + QStringLiteral("/inside"), "x");

    QString error;
    QVERIFY(!commitPartialFrames(work, dir.path(), &error));
    // The message names the frame that could not be placed, not an error number.
    QCOMPARE(error, cannotPlaceText(frameName(60)));
    for (int n = 1; n <= 50; ++n)
        QCOMPARE(readFile(dir.filePath(frameName(n))), "old" + QByteArray::number(n));
    // No earlier frames existed from 51 on, so new ones that had gone in must be gone again.
    // Number 60 is skipped because the blocking folder still has that name.
    for (int n = 51; n <= 100; ++n) {
        if (n != 60)
            QVERIFY2(!QFile::exists(dir.filePath(frameName(n))), qPrintable(frameName(n)));
    }
    // The new frames that had been placed must be back in the work folder too, so the whole
    // sequence is there as before the attempt.
    for (int n = 1; n <= 100; ++n)
        QCOMPARE(readFile(work + QLatin1Char('/') + frameName(n)), "new" + QByteArray::number(n));
    QCOMPARE(readFile(blocker + QStringLiteral("/inside")), QByteArray("x"));
    QCOMPARE(backupFolders(dir.path()), QStringList());
}

void TestOutputCommit::keepingExistingFilesRefusesATakenName_data()
{
    QTest::addColumn<bool>("frames");
    QTest::newRow("single file") << false;
    QTest::newRow("frames, one name taken") << true;
}

// A batch output never replaces a file: a taken name fails the commit with
// everything where it was, and says the name was the reason.
void TestOutputCommit::keepingExistingFilesRefusesATakenName()
{
    QFETCH(bool, frames);
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    // Frame 30 is in the middle of the 50 new ones, so a commit that moved frames until it met the
    // taken name would leave others in the folder.
    const QString taken = dir.filePath(frames ? frameName(30) : QStringLiteral("clip.mp4"));
    const QString partial = work + QStringLiteral("/clip.mp4");
    writeFile(taken, "theirs");
    if (frames)
        writeFrames(work, 1, 50, "new");
    else
        writeFile(partial, "new");

    QString error;
    bool nameTaken = false;
    const bool committed = frames
                               ? commitPartialFrames(work, dir.path(), &error, ExistingFiles::Keep, &nameTaken)
                               : commitPartialFile(partial, taken, &error, ExistingFiles::Keep, &nameTaken);
    QVERIFY(!committed);
    QVERIFY(nameTaken);
    QCOMPARE(readFile(taken), QByteArray("theirs"));
    // Hidden entries are listed as well, so a backup folder or a stray frame would show up. The
    // default order is by name, which puts the taken file before "work".
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QFileInfo(taken).fileName(), QStringLiteral("work")}));
    QCOMPARE(QDir(work).entryList(QDir::Files).size(), frames ? 50 : 1);

    // A free name commits as usual.
    QFile::remove(taken);
    // nameTaken is still true from the refused commit, so the check that follows also shows that a
    // successful call resets it.
    QVERIFY(frames ? commitPartialFrames(work, dir.path(), &error, ExistingFiles::Keep, &nameTaken)
                   : commitPartialFile(partial, taken, &error, ExistingFiles::Keep, &nameTaken));
    QVERIFY(!nameTaken);
    QCOMPARE(readFile(taken), frames ? QByteArray("new30") : QByteArray("new"));
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestOutputCommit)
#include "tst_outputcommit.moc"
