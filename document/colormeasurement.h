#pragma once

#include <QString>

namespace vvs {

// Result of a colour measurement: medians of the per-frame signal statistics
// on the 0..255 scale; chroma 128 is neutral.
struct ColorMeasurement
{
    double low = 0.0;     // dark level (YLOW)
    double high = 0.0;    // bright level (YHIGH)
    double average = 0.0; // mean level (YAVG)
    double u = 128.0;     // mean chroma U
    double v = 128.0;     // mean chroma V
    int frames = 0;       // frames measured

    // Written so that NaN levels count as unusable too.
    bool isValid() const { return frames > 0 && low < high; }

    // One-line report for the status bar.
    QString summary() const;
};

} // namespace vvs
