#include "media/export/exportprogress.h"

#include <QRegularExpression>

#include <algorithm>

namespace vvs {

int exportProgressPercent(const QString &chunk, Tick duration)
{
    if (duration <= 0)
        return -1;
    static const QRegularExpression outTime(QStringLiteral("out_time_us=(\\d+)"));
    const QRegularExpressionMatch match = outTime.match(chunk);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const Tick done = match.captured(1).toLongLong(&ok);
    if (!ok) // more digits than 64 bits hold
        return 100;
    // done * 100 overflows only for absurd times; clamp first.
    const Tick percent = std::min(done, duration) * 100 / duration;
    return static_cast<int>(std::clamp<Tick>(percent, 0, 100));
}

} // namespace vvs
