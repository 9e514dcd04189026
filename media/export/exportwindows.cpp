#include "media/export/exportwindows.h"

#include "media/render/filternumbers.h"
#include "media/render/rendergraph.h"

#include <algorithm>
#include <cmath>

namespace vvs {

Tick snapToFrame(Tick t, double fps)
{
    if (!(fps > 0.0))
        return t;
    return framesToTicks(std::llround(static_cast<double>(t) * fps / TicksPerSecond), fps);
}

std::vector<ExportWindow> planExportWindows(Tick duration, double fps, const std::vector<Tick> &cutPoints,
                                            int maxInputs,
                                            const std::function<int(const ExportWindow &)> &inputCount)
{
    std::vector<Tick> ends;
    for (const Tick point : cutPoints) {
        const Tick snapped = snapToFrame(point, fps);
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
        // Inputs only grow as a window gets longer, so the last end that is
        // not too many is found by trying ends ever further on, then halving
        // the stretch between the last that fits and the first that does not:
        // a timeline of thousands of clips asks for a few counts per window,
        // not one per cut point.
        const auto fits = [&](std::size_t i) { return inputCount(ExportWindow{start, ends[i]}) <= maxInputs; };
        std::size_t fitting = first;
        std::size_t tooMany = ends.size();
        for (std::size_t step = 1; fitting + step < ends.size(); step *= 2) {
            if (!fits(fitting + step)) {
                tooMany = fitting + step;
                break;
            }
            fitting += step;
        }
        while (tooMany - fitting > 1) {
            const std::size_t middle = fitting + (tooMany - fitting) / 2;
            (fits(middle) ? fitting : tooMany) = middle;
        }
        windows.push_back(ExportWindow{start, ends[fitting]});
        start = ends[fitting];
        first = fitting + 1;
    }
    return windows;
}

void applyWindow(RenderGraph &graph, const ExportWindow &window, bool isLast)
{
    if (graph.videoLabel.isEmpty())
        return;
    const auto seconds = [](Tick t) { return fixedNumber(static_cast<double>(t) / TicksPerSecond, 6); };
    QString trim = QStringLiteral("trim=start=%1").arg(seconds(window.start));
    if (!isLast)
        trim += QStringLiteral(":end=%1").arg(seconds(window.end));
    graph.filterGraph += QStringLiteral(";[%1]%2,setpts=PTS-STARTPTS[window]").arg(graph.videoLabel, trim);
    graph.videoLabel = QStringLiteral("window");
    graph.duration = window.end - window.start;
}

QString concatQuoted(const QString &path)
{
    // Inside quotes nothing is special but the quote itself, which has to
    // close the quote, be escaped and open it again.
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QByteArray concatList(const std::vector<ConcatEntry> &entries)
{
    QByteArray list("ffconcat version 1.0\n");
    for (const ConcatEntry &entry : entries) {
        list += "file " + concatQuoted(entry.file).toUtf8() + '\n';
        if (entry.duration > 0)
            list += "duration " + fixedNumber(static_cast<double>(entry.duration) / TicksPerSecond, 6).toLatin1() + '\n';
    }
    return list;
}

} // namespace vvs
