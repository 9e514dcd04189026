#pragma once

#include <QString>

namespace vvs {

// Result of a colour measurement: medians of the per-frame signal statistics
// on the 0..255 scale of 8-bit video (16 is black and 235 white, whatever
// the source's own range); chroma 128 is neutral. `black` and `white` are
// the darkest and brightest value of any colour channel in any measured
// frame, on the picture's 0..255 scale (0 is black, 255 white).
struct ColorMeasurement
{
    double low = 0.0;     // dark level (YLOW, the 10th percentile)
    double high = 0.0;    // bright level (YHIGH, the 90th percentile)
    double black = 0.0;   // darkest channel value
    double white = 255.0; // brightest channel value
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
