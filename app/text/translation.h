#pragma once

#include <QString>

namespace vvs {

// The program's translation function: every user-visible literal goes
// through here (or QObject::tr, which reaches the same translator).
QString tr(const char *text);

} // namespace vvs
