#pragma once

#include <QString>

namespace vvs {

struct SourceColour;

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

// "colorspace=..." taking a limited-range YUV picture from BT.709 into
// BT.601 in YUV itself, within a level: a tenth of the cost of the scaler's
// exact way through RGB. Only the matrix changes, as in every conversion
// into the preview's BT.601; primaries and transfer are left alone.
QString bt709ToBt601Step();

// Whether a source's pictures, read as `source` describes them, need a
// conversion to be the canvas's limited-range YUV by `canvasMatrix`.
bool needsColourConversion(const SourceColour &source, const QString &canvasMatrix);

// Options of a scale filter that reads the source as it is described and
// writes the canvas's YUV: ":in_color_matrix=...:in_range=...
// :out_color_matrix=...:out_range=tv:flags=...". FFmpeg would otherwise read
// an untagged picture as BT.601 whatever its size; exact rounding keeps the
// matrix change (made through RGB inside the scaler) within a level.
QString colourConversionOptions(const SourceColour &source, const QString &canvasMatrix);

// Options of a scale filter that reads the source as it is described into
// RGB, and the step into RGB after it. Only the input side is named: an
// output matrix would make the scaler take an RGB picture through YUV.
QString rgbEntryOptions(const SourceColour &source);
QString rgbEntryFormat();

// The same for a playback picture, sized and converted in one pass: the fast
// scaler, with the exact rounding the matrix needs, into planar RGB, which
// the scaler writes several times faster than packed RGBA and most colour
// filters take as it is.
QString playbackRgbEntryOptions(const SourceColour &source);
QString playbackRgbEntryFormat();
// Planar RGB with alpha, for turning and the alpha stage of a playback picture.
QString playbackRgbAlphaFormat();

} // namespace vvs
