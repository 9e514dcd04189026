#pragma once

#include "document/model.h"
#include "media/export/exportprocess.h"

#include <QString>

#include <vector>

namespace vvs {

class Project;
struct ExportSettings;

// Where a windowed export's sound is made: its work folder, the encoded
// file the join copies, and the exported stretch of the timeline.
struct WindowedSoundPlan
{
    QString folder;
    QString encodedFile;
    Tick rangeStart = 0; // timeline instant of the export's start
    Tick duration = 0;
    bool endsWithTimeline = true; // no export range cuts it short
    std::vector<Tick> cutPoints; // in export time
    int maxInputs = 64;
    bool playback = false; // the sound of a playback file: readied for its encoder as a preview's
};

// The runs that make a windowed export's sound, one after another: the range
// in pieces that each open at most maxInputs inputs (one run holding every
// input of a long timeline slows down with their number and grows large),
// written losslessly, then joined and encoded once, so the samples and their
// encoding are a single run's. Empty when nothing in the range sounds.
std::vector<ExportRun> windowedSoundRuns(const Project &project, const ExportSettings &settings,
                                         const WindowedSoundPlan &plan);

} // namespace vvs
