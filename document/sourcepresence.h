#pragma once

#include <QByteArray>

namespace vvs {

class Project;

// Looks again whether each asset's file is there and sets its `missing`
// flag (run-time state, never stored, so no edit and no undo step). A file
// deleted or moved away since the project was opened shows as offline from
// then on, and one put back shows again. Emits structureChanged() when a
// flag changed, so the views redraw; returns whether one did.
bool refreshSourcePresence(Project &project);

// The ids of the offline assets, for telling apart renders of the same
// project made before and after a source went missing or came back.
QByteArray offlineAssetKey(const Project &project);

} // namespace vvs
