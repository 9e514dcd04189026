#pragma once

#include "document/model.h"

#include <QString>
#include <QtGlobal>

namespace vvs {

// "hh:mm:ss:ff" of a time in milliseconds: the frame on screen at that time
// (the last frame of the grid counted from 0 that starts at or before it),
// named by the second it starts in and its place among that second's
// frames. Hours are not wrapped at 24 and negative times count as 0.
QString formatTimecode(qint64 ms, double fps);

// The player, the position slider and the time code work in milliseconds,
// the timeline in ticks. Ticks become milliseconds by truncation.
qint64 ticksToMs(Tick t);
Tick msToTicks(qint64 ms);

// A player or slider position as a playhead: the position of a frame as the
// transport shows it (its time truncated to the millisecond) goes back to
// that frame's own time, so a frame shown is a frame placed at; any other
// position is converted plainly.
Tick msToPlayhead(qint64 ms, double fps);

// The frame time `frames` steps away from `from` on the grid counted from 0
// (never before 0). From a frame time, or within a tick of it, the steps
// count from that frame; from between two frames, the first step goes to
// the neighbouring frame in the step's direction. Needs a rate above 0.
Tick steppedFrameTime(Tick from, qint64 frames, double fps);

// One frame in whole milliseconds; a rate below 1 counts as 1.
qint64 frameStepMs(double fps);

} // namespace vvs
