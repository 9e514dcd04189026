/*
 * Writes changes from the effect editors into the project as undoable edits. The three commit
 * functions differ in the parameters they set; editEffect opens the undo scope, finds the effect
 * by clip and effect id, applies the change and announces it. Ids are looked up on each call, so
 * callers need not hold pointers into the document.
 */
#include "views/inspector/effectedits.h"

#include "app/text/translation.h"
#include "document/effectfactories.h"
#include "document/project.h"
#include "document/snapshotundo.h"

#include <functional>

namespace vvs {

namespace {

// Runs `edit` on the effect inside an undo scope merged by text.
void editEffect(Project *project, QUndoStack *undoStack, const char *undoText, const QUuid &clipId,
                const QUuid &effectId, const std::function<void(Effect &)> &edit)
{
    ProjectEditScope scope(project, undoStack, tr(undoText), 1);
    Clip *clip = project->findClip(clipId);
    if (!clip)
        return;
    for (Effect &effect : clip->effects) {
        if (effect.id != effectId)
            continue;
        edit(effect);
        project->markModified();
        emit project->structureChanged();
        // Leaves the loop at once: a slot of the signal may alter the clip's effects, which would
        // invalidate the iteration.
        return;
    }
}

} // namespace

void commitEffectParameter(Project *project, QUndoStack *undoStack, const QUuid &clipId, const QUuid &effectId,
                           const QString &key, double value)
{
    editEffect(project, undoStack, "エフェクトを調整", clipId, effectId,
               [&](Effect &effect) { effect.parameters[key].value = value; });
}

void commitCurvePoints(Project *project, QUndoStack *undoStack, const QUuid &clipId, const QUuid &effectId,
                       QChar channel, const QList<QPointF> &points)
{
    editEffect(project, undoStack, "カーブを調整", clipId, effectId, [&](Effect &effect) {
        const QString prefix = QStringLiteral("curve") + channel;
        // A shorter curve must not keep leftovers: going from 5 points to 4 would otherwise risk
        // leaving curveR4X and curveR4Y. The channel letter in the prefix protects the other
        // channels.
        effect.parameters.removeIf([&prefix](const auto &entry) { return entry.key().startsWith(prefix); });
        setCurvePoints(effect, channel, points);
    });
}

void commitWheel(Project *project, QUndoStack *undoStack, const QUuid &clipId, const QUuid &effectId,
                 const QString &wheel, const QPointF &position, const std::array<double, 3> &offsets)
{
    // ThreeWayColorWidget prefers the stored position to the offsets when it is built, so both are
    // written in one edit.
    editEffect(project, undoStack, "カラーホイールを調整", clipId, effectId, [&](Effect &effect) {
        effect.parameters[wheel + QStringLiteral("WheelX")].value = position.x();
        effect.parameters[wheel + QStringLiteral("WheelY")].value = position.y();
        effect.parameters[wheel + QStringLiteral("Red")].value = offsets[0];
        effect.parameters[wheel + QStringLiteral("Green")].value = offsets[1];
        effect.parameters[wheel + QStringLiteral("Blue")].value = offsets[2];
    });
}

} // namespace vvs
