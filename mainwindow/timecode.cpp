#include "mainwindow/timecode.h"

#include "document/tickmath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vvs {

namespace {

// The frame grid is followed for rates above 0 and up to a frame per tick,
// and for times within the editor's range of ticks; beyond them a time code
// counts no frames.
bool hasFrameGrid(double fps)
{
    return fps > 0.0 && fps <= double(TicksPerSecond);
}

constexpr qint64 GridLimitMs = TickLimit / 1000;

// Where the transport shows a frame: its time (rounded to a whole tick, as
// every frame time is) truncated to the millisecond.
qint64 frameMs(qint64 frame, double fps)
{
    return ticksToMs(framesToTicks(frame, fps));
}

// The last frame shown at or before `ms` (0 <= ms <= GridLimitMs). The
// product ms x fps alone misnames frames: frame 1 at 30 fps shows at 33 ms,
// which is frame 0.99.
qint64 frameAtMs(qint64 ms, double fps)
{
    // A frame shows at most a millisecond before its exact time, so the
    // answer lies between these two; frameMs(low) <= ms < frameMs(high).
    const double exact = double(ms) * fps / 1000.0;
    auto low = std::max<qint64>(0, static_cast<qint64>(std::floor(exact)) - 2);
    auto high = static_cast<qint64>(std::floor(exact + fps / 1000.0)) + 2;
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        if (frameMs(middle, fps) <= ms)
            low = middle;
        else
            high = middle;
    }
    return low;
}

} // namespace

QString formatTimecode(qint64 ms, double fps)
{
    ms = std::max<qint64>(ms, 0);
    qint64 clock = ms;
    qint64 frames = 0;
    if (hasFrameGrid(fps) && ms <= GridLimitMs) {
        // The clock part is the second the frame starts in; the frame part
        // counts the frames that start in that second before it. At 29.97
        // fps a second holds 29 or 30 of them.
        const qint64 frame = frameAtMs(ms, fps);
        clock = frameMs(frame, fps);
        const qint64 second = clock / 1000;
        const qint64 firstOfSecond = second > 0 ? frameAtMs(second * 1000 - 1, fps) + 1 : 0;
        frames = frame - firstOfSecond;
    }
    const qint64 hours = clock / 3600000;
    const qint64 minutes = (clock / 60000) % 60;
    const qint64 seconds = (clock / 1000) % 60;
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

Tick msToPlayhead(qint64 ms, double fps)
{
    if (ms >= 0 && ms <= GridLimitMs && hasFrameGrid(fps)) {
        const qint64 frame = frameAtMs(ms, fps);
        if (frameMs(frame, fps) == ms)
            return framesToTicks(frame, fps);
    }
    return msToTicks(ms);
}

Tick steppedFrameTime(Tick from, qint64 frames, double fps)
{
    const double at = double(from) * fps / double(TicksPerSecond);
    const auto nearest = static_cast<qint64>(std::llround(at));
    // Frame times are rounded to whole ticks, so within a tick is on the frame.
    const bool onFrame = std::abs(framesToTicks(nearest, fps) - from) <= 1;
    const auto start = onFrame ? nearest : static_cast<qint64>(frames > 0 ? std::floor(at) : std::ceil(at));
    return std::max<Tick>(0, framesToTicks(std::max<qint64>(0, start + frames), fps));
}

qint64 frameStepMs(double fps)
{
    // NaN and rates below 1 take the one-per-second step.
    return static_cast<qint64>(std::trunc(1000.0 / (fps >= 1.0 ? fps : 1.0)));
}

} // namespace vvs
