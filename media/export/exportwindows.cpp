/*
 * Divides an export's duration into consecutive windows, and prepares the filter text and file
 * list that let windows be rendered apart and joined again. Except for the plain equal split, the
 * planners ask a callback about candidate windows and search by halving, which works only if a
 * longer window never holds less. Two of them wrap that in a second search, for the smallest limit
 * that gives few enough windows. Text spans supply one such measure, applyWindow cuts a finished
 * graph to its window, and concatList names the files in playing order.
 */
#include "media/export/exportwindows.h"

#include "document/project.h"
#include "media/render/filternumbers.h"
#include "media/render/rendergraph.h"
#include "media/render/titleanimation.h"

#include <algorithm>
#include <cmath>

namespace vvs {

Tick snapToFrame(Tick t, double fps)
{
    // Written so that a NaN rate also returns t unchanged.
    if (!(fps > 0.0))
        return t;
    // At 30 fps, 0.04 s is 1.2 frames and becomes frame 1.
    return framesToTicks(std::llround(static_cast<double>(t) * fps / TicksPerSecond), fps);
}

std::vector<ExportWindow> planExportWindows(Tick duration, double fps, const std::vector<Tick> &cutPoints,
                                            int maxInputs,
                                            const std::function<int(const ExportWindow &)> &inputCount)
{
    return planExportWindows(duration, fps, cutPoints,
                             [&](const ExportWindow &window) { return inputCount(window) <= maxInputs; });
}

std::vector<ExportWindow> planExportWindows(Tick duration, double fps, const std::vector<Tick> &cutPoints,
                                            const std::function<bool(const ExportWindow &)> &fits)
{
    std::vector<Tick> ends;
    for (const Tick point : cutPoints) {
        const Tick snapped = snapToFrame(point, fps);
        // Points at or beyond either edge would make empty windows or overrun the export. The
        // duration itself is added unsnapped, so the last window ends exactly there.
        if (snapped > 0 && snapped < duration)
            ends.push_back(snapped);
    }
    ends.push_back(duration);
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());

    std::vector<ExportWindow> windows;
    Tick start = 0;
    std::size_t first = 0; // the window's first possible end, taken whatever it holds
    while (start < duration) {
        // What a window holds only grows as it gets longer, so the furthest
        // end that fits is found by trying ends ever further on, then halving
        // the stretch between the last that fits and the first that does
        // not: a timeline of thousands of clips asks a few times per window,
        // not once per cut point.
        const auto endFits = [&](std::size_t i) { return fits(ExportWindow{start, ends[i]}); };
        std::size_t fitting = first;
        std::size_t tooMuch = ends.size();
        // With ten ends of which index 4 is the last that fits, the steps accept 1 and 3 and
        // reject 7; the halving then rejects 5, accepts 4 and stops.
        for (std::size_t step = 1; fitting + step < ends.size(); step *= 2) {
            if (!endFits(fitting + step)) {
                tooMuch = fitting + step;
                break;
            }
            fitting += step;
        }
        while (tooMuch - fitting > 1) {
            const std::size_t middle = fitting + (tooMuch - fitting) / 2;
            (endFits(middle) ? fitting : tooMuch) = middle;
        }
        windows.push_back(ExportWindow{start, ends[fitting]});
        start = ends[fitting];
        first = fitting + 1;
    }
    return windows;
}

std::vector<ExportWindow> planBalancedWindows(Tick duration, double fps, const std::vector<Tick> &cutPoints,
                                              int runs, const std::function<int(const ExportWindow &)> &load)
{
    const auto planWithin = [&](int limit) {
        return planExportWindows(duration, fps, cutPoints,
                                 [&](const ExportWindow &window) { return load(window) <= limit; });
    };
    // A limit of the whole load always gives one window.
    int low = 0;
    // high is a limit known to give few enough windows throughout the search. Stretches with loads
    // 4, 3 and 5 that simply add up, for two runs, start at 12: 6 gives three windows, then 9, 8
    // and 7 give two, so 7 is kept.
    int high = std::max(load(ExportWindow{0, duration}), 0);
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (planWithin(middle).size() <= static_cast<std::size_t>(std::max(runs, 1)))
            high = middle;
        else
            low = middle + 1;
    }
    return planWithin(high);
}

std::vector<ExportWindow> planEvenWindows(Tick duration, double fps, int runs)
{
    std::vector<ExportWindow> windows;
    Tick start = 0;
    const int count = std::max(runs, 1);
    for (int i = 1; i <= count && start < duration; ++i) {
        // The last end is the duration itself, so whatever the division and the snapping leave
        // over goes to the last window.
        const Tick end = i == count ? duration : std::min(duration, snapToFrame(duration / count * i, fps));
        // In a very short export several ends can snap to the same frame; skipping them gives
        // fewer windows instead of empty ones.
        if (end <= start)
            continue;
        windows.push_back(ExportWindow{start, end});
        start = end;
    }
    return windows;
}

