/*
 * Writes named groups of field values into a clip, looked up by string id in three tables. Each
 * table is a function-local static, built on first use and only read afterwards. The public
 * functions share one shape: find the id, return false before touching the clip if it is missing,
 * otherwise write and return true. Audio and mask entries are small functions that change the clip
 * directly, so a field that nothing names keeps its earlier value. Layout entries are plain
 * numbers, and their offsets are scaled by the canvas size.
 */
#include "document/clippresets.h"

#include "document/maskpolygon.h"
#include "document/model.h"

#include <QHash>
#include <functional>

namespace vvs {

namespace {

using ClipWriter = std::function<void(Clip &)>;

// In ticks, the unit the fade fields are stored in.
constexpr Tick OneSecond = 1000000;

// Pan, fades and normalize are not touched here. That is the difference between "effects-off",
// which is this function alone, and "standard", which resets those fields as well.
void switchAudioProcessingOff(Clip &c)
{
    c.audioEqEnabled = false;
    c.audioCompressor = false;
    c.audioMultibandCompressor = false;
    c.audioLimiter = false;
    c.audioDenoise = false;
}

// Presets add up when applied in turn, since each writes its own fields and no others: "fade-in"
// then "fade-out" gives the same fades as "fade-both", and "voice-clear" then "compressor" leaves
// the EQ on and raises the ratio from 3 to 4.
const QHash<QString, ClipWriter> &audioPresets()
{
    static const QHash<QString, ClipWriter> table{
        {QStringLiteral("standard"),
         [](Clip &c) {
             c.audioPan = 0.0;
             c.audioFadeIn = 0;
             c.audioFadeOut = 0;
             c.audioNormalize = false;
             switchAudioProcessingOff(c);
         }},
        {QStringLiteral("fade-in"), [](Clip &c) { c.audioFadeIn = OneSecond; }},
        {QStringLiteral("fade-out"), [](Clip &c) { c.audioFadeOut = OneSecond; }},
        {QStringLiteral("fade-both"),
         [](Clip &c) {
             c.audioFadeIn = OneSecond;
             c.audioFadeOut = OneSecond;
         }},
        {QStringLiteral("pan-left"), [](Clip &c) { c.audioPan = -1.0; }},
        {QStringLiteral("pan-center"), [](Clip &c) { c.audioPan = 0.0; }},
        {QStringLiteral("pan-right"), [](Clip &c) { c.audioPan = 1.0; }},
        {QStringLiteral("normalize"), [](Clip &c) { c.audioNormalize = true; }},
        {QStringLiteral("voice-clear"),
         [](Clip &c) {
             c.audioEqEnabled = true;
             c.audioEqLow = -2.0;
             c.audioEqMid = 3.0;
             c.audioEqHigh = 2.0;
             c.audioCompressor = true;
             c.audioCompressorThreshold = -18.0;
             c.audioCompressorRatio = 3.0;
         }},
        {QStringLiteral("bass-boost"),
         [](Clip &c) {
             c.audioEqEnabled = true;
             // All three bands are written, so gains left by "voice-clear" do not mix into this
             // one.
             c.audioEqLow = 6.0;
             c.audioEqMid = -1.0;
             c.audioEqHigh = 0.0;
         }},
        {QStringLiteral("denoise"),
         [](Clip &c) {
             c.audioDenoise = true;
             c.audioDenoiseAmount = 0.55;
         }},
        {QStringLiteral("compressor"),
         [](Clip &c) {
             c.audioCompressor = true;
             c.audioCompressorThreshold = -18.0;
             c.audioCompressorRatio = 4.0;
         }},
        {QStringLiteral("multiband-compressor"),
         [](Clip &c) {
             c.audioMultibandCompressor = true;
             c.audioMultibandLowThreshold = -24.0;
             c.audioMultibandMidThreshold = -20.0;
             c.audioMultibandHighThreshold = -18.0;
             c.audioMultibandLowRatio = 2.0;
             c.audioMultibandMidRatio = 3.0;
             c.audioMultibandHighRatio = 4.0;
             c.audioMultibandLowCrossover = 250.0;
             c.audioMultibandHighCrossover = 4000.0;
         }},
        {QStringLiteral("limiter"),
         [](Clip &c) {
             c.audioLimiter = true;
             c.audioLimiterLevel = -1.0;
         }},
        // Level settings stay so switching a treatment back on restores them.
        {QStringLiteral("effects-off"), switchAudioProcessingOff},
    };
    return table;
}

// Placement as fractions of the canvas size and scale factors.
struct Placement
{
    // Signed offsets: 0 is the centred position, negative x lies to the left and negative y
    // towards the top.
    double x;
    double y;
    double scaleX;
    double scaleY;
};

// For a picture that fills the canvas at scale 1, halves and grid cells meet without gap or
// overlap: "left-half" is 0.5 wide around -0.25 and spans -0.5 to 0, "right-half" spans 0 to 0.5.
// The corner placements keep a margin: 0.3 + 0.35 / 2 = 0.475, short of the edge at 0.5.
const QHash<QString, Placement> &placements()
{
    static const QHash<QString, Placement> table{
        {QStringLiteral("full"), {0.0, 0.0, 1.0, 1.0}},
        {QStringLiteral("center"), {0.0, 0.0, 0.45, 0.45}},
        {QStringLiteral("top-left"), {-0.3, -0.3, 0.35, 0.35}},
        {QStringLiteral("top-right"), {0.3, -0.3, 0.35, 0.35}},
        {QStringLiteral("bottom-left"), {-0.3, 0.3, 0.35, 0.35}},
        {QStringLiteral("bottom-right"), {0.3, 0.3, 0.35, 0.35}},
        {QStringLiteral("left-half"), {-0.25, 0.0, 0.5, 1.0}},
        {QStringLiteral("right-half"), {0.25, 0.0, 0.5, 1.0}},
        {QStringLiteral("grid-top-left"), {-0.25, -0.25, 0.5, 0.5}},
        {QStringLiteral("grid-top-right"), {0.25, -0.25, 0.5, 0.5}},
        {QStringLiteral("grid-bottom-left"), {-0.25, 0.25, 0.5, 0.5}},
        {QStringLiteral("grid-bottom-right"), {0.25, 0.25, 0.5, 0.5}},
    };
    return table;
}

// Six points in order around (0.5, 0.5), the same centre that applyMaskShapeToClip stores.
const QList<QPointF> &defaultMaskPath()
{
    static const QList<QPointF> hexagon{{0.35, 0.25}, {0.65, 0.25}, {0.75, 0.5},
                                        {0.65, 0.75}, {0.35, 0.75}, {0.25, 0.5}};
    return hexagon;
}

// Holds just what differs between shapes; the fields common to them are written by
// applyMaskShapeToClip. "none" needs its empty entry because an id absent from the table is
// refused.
const QHash<QString, ClipWriter> &maskShapes()
{
    static const QHash<QString, ClipWriter> table{
        {QStringLiteral("none"), [](Clip &) {}},
        {QStringLiteral("rectangle"),
         [](Clip &c) {
             c.maskWidth = 0.75;
             c.maskHeight = 0.75;
         }},
        {QStringLiteral("ellipse"),
         [](Clip &c) {
             c.maskWidth = 0.75;
             c.maskHeight = 0.65;
         }},
        {QStringLiteral("circle"),
         [](Clip &c) {
             c.maskWidth = 0.65;
             c.maskHeight = 0.65;
         }},
        // A path the user can see and edit: keep a drawable one, else start
        // from a hexagon.
        {QStringLiteral("path"),
         [](Clip &c) {
             // Runs while maskType still holds the previous shape, because the new type is stored
             // after the entry returns.
             if (maskPolygon(c).isEmpty())
                 c.maskPath = defaultMaskPath();
         }},
    };
    return table;
}

} // namespace

bool applyAudioPresetToClip(Clip &clip, const QString &presetId)
{
    const auto it = audioPresets().constFind(presetId);
    if (it == audioPresets().constEnd())
        return false;
    (*it)(clip);
    return true;
}

bool applyLayoutPresetToClip(Clip &clip, const QString &placementId, int canvasWidth,
                             int canvasHeight)
{
    const auto it = placements().constFind(placementId);
    if (it == placements().constEnd())
        return false;
    // Keyframes of these four properties are left in place. Example: "top-right" on a 1920 x 1080
    // canvas gives x = 576 and y = -324.
    clip.transform.x.value = it->x * canvasWidth;
    clip.transform.y.value = it->y * canvasHeight;
    clip.transform.scaleX.value = it->scaleX;
    clip.transform.scaleY.value = it->scaleY;
    return true;
}

bool applyMaskShapeToClip(Clip &clip, const QString &shapeId)
{
    const auto it = maskShapes().constFind(shapeId);
    if (it == maskShapes().constEnd())
        return false;
    (*it)(clip);
    // The table key itself becomes the stored type, so renaming a key also changes what clips
    // hold.
    clip.maskType = shapeId;
    // Reset for every shape, "none" and "path" included, so the offset, feather or inversion of an
    // earlier mask does not carry over.
    clip.maskCenterX = 0.5;
    clip.maskCenterY = 0.5;
    clip.maskFeather = 0.02;
    clip.maskInvert = false;
    return true;
}

} // namespace vvs
