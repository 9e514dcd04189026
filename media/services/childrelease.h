#pragma once

#include <functional>

class QProcess;

namespace vvs {

// Ends a child nobody waits for: kills it and deletes its QProcess once it
// has ended, then runs `afterEnd` (removing what it was writing, say). The
// object is taken from its parent, so the owner may go at once; no thread
// blocks on the child.
void releaseChild(QProcess *process, std::function<void()> afterEnd = {});

} // namespace vvs
