#pragma once

#include <QString>

namespace vvs {

// The YCbCr matrix a picture of this height is meant to use: BT.709 for HD
// and above, BT.601 below, as players assume for untagged video.
QString canvasColorMatrix(int canvasHeight);

// ",scale=...,format=yuva420p": an RGBA picture into YUV with alpha by the
// matrix named, so the overlay does not convert it with its own default
// (BT.601 whatever the size).
QString toYuvWithAlphaStep(const QString &matrix);

// "setparams=..." tagging frames with the matrix's colour properties, so the
// encoder writes them and later conversions (PNG, GIF) read them.
QString colorTagFilter(const QString &matrix);

} // namespace vvs