std::vector<ExportWindow> planEvenWorkWindows(Tick duration, double fps, int runs,
                                              const std::function<double(const ExportWindow &)> &work)
{
    if (!(fps > 0.0) || duration <= 0)
        return planEvenWindows(duration, fps, runs);
    // Rounded up so that a partial last frame counts: 2.5 frames become 3, and endOf(3) returns
    // the duration rather than a time past it.
    const auto frames = static_cast<std::int64_t>(std::ceil(static_cast<double>(duration) * fps / TicksPerSecond));
    const auto endOf = [&](std::int64_t frame) { return frame >= frames ? duration : framesToTicks(frame, fps); };
    // Windows as long as `limit` lets each reach, a frame at least.
    const auto windowsWithin = [&](double limit) {
        std::vector<ExportWindow> windows;
        std::int64_t first = 0;
        while (first < frames) {
            const Tick start = endOf(first);
            std::int64_t fitting = first + 1;
            // One past the last frame, as this bound is itself never tried; the search can then
            // still reach the end of the export.
            std::int64_t tooFar = frames + 1;
            while (tooFar - fitting > 1) {
                const std::int64_t middle = fitting + (tooFar - fitting) / 2;
                (work(ExportWindow{start, endOf(middle)}) <= limit ? fitting : tooFar) = middle;
            }
            windows.push_back(ExportWindow{start, endOf(fitting)});
            first = fitting;
        }
        return windows;
    };
    const std::size_t wanted = static_cast<std::size_t>(std::max(runs, 1));
    double low = 0.0;
    double high = work(ExportWindow{0, duration});
    // Work is fractional, so the search stops once the bounds are within 0.01% of high, or after
    // 40 rounds. The final plan uses high, which has kept to the wanted count, while low may not.
    for (int i = 0; i < 40 && high - low > high * 0.0001; ++i) {
        const double middle = (low + high) / 2;
        (windowsWithin(middle).size() <= wanted ? high : low) = middle;
    }
    return windowsWithin(high);
}

std::vector<TextSpan> textSpans(const Project &project)
{
    std::vector<TextSpan> spans;
    for (const Track &track : project.tracks) {
        if ((track.kind != TrackKind::Title && track.kind != TrackKind::Subtitle) || !track.visible)
            continue;
        for (const Clip &clip : track.clips) {
            if (clip.hidden)
                continue;
            // Text without typewriter steps still sets up one filter, hence the minimum of 1
            // below.
            const qsizetype steps = typewriterSteps(clip).size();
            spans.push_back({clip.timelineStart, clip.timelineStart + clipDuration(clip),
                             static_cast<int>(std::max<qsizetype>(steps, 1))});
        }
    }
    return spans;
}

int textStepsWithin(const std::vector<TextSpan> &spans, const TimelineWindow &window)
{
    int steps = 0;
    for (const TextSpan &span : spans) {
        // Spans that only touch the window's edge do not count, and one that crosses a cut counts
        // in full on both sides: 5 steps over 2 to 6 s add 5 to a window of 0 to 4 s and 5 to one
        // of 4 to 8 s.
        if (span.start < window.end && span.end > window.start)
            steps += span.steps;
    }
    return steps;
}

void applyWindow(RenderGraph &graph, const ExportWindow &window, bool isLast)
{
    if (graph.videoLabel.isEmpty())
        return;
    const auto seconds = [](Tick t) { return fixedNumber(static_cast<double>(t) / TicksPerSecond, 6); };
    QString trim = QStringLiteral("trim=start=%1").arg(seconds(window.start));
    if (!isLast)
        trim += QStringLiteral(":end=%1").arg(seconds(window.end));
    // trim keeps the original timestamps, so setpts moves the window's first frame to zero. The
    // output label changes with this, so the run's mapping has to be built from videoLabel
    // afterwards.
    graph.filterGraph += QStringLiteral(";[%1]%2,setpts=PTS-STARTPTS[window]").arg(graph.videoLabel, trim);
    graph.videoLabel = QStringLiteral("window");
    graph.duration = window.end - window.start;
}

QString concatQuoted(const QString &path)
{
    // Inside quotes nothing is special but the quote itself, which has to
    // close the quote, be escaped and open it again.
    QString quoted = path;
    // it's.mp4 becomes 'it'\''s.mp4'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QByteArray concatList(const std::vector<ConcatEntry> &entries)
{
    QByteArray list("ffconcat version 1.0\n");
    for (const ConcatEntry &entry : entries) {
        list += "file " + concatQuoted(entry.file).toUtf8() + '\n';
        // Entries without a length get no duration line at all, since a stated zero would not mean
        // "unknown".
        if (entry.duration > 0)
            list += "duration " + fixedNumber(static_cast<double>(entry.duration) / TicksPerSecond, 6).toLatin1() + '\n';
    }
    return list;
}

} // namespace vvs
