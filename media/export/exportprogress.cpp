#include "media/export/exportprogress.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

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
    if (done >= duration)
        return 100;
    // done * 100 fits in 64 bits below about 2,900 years; beyond that the
    // quotient is taken in long double, whose 64-bit mantissa holds any Tick.
    constexpr Tick exactLimit = std::numeric_limits<Tick>::max() / 100;
    const Tick percent = done <= exactLimit ? done * 100 / duration
                                            : static_cast<Tick>(static_cast<long double>(done) * 100 / duration);
    return static_cast<int>(std::clamp<Tick>(percent, 0, 100));
}

} // namespace vvs
