#pragma once

#include <QtGlobal>

class QUndoStack;

namespace vvs {

class Project;

// Undo steps share their unchanged pieces, so an ordinary history costs
// little; steps that each rewrite a big project could still fill the memory.
// Past this many bytes of step data the oldest steps are dropped.
constexpr qsizetype UndoHistoryBudgetBytes = qsizetype(512) * 1024 * 1024;

// Drops the oldest steps of `stack` while the history holds more than
// `budget` bytes, always keeping the newest step. Call right after a push
// (no redo steps then). Returns the number of steps dropped; the running
// count is droppedUndoSteps().
int keepUndoHistoryWithinBudget(QUndoStack &stack, Project &project, qsizetype budget = UndoHistoryBudgetBytes);

// Steps dropped from this stack since it was last empty.
int droppedUndoSteps(const QUndoStack &stack);

} // namespace vvs
