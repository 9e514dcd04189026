#include "document/snapshotundo.h"

#include "document/project.h"
#include "document/projectfile.h"
#include "document/undobudget.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUndoStack>

namespace vvs {

namespace {

constexpr qint64 mergeWindowMs = 1500;

// Remembers the project's snapshot from the end of the last scope (or the
// last undo or redo) until the project next signals a change, so that the
// next scope can take it as its "before" instead of serialising the whole
// project again, and so that consecutive steps hold the pieces of the state
// between them once. Writers outside the project's operations call
// markModified(), which signals, so a remembered snapshot is never older than
// the project. The last pieces stay as the neighbour that new snapshots share
// their unchanged pieces with, even once they are out of date.
class SnapshotTracker : public QObject
{
    Q_OBJECT

public:
    static SnapshotTracker *of(Project *project)
    {
        auto *tracker = project->findChild<SnapshotTracker *>(QString(), Qt::FindDirectChildrenOnly);
        return tracker ? tracker : new SnapshotTracker(project);
    }

    QByteArray current()
    {
        if (!m_valid) {
            m_text = projectSnapshot(*m_project);
            m_valid = true;
            m_piecesValid = false;
        } else if (m_text.isNull()) {
            m_text = m_pieces.text();
        }
        return m_text;
    }

    // The pieces of the project as it is now, when known.
    const ChunkedSnapshot *currentPieces() const { return m_valid && m_piecesValid ? &m_pieces : nullptr; }
    const ChunkedSnapshot *neighbour() const { return m_pieces.isNull() ? nullptr : &m_pieces; }

    void remember(const QByteArray &text, const ChunkedSnapshot &pieces)
    {
        m_text = text;
        m_pieces = pieces;
        m_valid = true;
        m_piecesValid = true;
    }

    // Counts the project's change signals.
    quint64 generation() const { return m_generation; }

    void rememberText(const QByteArray &text)
    {
        m_text = text;
        m_valid = true;
        m_piecesValid = false;
    }

private:
    explicit SnapshotTracker(Project *project)
        : QObject(project)
        , m_project(project)
    {
        connect(project, &Project::changed, this, &SnapshotTracker::forget);
        connect(project, &Project::structureChanged, this, &SnapshotTracker::forget);
        connect(project, &Project::cachePicturesChanged, this, &SnapshotTracker::forget);
    }

    void forget()
    {
        ++m_generation;
        m_valid = false;
        m_piecesValid = false;
        m_text.clear();
    }

    Project *m_project;
    quint64 m_generation = 0;
    QByteArray m_text;      // null while only the pieces are known
    ChunkedSnapshot m_pieces;
    bool m_valid = false;
    bool m_piecesValid = false;
};

} // namespace

QByteArray projectSnapshot(const Project &project)
{
    return compactProjectJson(project, ModifiedTime::Leave);
}

// ---- ProjectEditScope -------------------------------------------------------

ProjectEditScope::ProjectEditScope(Project *project, QUndoStack *undoStack, const QString &undoText, int mergeId)
    : m_project(project)
    , m_undoStack(undoStack)
    , m_undoText(undoText)
    , m_mergeId(mergeId)
{
    if (!m_project)
        return;
    m_project->editScopeOpened();
    SnapshotTracker *tracker = SnapshotTracker::of(m_project);
    m_before = tracker->current();
    if (const ChunkedSnapshot *pieces = tracker->currentPieces())
        m_beforeChunks = *pieces;
}

ProjectEditScope::~ProjectEditScope()
{
    if (!m_project)
        return;
    finish();
    // Cache pictures that came meanwhile go in after the step, outside it.
    m_project->editScopeClosed();
}

void ProjectEditScope::finish()
{
    if (!m_armed || !m_undoStack)
        return;
    SnapshotTracker *tracker = SnapshotTracker::of(m_project);
    const QByteArray after = projectSnapshot(*m_project);
    if (after == m_before) {
        if (m_beforeChunks.isNull())
            tracker->rememberText(after);
        else
            tracker->remember(after, m_beforeChunks);
        return;
    }
    const bool beforeShared = !m_beforeChunks.isNull();
    const ChunkedSnapshot before = beforeShared ? m_beforeChunks : ChunkedSnapshot::split(m_before, tracker->neighbour());
    const ChunkedSnapshot afterPieces = ChunkedSnapshot::split(after, &before);
    tracker->remember(after, afterPieces);
    auto *command = new ProjectSnapshotCommand(m_project, before, afterPieces, m_mergeId, m_undoText);
    command->setOwnBytes(afterPieces.ownBytes() + (beforeShared ? 0 : before.ownBytes()));
    m_undoStack->push(command);
    keepUndoHistoryWithinBudget(*m_undoStack, *m_project);
}

void ProjectEditScope::dismiss()
{
    m_armed = false;
}

// ---- ProjectSnapshotCommand -------------------------------------------------

ProjectSnapshotCommand::ProjectSnapshotCommand(Project *project, const QByteArray &before, const QByteArray &after,
                                               int mergeId, const QString &text)
    : ProjectSnapshotCommand(project, ChunkedSnapshot::split(before), ChunkedSnapshot::split(after), mergeId, text)
{
}

ProjectSnapshotCommand::ProjectSnapshotCommand(Project *project, const ChunkedSnapshot &before,
                                               const ChunkedSnapshot &after, int mergeId, const QString &text)
    : m_project(project)
    , m_before(before)
    , m_after(after)
    , m_mergeId(mergeId)
    , m_ownBytes(before.ownBytes() + after.ownBytes())
{
    setText(text);
    m_sinceLastMerge.start();
}

ProjectSnapshotCommand::~ProjectSnapshotCommand() = default;

void ProjectSnapshotCommand::undo()
{
    restore(m_before);
}

void ProjectSnapshotCommand::redo()
{
    // QUndoStack::push redoes at once, and the project already is "after".
    if (m_skipFirstRedo) {
        m_skipFirstRedo = false;
        return;
    }
    restore(m_after);
}

int ProjectSnapshotCommand::id() const
{
    return m_mergeId;
}

bool ProjectSnapshotCommand::mergeWith(const QUndoCommand *other)
{
    const auto *newer = dynamic_cast<const ProjectSnapshotCommand *>(other);
    if (!newer || !m_mergeable || !newer->m_mergeable || newer->text() != text()
        || m_sinceLastMerge.elapsed() > mergeWindowMs)
        return false;
    m_after = newer->m_after;
    m_ownBytes += newer->m_ownBytes;
    m_sinceLastMerge.restart();
    return true;
}

void ProjectSnapshotCommand::restore(const QByteArray &snapshot)
{
    restore(ChunkedSnapshot::split(snapshot));
}

void ProjectSnapshotCommand::restore(const ChunkedSnapshot &snapshot)
{
    if (!m_project)
        return;
    SnapshotTracker *tracker = SnapshotTracker::of(m_project);
    const QString filePath = m_project->filePath;
    const quint64 generation = tracker->generation();
    if (!snapshot.restoreInto(*m_project, tracker->currentPieces()))
        return;
    m_project->filePath = filePath;
    // The project now is the snapshot, unless something wrote to it while it
    // announced the load (a third signal after structureChanged and changed):
    // the next step starts from these pieces.
    if (tracker->generation() - generation == 2)
        tracker->remember(QByteArray(), snapshot);
}

} // namespace vvs

#include "snapshotundo.moc"
