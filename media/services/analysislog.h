#pragma once

#include "document/model.h"

#include <QList>
#include <QString>

#include <utility>

namespace vvs {

// Readers of what ffmpeg's analysis filters print, and the mapping of
// their times onto the timeline.

// 0 for no values; the middle value, or the mean of the two middle ones.
double median(QList<double> values);

// Every "lavfi.signalstats.<key>=<number>" of the log, in order.
QList<double> signalstatsValues(const QString &log, const QString &key);

// silence_start / silence_end pairs at least minLength seconds long. A start
// without an end is dropped; a second start replaces an unmatched one.
QList<std::pair<double, double>> parseSilenceRanges(const QString &log, double minLength);

// Times of the scene changes scored at least minScore.
QList<double> parseSceneTimes(const QString &log, double minScore);

// Timeline time of a point `seconds` into the clip's analysed source range
// (which starts at sourceIn), by the rule the edit operations use to find
// a clip's source point: forward from sourceIn, or back from sourceOut on a
// reversed clip, at the clip's speed. Cutting there divides the source at
// that instant.
Tick sourceSecondsToTimeline(const Clip &clip, double seconds);

} // namespace vvs
