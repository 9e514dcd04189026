#pragma once

#include <QString>

namespace vvs {

// Project files larger than this are refused unread: far beyond the largest
// timeline the editor can hold, and reading them would only exhaust memory.
constexpr qint64 MaxProjectFileBytes = qint64(512) * 1024 * 1024;

// Why the path cannot be opened as a project, as the user reads it; empty
// when it is a regular file of a sane size. A named pipe would block the
// reader until something writes to it and a device never ends, so neither
// is opened at all.
QString projectPathProblem(const QString &path);

} // namespace vvs
