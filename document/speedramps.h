#pragma once

#include "document/model.h"

#include <QList>
#include <QString>

#include <array>

namespace vvs {

// A speed ramp plays the three thirds of a clip's source at three speeds.
struct SpeedRamp
{
    QString id;
    std::array<double, 3> speeds{};
};

// The fixed table of ramps ("accelerate", "decelerate", ...).
const QList<SpeedRamp> &speedRamps();

// The ramp whose id equals `id` exactly, or nullptr.
const SpeedRamp *findSpeedRamp(const QString &id);

// The three clips, in timeline order, that replace `clip`: the first keeps
// its id, each starts where the previous ends, and its clip markers move to
// the piece that plays their source frame. Whether the clip may be ramped
// is the caller's test.
QList<Clip> speedRampPieces(const Clip &clip, const SpeedRamp &ramp);

} // namespace vvs
