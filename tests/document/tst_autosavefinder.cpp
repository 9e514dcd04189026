/*
 * Checks which autosave findRecoverableAutosave picks from a folder, given a file of the caller's
 * own to leave out. Each test starts with an empty temporary folder, fills it through autosave()
 * and adds a lock file where a session should count as running. The lock shares the autosave's
 * base name, as in session-held.lock; it hides a session- file while its holder lives, but has no
 * effect on my-project.
 */
#include "document/autosavefinder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vvs;
using namespace Qt::StringLiterals;

class TestAutosaveFinder : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Writes an autosave file and dates it `secondsAgo` back.
    QString autosave(const QString &base, int secondsAgo)
    {
        const QString file = path(base + u".autosave.vvp"_s);
        QFile out(file);
        // QVERIFY returns without a value, so a helper that returns a string has to stop the run
        // this way.
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        out.write("{}");
        // Buffered data written after the date is set would move the modification time back to
        // now.
        out.flush();
        out.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
        return file;
    }

private slots:
    void init()
    {
        // Assigning the new folder destroys the previous test's folder together with its files.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void emptyFolderGivesNothing()
    {
        QCOMPARE(findRecoverableAutosave(m_dir->path(), path(u"session-1.autosave.vvp"_s)), QString());
        QCOMPARE(findRecoverableAutosave(path(u"absent"_s), QString()), QString());
    }

    void newestWinsAndOwnFileIsSkipped()
    {
        const QString own = autosave(u"session-own"_s, 0);
        autosave(u"session-old"_s, 300);
        const QString newer = autosave(u"session-newer"_s, 100);
        // This file is newer than the expected one, so a search that ignored the suffix would
        // return it.
        QFile(path(u"other.vvp"_s)).open(QIODevice::WriteOnly); // not an autosave
        QCOMPARE(findRecoverableAutosave(m_dir->path(), own), newer);
        QCOMPARE(findRecoverableAutosave(m_dir->path(), QString()), own);
    }

    void heldSessionIsSkipped()
    {
        const QString held = autosave(u"session-held"_s, 10);
        const QString free = autosave(u"session-free"_s, 200);
        QLockFile lock(path(u"session-held.lock"_s));
        QVERIFY(lock.tryLock(0));
        QCOMPARE(findRecoverableAutosave(m_dir->path(), QString()), free);
        lock.unlock();
        QCOMPARE(findRecoverableAutosave(m_dir->path(), QString()), held);
        QVERIFY(!QFileInfo::exists(path(u"session-held.lock"_s))); // the test leaves no lock behind
    }

    // A lock left by a session that crashed names a process that is gone.
    void lockOfAFinishedProcessIsFree()
    {
        const QString orphan = autosave(u"session-crashed"_s, 10);
        QProcess finished;
        finished.start(u"true"_s, {});
        QVERIFY(finished.waitForStarted());
        // Must be read while the process is known, because processId() gives 0 once it has
        // finished.
        const qint64 pid = finished.processId();
        QVERIFY(finished.waitForFinished());
        QFile lock(path(u"session-crashed.lock"_s));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // QLockFile reads process id, application name and host name from these lines. The host
        // must be this machine, as a process id says nothing about another one.
        lock.write(QByteArray::number(pid) + "\nvvs\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QCOMPARE(findRecoverableAutosave(m_dir->path(), QString()), orphan);
    }

    void otherNamesAreTakenWithoutALockTest()
    {
        const QString named = autosave(u"my-project"_s, 5);
        autosave(u"session-older"_s, 50);
        QLockFile lock(path(u"my-project.lock"_s));
        QVERIFY(lock.tryLock(0));
        QCOMPARE(findRecoverableAutosave(m_dir->path(), QString()), named);
    }

    void equalTimesGoToTheFirstListed()
    {
        const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
        for (const QString &base : {u"session-a"_s, u"session-b"_s, u"session-c"_s}) {
            QFile file(autosave(base, 0));
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
        // Unsorted order depends on the file system, so the expected file comes from a listing and
        // is not assumed to be session-a.
        const QFileInfoList listed =
            QDir(m_dir->path()).entryInfoList({u"*.autosave.vvp"_s}, QDir::Files, QDir::Unsorted);
        QCOMPARE(findRecoverableAutosave(m_dir->path(), QString()), listed.first().absoluteFilePath());
    }
};

QTEST_GUILESS_MAIN(TestAutosaveFinder)
#include "tst_autosavefinder.moc"
