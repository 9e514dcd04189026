#pragma once

#include <QString>

namespace vvs {

// Escapes outside text (paths, title text) for use as one option value in a
// filter graph. The value passes two parsers, the graph's and the filter's
// option parser, so quote and backslash need three backslashes before them,
// the option separator ':' two, and the graph's ",[];" one.
QString escapeFilterValue(const QString &text);

} // namespace vvs
