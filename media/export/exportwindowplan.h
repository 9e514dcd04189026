#pragma once

#include "document/model.h"
#include "media/export/exportprocess.h"
#include "media/export/exportsettings.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vvs {

class Project;
struct RenderGraph;

// How far a video export may go in one ffmpeg run before it is rendered in
// time windows that are then joined (see ExportService).
struct WindowPlanLimits
{
    int maxInputsPerRun = 16;
    int maxTextStepsPerRun = 500;
    int runsAtOnce = 2;
    // Lines of a playback file composed at its own size (0: an export).
    int playbackHeight = 0;
    // A playback file cut into runsAtOnce windows of equal length, cut at
    // any frame, to use the cores: each window reads its clips only from
    // shortly before it starts (see buildRenderGraph).
    bool evenWindows = false;
};

// Where a windowed export writes: its hidden work folder, and the target
// and checked output of the join that makes the result.
struct WindowPlanPlace
{
    QString destination;
    QString windowsFolder;
    QString target;
    QString checkedOutput;
};

// The runs of a windowed export: the windows, then the join (last); and
// the sound, run one after another beside them.
struct WindowedRuns
{
    std::vector<ExportRun> runs;
    std::vector<ExportRun> soundRuns;
};

// Whether a video export opens too many inputs, or sets up too much text,
// for one run.
bool wantsWindows(const Project &project, const ExportSettings &settings, const RenderGraph &whole,
                  const WindowPlanLimits &limits);

// Plans the windows of an export, with the concat list of the join written
// into the work folder. False (with *error) when a window would not build.
bool planWindowedRuns(const Project &project, const ExportSettings &settings, const RenderGraph &whole,
                      const WindowPlanPlace &place, const WindowPlanLimits &limits, WindowedRuns *plan,
                      QString *error);

// The input arguments of a run with many inputs, made to hold less memory.
QStringList leanInputArgs(const QStringList &inputArgs);

// Inserts "-threads <count>" before every "-i" of an input argument list.
QStringList withDecoderThreads(const QStringList &inputArgs, int count);

} // namespace vvs
