#pragma once

#include "document/colormeasurement.h"
#include "document/model.h"

#include <QList>

namespace vvs {

// The corrections a measurement calls for: a levels curve when the picture
// does not span the range, a white balance when it has a colour cast, in
// that order. Empty when the measurement is unusable or nothing needs
// correcting. The effects carry the preset tag "auto".
QList<Effect> autoColorEffects(const ColorMeasurement &measurement);

} // namespace vvs
