#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// Percent done from one chunk of FFmpeg's "-progress" output: the first
// out_time_us value over the export's duration, clamped to 0..100. -1 when
// the chunk holds no value or the duration is not known.
int exportProgressPercent(const QString &chunk, Tick duration);

// The first out_time_us value of a chunk; -1 when it holds none.
Tick exportProgressTime(const QString &chunk);

// done * 100 / total in whole numbers, clamped to 0..100; -1 when total <= 0.
int wholePercent(Tick done, Tick total);

} // namespace vvs
