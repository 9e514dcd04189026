#pragma once

#include "document/model.h"

#include <QString>
#include <QtGlobal>

namespace vvs {

// "hh:mm:ss:ff" of a time in milliseconds; hours are not wrapped at 24 and
// negative times count as 0.
QString formatTimecode(qint64 ms, double fps);

// The player, the position slider and the time code work in milliseconds,
// the timeline in ticks. Ticks become milliseconds by truncation.
qint64 ticksToMs(Tick t);
Tick msToTicks(qint64 ms);

// One frame in whole milliseconds; a rate below 1 counts as 1.
qint64 frameStepMs(double fps);

} // namespace vvs
