#pragma once

#include "document/model.h"

#include <QChar>
#include <QString>

namespace vvs {

// The base value of an effect parameter, or `fallback` when the effect has
// no parameter of that key. Keyframes never animate an effect.
double effectParameter(const Effect &effect, const QString &key, double fallback);

// One channel of an RGB curve effect ('R', 'G' or 'B') as the point list of
// FFmpeg's curves filter: "x/y" pairs sorted by x. A channel with fewer than
// two stored points gets the three-point curve through its mid parameter.
QString rgbCurvePoints(const Effect &effect, QChar channel, const QString &midKey);

// The filter text of one enabled effect (beginning with ","), or empty for a
// type that draws nothing. Radii in pixels are multiplied by pixelScale.
QString effectFilter(const Effect &effect, double pixelScale = 1.0);

// Whether the effect's filter works on YUV pictures (brightness, contrast,
// saturation, gamma, hue, black and white, chroma key, sharpening), so that
// its colours hang on the YCbCr matrix the picture is given in.
bool worksInYuv(const Effect &effect);

} // namespace vvs
