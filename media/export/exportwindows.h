#pragma once

#include "document/model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vvs {

class Project;
struct RenderGraph;
struct TimelineWindow;

// One stretch of a long export that gets its own ffmpeg run, in export time
// (0 is the start of the exported range), start <= t < end.
struct ExportWindow
{
    Tick start = 0;
    Tick end = 0;

    friend bool operator==(const ExportWindow &, const ExportWindow &) = default;
};

// The nearest whole frame of `fps` to t.
Tick snapToFrame(Tick t, double fps);

// Splits [0, duration) into consecutive windows. Each window ends on one of
// the cut points (snapped to whole frames of fps), as far on as it can while
// inputCount(window) stays within maxInputs, and at least one cut point on.
std::vector<ExportWindow> planExportWindows(Tick duration, double fps, const std::vector<Tick> &cutPoints,
                                            int maxInputs,
                                            const std::function<int(const ExportWindow &)> &inputCount);

// The same with any rule for how far a window may reach: each window ends
// as far on as `fits` allows, and at least one cut point on.
std::vector<ExportWindow> planExportWindows(Tick duration, double fps, const std::vector<Tick> &cutPoints,
                                            const std::function<bool(const ExportWindow &)> &fits);

// At most `runs` windows, each holding as little of `load` as the cut points
// allow: the smallest limit for which windows that reach as far as it lets
// them number `runs` or fewer. `load` only grows as a window gets longer.
std::vector<ExportWindow> planBalancedWindows(Tick duration, double fps, const std::vector<Tick> &cutPoints,
                                              int runs, const std::function<int(const ExportWindow &)> &load);

// [0, duration) in `runs` windows of about equal length, cut at whole frames.
std::vector<ExportWindow> planEvenWindows(Tick duration, double fps, int runs);

// [0, duration) in at most `runs` windows cut at whole frames, the largest
// `work` of any as small as can be: windows that run side by side finish
// together. `work` only grows as a window gets longer.
std::vector<ExportWindow> planEvenWorkWindows(Tick duration, double fps, int runs,
                                              const std::function<double(const ExportWindow &)> &work);

// The text a title or subtitle clip draws over its time on the timeline, in
// drawtext steps: one, or one per typewriter step, each of which sets the
// filter up anew (font and glyphs).
struct TextSpan
{
    Tick start = 0;
    Tick end = 0;
    int steps = 1;
};

// The spans of the text clips an export draws (on visible tracks, not hidden).
std::vector<TextSpan> textSpans(const Project &project);

// The steps of the spans that reach into the timeline window.
int textStepsWithin(const std::vector<TextSpan> &spans, const TimelineWindow &window);

// Trims a finished export graph's picture to one window; the last window
// keeps everything from its start so the end is the single run's end.
void applyWindow(RenderGraph &graph, const ExportWindow &window, bool isLast);

// A path quoted for the concat demuxer's list.
QString concatQuoted(const QString &path);

// One file of a concat list and how long it plays; 0 leaves the length to
// the file itself.
struct ConcatEntry
{
    QString file;
    Tick duration = 0;
};

// The concat demuxer's list of the files, in order. Stated lengths keep the
// joins exact: the demuxer would otherwise take the container's, which MP4
// rounds to milliseconds.
QByteArray concatList(const std::vector<ConcatEntry> &entries);

} // namespace vvs
