#pragma once

#include "document/model.h"

#include <vector>

namespace vvs {

class Project;

// Where the clips of a project lie, per track in order of their start, so
// that a stretch of a long timeline finds its clips without passing over all
// of them. Valid while the project's clips do not change.
class ClipSpans
{
public:
    explicit ClipSpans(const Project &project);
    // The list positions of the clips of the project's track `track` that
    // overlap start <= t < end, in list order.
    std::vector<qsizetype> overlapping(qsizetype track, Tick start, Tick end) const;

private:
    struct Span
    {
        Tick start = 0;
        Tick end = 0;
        qsizetype index = 0;
    };
    std::vector<std::vector<Span>> tracks; // by start
    std::vector<std::vector<Tick>> furthestEnds; // the latest end up to each span
};

} // namespace vvs
