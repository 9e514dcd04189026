#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <array>

class QUndoStack;

namespace vvs {

class Project;

// In-place writes of an effect's parameters, each one undo step that merges
// with the previous step of the same text (a drag or a run of spin box steps
// is one step). Nothing happens, and no step is left, when the clip or the
// effect is gone.

// Stores the parameter's base value; its keyframes stay.
void commitEffectParameter(Project *project, QUndoStack *undoStack, const QUuid &clipId, const QUuid &effectId,
                           const QString &key, double value);
// Replaces every "curve<C>..." key of the channel with the new points.
void commitCurvePoints(Project *project, QUndoStack *undoStack, const QUuid &clipId, const QUuid &effectId,
                       QChar channel, const QList<QPointF> &points);
// Stores the wheel's handle position and its red, green and blue offsets.
void commitWheel(Project *project, QUndoStack *undoStack, const QUuid &clipId, const QUuid &effectId,
                 const QString &wheel, const QPointF &position, const std::array<double, 3> &offsets);

} // namespace vvs
