/*
 * Indexes each track's clips by start time, so that a time window is answered by a binary search
 * and a short walk backwards. The constructor fills two parallel lists per track, the sorted spans
 * and the running maximum of their ends. The query uses the first to find where to begin and the
 * second to know when to stop.
 */
#include "media/render/clipspans.h"

#include "document/project.h"

#include <algorithm>

namespace vvs {

ClipSpans::ClipSpans(const Project &project)
{
    for (const Track &track : project.tracks) {
        std::vector<Span> spans;
        spans.reserve(static_cast<std::size_t>(track.clips.size()));
        for (qsizetype i = 0; i < track.clips.size(); ++i)
            spans.push_back(Span{track.clips.at(i).timelineStart, clipEnd(track.clips.at(i)), i});
        std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
        std::vector<Tick> furthest;
        furthest.reserve(spans.size());
        // Ends of 10, 4 and 6 become 10, 10 and 10. The values never fall, so one that does not
        // pass a window's start rules out every span before it too.
        for (const Span &span : spans)
            furthest.push_back(furthest.empty() ? span.end : std::max(furthest.back(), span.end));
        tracks.push_back(std::move(spans));
        furthestEnds.push_back(std::move(furthest));
    }
}

std::vector<qsizetype> ClipSpans::overlapping(qsizetype track, Tick start, Tick end) const
{
    std::vector<qsizetype> found;
    if (track < 0 || track >= static_cast<qsizetype>(tracks.size()))
        return found;
    const std::vector<Span> &spans = tracks[static_cast<std::size_t>(track)];
    const std::vector<Tick> &furthest = furthestEnds[static_cast<std::size_t>(track)];
    // Clips that start before the window ends, back to where none of the
    // earlier ones reaches into it.
    auto i = std::lower_bound(spans.cbegin(), spans.cend(), end,
                              [](const Span &span, Tick before) { return span.start < before; })
             - spans.cbegin();
    while (i > 0 && furthest[static_cast<std::size_t>(i - 1)] > start) {
        --i;
        const Span &span = spans[static_cast<std::size_t>(i)];
        // A short clip may end before the window while a longer one that started earlier still
        // reaches into it, so it is passed over without ending the walk.
        if (span.end > start)
            found.push_back(span.index);
    }
    // The walk collects by falling start; sorting the positions restores list order.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace vvs
