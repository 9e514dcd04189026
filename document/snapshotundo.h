#pragma once

#include "document/snapshotchunks.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

class QUndoStack;

namespace vvs {

class Project;

// The project's file object without "modifiedUtc", as compact JSON. Two
// snapshots are compared byte for byte; a change of the stamp alone is none.
QByteArray projectSnapshot(const Project &project);

// Brackets one user action: snapshots the project when it opens and, when
// it ends, pushes one undo step if the project's snapshot changed. Pass
// mergeId 1 for continuous edits so a burst of them becomes one step.
class ProjectEditScope
{
public:
    ProjectEditScope(Project *project, QUndoStack *undoStack, const QString &undoText, int mergeId = -1);
    ~ProjectEditScope();

    // The action did not happen: the end of the scope pushes nothing.
    void dismiss();

    Q_DISABLE_COPY_MOVE(ProjectEditScope)

private:
    // Pushes the step when the project changed.
    void finish();

    QPointer<Project> m_project; // the scope may outlive a window's project
    QUndoStack *m_undoStack;
    QString m_undoText;
    int m_mergeId;
    QByteArray m_before;
    ChunkedSnapshot m_beforeChunks; // null unless the project's pieces were known at the start
    bool m_armed = true;
};

// One undo step: the whole project before and after an action, kept in
// pieces shared with the neighbouring steps. Undo and redo load one of the
// two snapshots back into the project.
class ProjectSnapshotCommand : public QUndoCommand
{
public:
    ProjectSnapshotCommand(Project *project, const QByteArray &before, const QByteArray &after, int mergeId,
                           const QString &text);
    ProjectSnapshotCommand(Project *project, const ChunkedSnapshot &before, const ChunkedSnapshot &after, int mergeId,
                           const QString &text);
    ~ProjectSnapshotCommand() override;

    void undo() override;
    void redo() override;
    int id() const override;
    // Takes the newer step's "after" when it has the same text and came
    // within 1.5 s of this step's last merge.
    bool mergeWith(const QUndoCommand *other) override;

    // Loads the snapshot into the project, keeping its filePath. Bytes that
    // do not parse to an object are ignored.
    void restore(const QByteArray &snapshot);
    void restore(const ChunkedSnapshot &snapshot);

    QByteArray before() const { return m_before.text(); }
    QByteArray after() const { return m_after.text(); }
    const ChunkedSnapshot &beforePieces() const { return m_before; }
    const ChunkedSnapshot &afterPieces() const { return m_after; }
    // Memory the step holds beyond what it shares with its neighbours.
    qsizetype ownBytes() const { return m_ownBytes; }
    void setOwnBytes(qsizetype bytes) { m_ownBytes = bytes; }
    // While false, mergeWith refuses (a history being built again).
    void setMergeable(bool on) { m_mergeable = on; }

private:
    Project *m_project;
    ChunkedSnapshot m_before;
    ChunkedSnapshot m_after;
    int m_mergeId;
    qsizetype m_ownBytes = 0;
    bool m_mergeable = true;
    QElapsedTimer m_sinceLastMerge;
    bool m_skipFirstRedo = true;
};

} // namespace vvs
