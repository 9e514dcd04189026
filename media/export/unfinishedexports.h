#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace vvs {

class WorkFolder;

// A note, kept apart from the user's folders, of the partial files and work
// folders an export writes beside its destination. Each is noted before it
// is made, and the note goes once the run has removed them or put its
// result in place. A run cut short by a kill or a crash leaves its note, and
// the next start removes what the note names.
class UnfinishedExportNote
{
public:
    UnfinishedExportNote();
    ~UnfinishedExportNote();
    UnfinishedExportNote(const UnfinishedExportNote &) = delete;
    UnfinishedExportNote &operator=(const UnfinishedExportNote &) = delete;

    // A partial file or work folder about to be made.
    void add(const QString &path);
    // The run has ended and its partial files are gone or in place.
    void clear();

private:
    std::unique_ptr<WorkFolder> record;
    QStringList paths;
};

// Where the notes of exports that are writing now are kept.
QString unfinishedExportNotesFolder();

// Removes what the notes of exports whose program no longer runs name (only
// names this program makes, with ".vvs-partial-", are ever removed), and the
// filter-graph scripts such programs left in the cache.
void removeLeftoversOfUnfinishedExports();

} // namespace vvs
