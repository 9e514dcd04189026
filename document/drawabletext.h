#pragma once

#include <QString>

namespace vvs {

// The text without control characters other than line feed and tab (NUL,
// carriage return, escape, DEL, C1 codes...). A NUL would cut an ffmpeg
// argument or graph script short; the others draw as boxes or nothing.
QString withoutControlCharacters(const QString &text);

} // namespace vvs
