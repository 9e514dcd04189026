#include "document/undobudget.h"

#include "document/snapshotundo.h"

#include <QUndoStack>
#include <QVariant>

#include <vector>

namespace vvs {

namespace {

constexpr char droppedProperty[] = "vvsDroppedUndoSteps";

} // namespace

int keepUndoHistoryWithinBudget(QUndoStack &stack, Project &project, qsizetype budget)
{
    const int count = stack.count();
    if (count == 1)
        stack.setProperty(droppedProperty, 0); // a new history
    if (count < 2 || stack.index() != count)
        return 0;
    qsizetype total = 0;
    int keepFrom = 0;
    for (int i = count - 1; i >= 0; --i) {
        const auto *step = dynamic_cast<const ProjectSnapshotCommand *>(stack.command(i));
        if (!step)
            return 0; // not a history this knows how to rebuild
        total += step->ownBytes();
        if (total > budget && i < count - 1) {
            keepFrom = i + 1;
            break;
        }
    }
    if (keepFrom == 0)
        return 0;

    // QUndoStack can drop steps only from the whole (clear) or by a limit set
    // while empty, so the history is built again from its newest steps.
    std::vector<ProjectSnapshotCommand *> kept;
    for (int i = keepFrom; i < count; ++i) {
        const auto *step = static_cast<const ProjectSnapshotCommand *>(stack.command(i));
        auto *copy = new ProjectSnapshotCommand(&project, step->beforePieces(), step->afterPieces(), step->id(),
                                                step->text());
        copy->setOwnBytes(step->ownBytes());
        copy->setMergeable(false);
        kept.push_back(copy);
    }
    const int dropped = droppedUndoSteps(stack) + keepFrom;
    stack.clear();
    // Before the pushes, so that their indexChanged finds the count.
    stack.setProperty(droppedProperty, dropped);
    for (ProjectSnapshotCommand *step : kept)
        stack.push(step); // redone at once: skipped, the project already is its "after"
    for (ProjectSnapshotCommand *step : kept)
        step->setMergeable(true);
    return keepFrom;
}

int droppedUndoSteps(const QUndoStack &stack)
{
    return stack.count() == 0 ? 0 : stack.property(droppedProperty).toInt();
}

} // namespace vvs
