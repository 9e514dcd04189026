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
    auto next = ends.cbegin();
    while (start < duration) {
        // Inputs only grow as a window gets longer: stop at the first that is too many.
        Tick end = *next++;
        while (next != ends.cend() && inputCount(ExportWindow{start, *next}) <= maxInputs)
            end = *next++;
        windows.push_back(ExportWindow{start, end});
        start = end;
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
