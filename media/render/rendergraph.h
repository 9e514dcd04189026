#pragma once

#include "document/model.h"

#include <QString>
#include <QStringList>

namespace vvs {

class Project;
struct ExportSettings;

// Everything one ffmpeg run needs to render the project: the input
// arguments, one filter graph and the labels (without brackets) of its final
// pads. An empty label means the graph has no picture or no sound.
struct RenderGraph
{
    QStringList inputArgs;
    QString filterGraph;
    QString videoLabel;
    QString audioLabel;
    Tick duration = 0;
    double frameRate = 0;        // the canvas's
    std::int64_t firstFrame = 0; // the canvas's first frame, counted from the timeline's start
    Tick soundFrom = 0;          // the instant the sound's first sample stands for
    QString colorMatrix;         // the canvas's YCbCr matrix, as its output is tagged
    int composedHeight = 0;      // lines of the composed picture

    // Trims the finished graph to the export range; false when no range applies.
    bool applyRange(const ExportSettings &settings);
    // Appends the frame-rate, size and GIF palette stages of an export.
    void applyOutputShape(const ExportSettings &settings);

    friend bool operator==(const RenderGraph &, const RenderGraph &) = default;
};

class ClipSpans;

// A stretch of the timeline, start <= t < end; unset when end <= start.
struct TimelineWindow
{
    Tick start = -1;
    Tick end = -1;
    // What the caller knows of the whole timeline: its length and where its
    // clips lie. The many parts of a long timeline then spare a pass over
    // every clip each.
    Tick timelineDuration = -1;
    const ClipSpans *spans = nullptr;

    bool isSet() const { return start >= 0 && end > start; }
};

// Builds the graph of the whole timeline (atTick < 0) or of the single frame
// at atTick. On failure returns false with the user-facing reason in *error.
// With a clip window set, only the clips overlapping it become inputs; the
// graph still spans the whole timeline, so it may have no clip at all.
// With canvasFrom > 0 the canvas starts at the last frame at or before that
// tick instead of at 0, with the timeline's own timestamps, so that a part of
// a long timeline costs only its own frames. A sound-only graph then starts
// its sound at that tick, or earlier at the first clip that sounds in it
// (graph.soundFrom), counting samples from there.
//
// With composedHeight > 0 the picture is composed that many lines high (the
// width follows the canvas's aspect, even): each source is made smaller at
// the head of its chain, and every place, size, radius and font size is
// scaled with the canvas, so the picture is the full-size one made smaller.
bool buildRenderGraph(const Project &project, RenderGraph &graph, QString *error, Tick atTick,
                      bool audioOnly, bool noAudio, TimelineWindow clipWindow = {}, Tick canvasFrom = 0,
                      int composedHeight = 0);

// What the user must hear of the clips every render leaves out because they
// read nothing of their source (their out point is not after their in
// point), naming each; empty when there are none.
QString emptySourceRangeNotice(const Project &project);

// The even width of a picture `height` lines high with the canvas's aspect.
int composedWidth(const Project &project, int height);

// How many inputs buildRenderGraph gives the whole timeline (atTick < 0) with
// that clip window, without writing any of its graph; -1 when the build would
// fail its checks. Planning the parts of a long timeline asks this often.
int renderInputCount(const Project &project, bool audioOnly, TimelineWindow clipWindow);

// Input options that hold a still image for as long as it is read.
QStringList stillImageInputOptions(const QString &path);

// The sample an instant falls on, as a clip's sound is placed: the nearest.
qint64 soundSampleAt(Tick t, qint64 sampleRate);

// timelineStart <= t < timelineStart + clipDuration(clip).
bool clipCoversTick(const Clip &clip, Tick t);

// Stabilisation is on and was analysed for exactly the clip's source range
// (the data file itself is not looked at).
bool hasValidStabilizationData(const Clip &clip);

// Source seconds played during the first `seconds` timeline seconds of the clip.
double sourceOffsetAt(const Clip &clip, double seconds);

} // namespace vvs
