#include "mainwindow/timecode.h"

#include "document/tickmath.h"

#include <algorithm>
#include <cmath>

namespace vvs {

QString formatTimecode(qint64 ms, double fps)
{
    ms = std::max<qint64>(ms, 0);
    const qint64 hours = ms / 3600000;
    const qint64 minutes = (ms / 60000) % 60;
    const qint64 seconds = (ms / 1000) % 60;
    const int frames = static_cast<int>(std::floor(double(ms % 1000) * fps / 1000.0));
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1:%2:%3:%4").arg(two(hours), two(minutes), two(seconds), two(frames));
}

qint64 ticksToMs(Tick t)
{
    return ticksFromDouble(double(t) / double(TicksPerSecond) * 1000.0);
}

Tick msToTicks(qint64 ms)
{
    return roundedTicks(double(ms) / 1000.0 * double(TicksPerSecond));
}

qint64 frameStepMs(double fps)
{
    // NaN and rates below 1 take the one-per-second step.
    return static_cast<qint64>(std::trunc(1000.0 / (fps >= 1.0 ? fps : 1.0)));
}

} // namespace vvs
