#include "document/snapshotundo.h"

#include "document/project.h"
#include "document/projectfile.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUndoStack>

namespace vvs {

namespace {

constexpr qint64 mergeWindowMs = 1500;

// Remembers the project's snapshot from the end of the last scope until the
// project next signals a change, so that the next scope can take it as its
// "before" instead of serialising the whole project again. Sharing the bytes
// also lets consecutive steps hold one copy of the state between them.
// Writers outside the project's operations call markModified(), which
// signals, so a remembered snapshot is never older than the project.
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
        if (!m_valid)
            remember(projectSnapshot(*m_project));
        return m_snapshot;
    }

    void remember(const QByteArray &snapshot)
    {
        m_snapshot = snapshot;
        m_valid = true;
    }

private:
    explicit SnapshotTracker(Project *project)
        : QObject(project)
        , m_project(project)
    {
        connect(project, &Project::changed, this, &SnapshotTracker::forget);
        connect(project, &Project::structureChanged, this, &SnapshotTracker::forget);
    }

    void forget()
    {
        m_valid = false;
        m_snapshot.clear();
    }

    Project *m_project;
    QByteArray m_snapshot;
    bool m_valid = false;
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
    if (m_project)
        m_before = SnapshotTracker::of(m_project)->current();
}

ProjectEditScope::~ProjectEditScope()
{
    if (!m_armed || !m_project || !m_undoStack)
        return;
    const QByteArray after = projectSnapshot(*m_project);
    SnapshotTracker::of(m_project)->remember(after);
    if (after == m_before)
        return;
    m_undoStack->push(new ProjectSnapshotCommand(m_project, m_before, after, m_mergeId, m_undoText));
}

void ProjectEditScope::dismiss()
{
    m_armed = false;
}

// ---- ProjectSnapshotCommand -------------------------------------------------

ProjectSnapshotCommand::ProjectSnapshotCommand(Project *project, const QByteArray &before, const QByteArray &after,
                                               int mergeId, const QString &text)
    : m_project(project)
    , m_before(before)
    , m_after(after)
    , m_mergeId(mergeId)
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
    if (!newer || newer->text() != text() || m_sinceLastMerge.elapsed() > mergeWindowMs)
        return false;
    m_after = newer->m_after;
    m_sinceLastMerge.restart();
    return true;
}

void ProjectSnapshotCommand::restore(const QByteArray &snapshot)
{
    if (!m_project)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(snapshot, &error);
    if (!document.isObject())
        return;
    const QString filePath = m_project->filePath;
    m_project->fromJson(document.object());
    m_project->filePath = filePath;
}

} // namespace vvs

#include "snapshotundo.moc"
