/*
 * Gives a running program its own work folder and clears those left by programs that have ended. A
 * lock file inside each folder shows whether its owner is alive: WorkFolder holds it for its
 * lifetime, and removeAbandonedWorkFolders() deletes a folder once it can take that lock.
 */
#include "media/services/workfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

namespace vvs {

namespace {

// Shared by the constructor and the sweep, which finds folders by this prefix.
const QString FolderPrefix = QStringLiteral("run-");
const QString LockName = QStringLiteral(".owner.lock");

std::unique_ptr<QLockFile> takenLock(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(LockName));
    // Stale only once its process is gone, however old it is.
    lock->setStaleLockTime(0);
    // Does not wait: a lock held by a live process gives null at once.
    return lock->tryLock(0) ? std::move(lock) : nullptr;
}

} // namespace

WorkFolder::WorkFolder(const QString &parentFolder)
    : folder(QDir(parentFolder).filePath(FolderPrefix + QString::number(QCoreApplication::applicationPid())
                                         + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8)))
{
    ensure();
}

WorkFolder::~WorkFolder()
{
    // Released first, since an open lock file can keep Windows from deleting the folder.
    lock.reset();
    QDir(folder).removeRecursively();
}

bool WorkFolder::ensure()
{
    // The file is checked as well as the lock object, so a folder deleted from outside is made
    // again.
    if (lock && QFileInfo::exists(lock->fileName()))
        return true;
    lock.reset();
    if (!QDir().mkpath(folder))
        return false;
    lock = takenLock(folder);
    return lock != nullptr;
}

void removeAbandonedWorkFolders(const QString &parentFolder,
                                const std::function<void(const QString &folder)> &beforeRemoving)
{
    const QDir parent(parentFolder);
    for (const QString &name : parent.entryList({FolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = parent.filePath(name);
        std::unique_ptr<QLockFile> lock = takenLock(folder);
        if (!lock)
            continue; // its program still runs
        // Called with the lock still held, so another program's sweep skips this folder meanwhile.
        if (beforeRemoving)
            beforeRemoving(folder);
        lock->unlock();
        QDir(folder).removeRecursively();
    }
    // Partial files of earlier versions, which wrote beside the finished ones.
    for (const QString &name : parent.entryList({QStringLiteral("*.partial.*"), QStringLiteral("*.vvs-partial-*")},
                                                QDir::Files | QDir::Hidden))
        QFile::remove(parent.filePath(name));
}

} // namespace vvs
