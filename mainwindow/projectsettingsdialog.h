#pragma once

class QUndoStack;
class QWidget;

namespace vvs {

class Project;

// The modal project settings: canvas size, frame rate, sample rate and the
// watermark. On OK writes them in one undo step, moving every clip's
// position (and its keyframes) with the canvas size; true then. Cancel
// changes nothing.
bool projectSettingsDialog(QWidget *parent, Project *project, QUndoStack *undo);

} // namespace vvs
