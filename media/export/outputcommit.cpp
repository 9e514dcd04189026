#include "media/export/outputcommit.h"

#include "app/text/translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vvs {

namespace {

QString shortId()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(8);
}

QString missingFileText()
{
    return tr("書き出したファイルが見つからないため、完了できませんでした");
}

QString cannotPlaceText(const QString &detail)
{
    return tr("書き出したファイルを保存先に置けませんでした（%1）。保存先のファイルを別のアプリで開いていないか確認してください")
        .arg(detail);
}

// The write-through part of a move: the data must be on disk before the
// name points at it, and the new name must be on disk afterwards.
void syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void syncFileSystemOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

// A name in the folder that a move would collide with. A real folder is left
// alone: the new file's move onto it then fails and everything rolls back.
bool holdsFileNamed(const QDir &folder, const QString &name)
{
    const QFileInfo info(folder.filePath(name));
    if (info.isSymLink())
        return true;
    return info.exists() && !info.isDir();
}

struct Rollback
{
    QDir work;
    QDir destination;
    QString backupPath;
    QStringList moved;
    QStringList backedUp;

    // Puts the destination folder back; returns false when some replaced
    // file could not return, which then stays in the backup folder.
    bool run() const
    {
        for (const QString &name : moved)
            moveFile(destination.filePath(name), work.filePath(name));
        const QDir backup(backupPath);
        bool allRestored = true;
        for (const QString &name : backedUp)
            allRestored = moveFile(backup.filePath(name), destination.filePath(name)) && allRestored;
        // Removes only an empty folder: what could not be put back stays.
        QDir().rmdir(backupPath);
        return allRestored;
    }
};

} // namespace

QString partialOutputPath(const QString &destinationPath)
{
    const QFileInfo destination(destinationPath);
    const QString suffix = destination.suffix();
    return destination.absolutePath() + QLatin1Char('/')
           + QStringLiteral("%1.vvs-partial-%2%3")
                 .arg(destination.completeBaseName(), shortId(),
                      suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

namespace {

// errno of a failed move, 0 on success.
int moveFileNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int renameError = errno;
    if (renameError != EINVAL && renameError != ENOSYS && renameError != ENOTSUP)
        return renameError;
    // File systems without the no-replace rename: a hard link fails on an
    // existing name as well.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    if (::unlink(source.constData()) != 0) {
        const int unlinkError = errno;
        ::unlink(target.constData());
        return unlinkError;
    }
    return 0;
}

} // namespace

bool moveFile(const QString &from, const QString &to)
{
    return moveFileNoReplace(from, to) == 0;
}

bool commitPartialFile(const QString &partialPath, const QString &destinationPath, QString *error,
                       ExistingFiles existing, bool *nameTaken)
{
    if (nameTaken)
        *nameTaken = false;
    const QFileInfo partial(partialPath);
    if (!partial.isFile() || partial.size() <= 0) {
        if (error)
            *error = missingFileText();
        return false;
    }
    syncPath(partialPath, O_RDONLY);
    const QString destination = QFileInfo(destinationPath).absoluteFilePath();
    const int code = existing == ExistingFiles::Keep
                         ? moveFileNoReplace(partialPath, destination)
                         : (::rename(QFile::encodeName(partialPath).constData(),
                                     QFile::encodeName(destination).constData()) == 0
                                ? 0
                                : errno);
    if (code != 0) {
        if (nameTaken)
            *nameTaken = code == EEXIST;
        if (error)
            *error = cannotPlaceText(QString::number(static_cast<unsigned>(code)));
        return false;
    }
    syncPath(QFileInfo(destination).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

bool commitPartialFrames(const QString &workFolder, const QString &destinationFolder, QString *error,
                         ExistingFiles existing, bool *nameTaken)
{
    if (nameTaken)
        *nameTaken = false;
    const QDir work(workFolder);
    const QStringList names =
        work.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (names.isEmpty()) {
        if (error)
            *error = missingFileText();
        return false;
    }
    syncFileSystemOf(workFolder);

    Rollback rollback{work, QDir(destinationFolder),
                      QDir(destinationFolder).filePath(QStringLiteral(".vvs-replaced-frames-") + shortId()), {}, {}};
    const QDir &destination = rollback.destination;
    const QDir backup(rollback.backupPath);

    auto fail = [&](const QString &detail) {
        const bool restored = rollback.run();
        if (error) {
            *error = cannotPlaceText(detail);
            if (!restored)
                *error += QLatin1Char('\n')
                          + tr("置き換える前のファイルは次のフォルダーに残しています: %1")
                                .arg(QDir::toNativeSeparators(rollback.backupPath));
        }
        return false;
    };

    for (const QString &name : names) {
        if (existing == ExistingFiles::Keep) {
            // Without replacing: a name taken before or during the moves
            // puts back what was moved.
            if (holdsFileNamed(destination, name) || !moveFile(work.filePath(name), destination.filePath(name))) {
                if (nameTaken)
                    *nameTaken = holdsFileNamed(destination, name);
                return fail(name);
            }
            rollback.moved << name;
            continue;
        }
        if (holdsFileNamed(destination, name)) {
            if (rollback.backedUp.isEmpty() && !QDir().mkpath(rollback.backupPath))
                return fail(QStringLiteral("0"));
            if (!moveFile(destination.filePath(name), backup.filePath(name)))
                return fail(name);
            rollback.backedUp << name;
        }
        if (!moveFile(work.filePath(name), destination.filePath(name)))
            return fail(name);
        rollback.moved << name;
    }

    if (!rollback.backedUp.isEmpty())
        QDir(rollback.backupPath).removeRecursively();
    syncPath(destination.absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace vvs
