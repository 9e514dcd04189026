#pragma once

#include <QString>

namespace vvs {

// Number text for FFmpeg arguments and filter graphs. Both forms round the
// exact binary value half away from zero and never write a negative zero,
// so the text does not depend on the C library or on Qt's version.

// Fixed point with exactly `decimals` digits after the point (no point for 0).
QString fixedNumber(double value, int decimals);

// At most six significant digits, shortest form (the shape of printf's %g):
// no trailing zeros, exponent form "1e-05" below 0.0001 and from 1e6 up.
QString shortNumber(double value);

} // namespace vvs
