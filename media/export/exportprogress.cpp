#include "media/export/exportprogress.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace vvs {

Tick exportProgressTime(const QString &chunk)
{
    static const QRegularExpression outTime(QStringLiteral("out_time_us=(\\d+)"));
    const QRegularExpressionMatch match = outTime.match(chunk);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const Tick done = match.captured(1).toLongLong(&ok);
    // More digits than 64 bits hold: past any end.
    return ok ? done : std::numeric_limits<Tick>::max();
}

int wholePercent(Tick done, Tick total)
{
    if (total <= 0)
        return -1;
    if (done >= total)
        return 100;
    if (done <= 0)
        return 0;
    // done * 100 fits in 64 bits below about 2,900 years; beyond that the
    // quotient is taken in long double, whose 64-bit mantissa holds any Tick.
    constexpr Tick exactLimit = std::numeric_limits<Tick>::max() / 100;
    const Tick percent = done <= exactLimit ? done * 100 / total
                                            : static_cast<Tick>(static_cast<long double>(done) * 100 / total);
    return static_cast<int>(std::clamp<Tick>(percent, 0, 100));
}

int exportProgressPercent(const QString &chunk, Tick duration)
{
    if (duration <= 0)
        return -1;
    const Tick done = exportProgressTime(chunk);
    return done < 0 ? -1 : wholePercent(done, duration);
}

} // namespace vvs
