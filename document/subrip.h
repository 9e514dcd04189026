#pragma once

#include "document/model.h"

#include <QByteArray>
#include <QString>

namespace vvs {

// SubRip time text: hours (at least two digits, never wrapped), minutes,
// seconds, then "," and milliseconds; below one millisecond is 00:00:00,000.
QString formatSrtTime(Tick ticks);

// The first h:m:s,fff (or h:m:s.fff) time found in the text, in ticks;
// -1 when there is none. The fraction is read as milliseconds: "5" is 500.
Tick parseSrtTime(const QString &text);

// A subtitle file's text: UTF-8 (a byte-order mark dropped) when valid,
// else Japanese Shift JIS (code page 932), else the system's own encoding,
// else UTF-8 with replacement characters.
QString decodeSubtitleText(const QByteArray &bytes);

// The bytes decoded with a Windows code page (0 for the system's own
// encoding); empty when they are not valid in it or it is unknown here.
QString decodeWithCodePage(const QByteArray &bytes, int codePage);

} // namespace vvs
