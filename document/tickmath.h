#pragma once

#include "document/model.h"

#include <cmath>
#include <limits>

namespace vvs {

// Times read from outside (project files, probe output) are kept within
// +-2^50 ticks, about 35 years, so that every sum, difference and product by
// a speed factor the editor makes of them stays far inside 64 bits.
constexpr Tick TickLimit = Tick(1) << 50;

constexpr Tick boundedTick(Tick ticks)
{
    return ticks > TickLimit ? TickLimit : ticks < -TickLimit ? -TickLimit : ticks;
}

// Sums and differences that stick at the ends of the 64-bit range instead
// of wrapping, for values that reached a record without being bounded.
inline Tick addTicks(Tick a, Tick b)
{
    Tick sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<Tick>::max() : std::numeric_limits<Tick>::min();
}

inline Tick subtractTicks(Tick a, Tick b)
{
    Tick difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<Tick>::max() : std::numeric_limits<Tick>::min();
}

// A number of ticks in double precision, truncated toward zero; values
// beyond the 64-bit range stick at its ends and NaN gives 0.
inline Tick ticksFromDouble(double ticks)
{
    // 2^63 is exact in double; every double below it converts.
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(ticks))
        return 0;
    if (ticks >= limit)
        return std::numeric_limits<Tick>::max();
    if (ticks <= -limit)
        return std::numeric_limits<Tick>::min();
    return static_cast<Tick>(ticks);
}

// As ticksFromDouble, rounded to the nearest tick with halves away from zero
// (llround's rule, which leaves values outside the range unspecified).
inline Tick roundedTicks(double ticks)
{
    return ticksFromDouble(std::round(ticks));
}

} // namespace vvs
