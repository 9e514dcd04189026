#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace vvs {

// The lock file an editor keeps beside a project file it has open:
// "<folder>/.<file name>.vvs-lock", symbolic links followed in the file's
// name and its folders, so that editors that opened one file by different
// names see each other's lock.
QString projectLockPath(const QString &projectPath);

// Removes the lock beside the project file when the editor that made it no
// longer runs (it was killed); a lock of a running editor stays.
void removeStaleProjectLock(const QString &projectPath);

// The state of a file on disk, to notice that another program wrote it.
// A save through a temporary file and a rename gives the file a new inode,
// so even a same-sized save within the clock's resolution shows.
struct FileState
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileState &) const = default;
};
FileState fileStateOf(const QString &path);

// One editor's hold on its project file: the lock that tells other editors
// the file is open here, and the file as this editor last read or wrote it,
// so that another program's save is noticed before it is overwritten.
class ProjectFileClaim
{
public:
    // Tries to take the lock at once; a lock whose editor no longer runs is
    // taken over.
    explicit ProjectFileClaim(const QString &projectPath);
    ~ProjectFileClaim();
    ProjectFileClaim(const ProjectFileClaim &) = delete;
    ProjectFileClaim &operator=(const ProjectFileClaim &) = delete;

    QString projectPath() const { return path; }
    // Whether `projectPath` names the file claimed here, by any name.
    bool isFor(const QString &projectPath) const;
    bool lockedHere() const;
    // Another running editor has the file open; who, as far as its lock tells.
    bool heldElsewhere() const { return elsewhere; }
    qint64 holderPid() const { return otherPid; }
    QString holderHost() const { return otherHost; }

    // The file as read (its state taken just before the reading) or as
    // written here (after each write).
    void rememberDiskState(const FileState &state) { remembered = state; }
    void rememberDiskState() { remembered = fileStateOf(path); }
    // The file on disk is no longer the one read or written here. A file
    // that is gone is no one's work and counts as unchanged.
    bool changedOnDisk() const;

private:
    QString path;
    QString lockPath; // where the lock is, taken or not: the file's identity
    std::unique_ptr<QLockFile> lock;
    bool elsewhere = false;
    qint64 otherPid = 0;
    QString otherHost;
    FileState remembered;
};

} // namespace vvs
