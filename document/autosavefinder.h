#pragma once

#include <QString>

namespace vvs {

// The newest "*.autosave.vvp" file in the folder that no running session
// holds, skipping the caller's own autosave; empty when there is none.
// Files named "session-…" count as held while another process holds their
// ".lock" file; ties in modification time go to the first listed.
QString findRecoverableAutosave(const QString &folder, const QString &ownAutosavePath);

} // namespace vvs
