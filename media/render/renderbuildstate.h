#pragma once

#include "document/model.h"
#include "media/render/rendergraph.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <list>
#include <vector>

namespace vvs {

class Project;

// One clip that takes part in a render. Its position in the list of clip
// inputs is also its ffmpeg input number. The references are valid for one
// build only.
struct ClipInput
{
    const Clip &clip;
    const MediaAsset &asset;
    bool onAudioTrack = false;
    int clipMaskInput = -1;
    int transitionInBlackInput = -1;
    int transitionInMaskInput = -1;
    int maskWidth = 0;  // mask canvas in pixels, not the clip's fraction
    int maskHeight = 0;
    int transitionOutBlackInput = -1;
    int transitionOutMaskInput = -1;
    // The closing iris or box is drawn over its own frames only: its mask
    // sources start where it starts, and the chain's end multiplies its mask
    // into the picture's alpha (appendClosingMask).
    bool closingApart = false;
    bool pictureVisible = true; // false on a video track that is switched off
    Tick preroll = 0; // read before the cut for a clean decode, cut away first in its chains
    // Source time not read at the clip's start: a playback part of a long
    // timeline that begins well inside the clip reads from shortly before
    // its canvas starts, its chain's times still counted from the clip's start.
    Tick skipped = 0;
};

// The working state of one build, shared by its stages.
struct RenderBuildState
{
    RenderBuildState(const Project &project, RenderGraph &graph, Tick atTick, bool audioOnly, bool noAudio);

    const Project &project;
    RenderGraph &graph;
    const Tick atTick;
    const bool audioOnly;
    const bool noAudio;
    const bool singleFrame;  // atTick >= 0
    const Tick frameTicks;   // one frame at the project's rate, at least 1
    // The picture the graph composes: the project's canvas, or a smaller one
    // for playback, where every size, place and radius given in canvas
    // pixels is multiplied by pixelScale.
    int canvasWidth = 0;
    int canvasHeight = 0;
    double pixelScale = 1.0;
    bool scaled() const { return pixelScale != 1.0; }
    // Composed for the editor's own playback (at any size): the pictures take
    // cheaper ways through the filters, as close as the eye can tell.
    bool playback = false;
    // The YCbCr matrix the picture is composed in: the canvas's, or BT.601
    // for playback (the player draws nothing else right), so that every
    // picture is converted into it on its own way and the composed picture
    // needs no conversion of its own; but the canvas's for playback too
    // where an effect works on YUV pictures, as the export's colours come
    // out only there. Set before the pictures are added.
    QString matrix;
    // A length in canvas pixels, or an expression giving one, at the
    // composed size.
    double pixels(double projectPixels) const { return projectPixels * pixelScale; }
    QString pixels(const QString &expression) const;

    std::vector<ClipInput> clipInputs;
    // Copies of clips whose source ends before their out point, cut at the
    // source's end; clip inputs refer to them in place of the originals.
    std::list<Clip> clipsCutAtSourceEnd;
    // Clips left out because they read nothing of their source, as the
    // user knows them (see emptySourceRangeNotice).
    QStringList emptyRangeClips;
    int addedInputs = 0;      // inputs after the clip inputs
    QStringList statements;   // joined with ";" at the end
    QString videoLabel;       // "base" once the canvas exists, then the latest overlay
    int overlayCount = 0;     // shared by clip pictures and titles
    QStringList audioLabels;   // what the mix takes: single clips' sound and joined lanes
    // Sound clips that play one after another share a lane: joined end to
    // end, not each delayed from zero and mixed, which costs every clip the
    // whole timeline's length in silence.
    struct SoundPlacement
    {
        int lane = -1;              // -1: the clip does not sound
        qint64 gapSamples = 0;      // silence before it in its lane
        qint64 lengthSamples = 0;   // its sound, padded or cut to its length
    };
    std::vector<SoundPlacement> soundPlacements; // by clip input
    std::vector<QStringList> soundLanes;        // the clip labels of each lane, in order
    TimelineWindow clipWindow; // when set, clips and text outside it are left out

