#pragma once

#include <QByteArray>
#include <QList>

namespace vvs {

class Project;

// A project snapshot kept in pieces: each clip's object text on its own and
// the rest of the text with "{}" in every clip's place. A step's snapshots
// share the pieces that did not change with the snapshot they were made
// next to, so a one-clip edit of a big project costs one clip's text and a
// list of references instead of the whole project twice. Restoring reuses
// the clips that did not change instead of parsing them.
class ChunkedSnapshot
{
public:
    ChunkedSnapshot() = default;

    // Splits `text` (a projectSnapshot), taking pieces equal to those of
    // `neighbour` from it so that their bytes are held once.
    static ChunkedSnapshot split(const QByteArray &text, const ChunkedSnapshot *neighbour = nullptr);

    bool isNull() const { return m_skeleton.isNull(); }
    // The snapshot's text again, byte for byte.
    QByteArray text() const;
    // Bytes this snapshot holds that its neighbour did not (pieces and lists).
    qsizetype ownBytes() const { return m_ownBytes; }
    const QByteArray &skeleton() const { return m_skeleton; }
    const QList<QList<QByteArray>> &clipTexts() const { return m_clips; }

    // Loads the snapshot into `project`. `current` describes the project as
    // it is now (or is null): its clips whose text is unchanged are taken
    // over as they are. False (and the project untouched) when the text is
    // no project object.
    bool restoreInto(Project &project, const ChunkedSnapshot *current) const;

private:
    QByteArray m_skeleton;
    QList<QList<QByteArray>> m_clips; // by track, in order
    qsizetype m_ownBytes = 0;
};

} // namespace vvs
