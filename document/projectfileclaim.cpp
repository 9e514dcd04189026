#include "document/projectfileclaim.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSet>
#include <QSysInfo>

#include <sys/stat.h>

namespace vvs {

namespace {

// Project locks this process holds. A lock naming this process's id that is
// not among them was left by an earlier process that had the same id (ids
// repeat, in containers on every run): it is stale, though QLockFile takes
// it for a live one.
QMutex heldLocksMutex;
QSet<QString> heldLocks;

bool leftByEarlierProcessWithOurId(QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    if (!lock.getLockInfo(&pid, &host, nullptr) || pid != QCoreApplication::applicationPid()
        || host != QSysInfo::machineHostName())
        return false;
    const QMutexLocker locker(&heldLocksMutex);
    return !heldLocks.contains(lock.fileName());
}

std::unique_ptr<QLockFile> makeLock(const QString &projectPath)
{
    auto lock = std::make_unique<QLockFile>(projectLockPath(projectPath));
    // Stale only once its editor is gone, however long it has been open.
    lock->setStaleLockTime(0);
    return lock;
}

// The file itself, whatever name it was reached by. A file not yet written
// keeps its own name in its folder's real path.
QString canonicalProjectPath(const QString &projectPath)
{
    const QFileInfo info(projectPath);
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty())
        return real;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

bool tryTaking(QLockFile &lock)
{
    if (lock.tryLock(0))
        return true;
    if (lock.error() == QLockFile::LockFailedError && leftByEarlierProcessWithOurId(lock)) {
        lock.removeStaleLockFile();
        return lock.tryLock(0);
    }
    return false;
}

} // namespace

QString projectLockPath(const QString &projectPath)
{
    const QFileInfo info(canonicalProjectPath(projectPath));
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".vvs-lock");
}

void removeStaleProjectLock(const QString &projectPath)
{
    if (!QFileInfo::exists(projectLockPath(projectPath)))
        return;
    const std::unique_ptr<QLockFile> lock = makeLock(projectPath);
    if (tryTaking(*lock))
        lock->unlock();
}

FileState fileStateOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return FileState{true, qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     quint64(info.st_ino), quint64(info.st_dev)};
}

ProjectFileClaim::ProjectFileClaim(const QString &projectPath)
    : path(QFileInfo(projectPath).absoluteFilePath())
    , lockPath(projectLockPath(projectPath))
    , lock(makeLock(projectPath))
{
    if (tryTaking(*lock)) {
        const QMutexLocker locker(&heldLocksMutex);
        heldLocks.insert(lock->fileName());
        return;
    }
    // A folder without write access (read-only media) allows no lock: no one
    // else can save there either.
    if (lock->error() == QLockFile::LockFailedError) {
        elsewhere = true;
        lock->getLockInfo(&otherPid, &otherHost, nullptr);
    }
    lock.reset();
}

ProjectFileClaim::~ProjectFileClaim()
{
    if (!lock)
        return;
    {
        const QMutexLocker locker(&heldLocksMutex);
        heldLocks.remove(lock->fileName());
    }
    lock->unlock();
}

bool ProjectFileClaim::isFor(const QString &projectPath) const
{
    return projectLockPath(projectPath) == lockPath;
}

bool ProjectFileClaim::lockedHere() const
{
    return lock != nullptr;
}

bool ProjectFileClaim::changedOnDisk() const
{
    const FileState now = fileStateOf(path);
    return now.exists && now != remembered;
}

} // namespace vvs