    // Number of the next input added after the clip inputs; counts it.
    int takeAddedInputIndex();
};

// Values of one clip's picture chain that its stages share.
struct ClipChainContext
{
    int index = 0;              // clip input i
    QString pictureLabel;       // "v<i>"
    QString chainTime;          // time of the chain's keyframes, in source time
    double chainSpeed = 1.0;    // scale of keyframe times inside the chain
    double offsetSeconds = 0.0; // O: where the clip starts in the output
    double localSeconds = 0.0;  // l: the instant inside the clip (single frame)
    double durationSeconds = 0.0;
    bool openingDone = false;   // the frames after an opening wipe, iris or box
};

// ---- Stages filled by the other parts of the render --------------------
// Masks and transitions (rendermasks.cpp).
void addMaskSources(RenderBuildState &state);
void appendAlphaStage(RenderBuildState &state, const ClipChainContext &context, QString &chain);
// Whether the alpha stage has anything to do for the clip: opacity, fades, masks.
bool changesAlpha(const RenderBuildState &state, const ClipChainContext &context);
// The alpha stage when it can work on an alpha plane in YUV: fades (fade
// filters) and a keyframed opacity of a whole-timeline build, nothing
// else; empty otherwise.
QString yuvAlphaStage(const RenderBuildState &state, const ClipChainContext &context);
// A whole-timeline picture whose opening wipe, iris or box can run on its
// own frames: the frames after it take the way the picture takes without
// it. The opening ends at openingSourceEnd, in the chain's source seconds.
bool splitsOpening(const RenderBuildState &state, const Clip &clip);
double openingSourceEnd(const Clip &clip);
// The closing mask of a clip input whose closing is drawn apart, multiplied
// into the alpha of the YUV picture that `chain` ends with; nothing for
// other clips and for the frames of a split opening.
void appendClosingMask(RenderBuildState &state, const ClipChainContext &context, QString &chain);
void applySlideTransition(const RenderBuildState &state, const ClipChainContext &context,
                          QString &x, QString &y);
// Effect filters (rendereffects.cpp): each begins with ",".
void appendEffectFilters(const Clip &clip, QString &chain, double pixelScale = 1.0);
// The same pictures for playback, by cheaper ways where FFmpeg's filter is
// slow: such a way may end `chain` in `statements` and continue it from a
// picture labelled with `labels` and more.
void appendPlaybackEffectFilters(const QList<Effect> &effects, QString &chain, double pixelScale,
                                 QStringList &statements, const QString &labels);
// Where the effects that work on YUV pictures anyway (brightness, contrast,
// saturation, gamma) begin at the end of the list; its size when the last
// enabled effect works otherwise.
qsizetype yuvEffectTail(const QList<Effect> &effects);
// Sound (renderaudio.cpp): the lanes, then one clip's chain, then the mix
// appended to the joined graph text.
void planSoundLanes(RenderBuildState &state);
void appendClipAudio(RenderBuildState &state, int index);
void appendAudioMix(RenderBuildState &state, QString &filterGraph);
// Titles and subtitles (rendertitles.cpp); false with *error when no font can draw one.
bool appendTitles(RenderBuildState &state, QString *error);
// The text clips the render draws, in track order then clip order.
struct DrawnTextClip
{
    const Track *track = nullptr;
    const Clip *clip = nullptr;
};
QList<DrawnTextClip> drawnTextClips(const RenderBuildState &state);

// Clip and track selection shared by the stages (rendergraph.cpp).
bool overlaps(const Clip &clip, TimelineWindow window);
bool anyTrackSoloed(const Project &project);
bool passesSoloAndMute(const Track &track, bool soloInForce);

// The picture chain of clip input `index` and its overlay (clipvideochain.cpp).
void appendClipPicture(RenderBuildState &state, int index);
// The clip's picture is the whole canvas as the source has it: its size and
// rate and colours, unmoved, unscaled, opaque, untimed, nothing drawn on it.
bool fillsCanvasAsIs(const RenderBuildState &state, int index);
// When every picture fills the canvas as is and none overlaps another, the
// canvas is their pictures and black gaps joined end to end, with no overlay
// (cutlist.cpp). False, adding nothing, otherwise.
bool appendCutList(RenderBuildState &state);

} // namespace vvs
