#include "document/autosavefinder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace vvs {

namespace {

constexpr QLatin1StringView autosaveSuffix(".autosave.vvp");

// Takes and at once releases the session's lock: only a lock another live
// process holds makes this fail. A stale lock (its process gone) is taken.
bool heldByAnotherSession(const QDir &folder, const QString &base)
{
    QLockFile lock(folder.filePath(base + u".lock"_s));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return true;
    lock.unlock();
    return false;
}

} // namespace

QString findRecoverableAutosave(const QString &folder, const QString &ownAutosavePath)
{
    const QString own = QFileInfo(ownAutosavePath).absoluteFilePath();
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({u"*"_s + autosaveSuffix}, QDir::Files, QDir::Unsorted);

    bool found = false;
    QFileInfo candidate;
    QDateTime candidateTime;
    for (const QFileInfo &file : files) {
        if (file.absoluteFilePath() == own)
            continue;
        const QString base = file.fileName().chopped(autosaveSuffix.size());
        if (base.startsWith(u"session-"_s) && heldByAnotherSession(dir, base))
            continue;
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        if (!found || modified > candidateTime) {
            found = true;
            candidate = file;
            candidateTime = modified;
        }
    }
    return found ? candidate.absoluteFilePath() : QString();
}

} // namespace vvs
