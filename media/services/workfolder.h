#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;

namespace vvs {

// A folder of this program's own inside a shared cache folder, so that two
// editors running at once never write the same file. It holds a lock file
// while it lives and goes, with everything in it, when the object goes.
// Folders whose program no longer runs are removed by
// removeAbandonedWorkFolders.
class WorkFolder
{
public:
    explicit WorkFolder(const QString &parentFolder);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    QString path() const { return folder; }
    // Makes the folder again, lock included, when it was removed meanwhile
    // (the cache can be emptied while the program runs). False when it
    // cannot be made.
    bool ensure();

private:
    QString folder;
    std::unique_ptr<QLockFile> lock;
};

// Removes the work folders under the parent whose lock no running program
// holds, and loose partial files left there: what ended without cleaning
// up after itself (a crash, a kill). beforeRemoving, when set, is given each
// such folder first, to clean up what it tells of elsewhere.
void removeAbandonedWorkFolders(const QString &parentFolder,
                                const std::function<void(const QString &folder)> &beforeRemoving = {});

} // namespace vvs
