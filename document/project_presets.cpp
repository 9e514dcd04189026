// Project operations that apply named presets, looks and automatic colour.

#include "document/project.h"

#include "app/text/translation.h"
#include "document/autocolor.h"
#include "document/canvasformats.h"
#include "document/clippresets.h"
#include "document/effectfactories.h"
#include "document/looks.h"
#include "document/speedramps.h"

#include <algorithm>

namespace vvs {

namespace {

// A null asset counts as silent, so a clip whose asset is not found is refused.
bool hasSound(const MediaAsset *asset)
{
    return asset && (asset->kind == MediaKind::Audio || asset->hasAudio);
}

bool isPicture(const MediaAsset *asset)
{
    return asset && (asset->kind == MediaKind::Video || asset->kind == MediaKind::Image);
}

// The clip when its asset is of a kind the preset serves; the track lock
// does not matter to these presets.
Clip *presetTarget(Project &project, const QUuid &clipId, bool (*acceptsAsset)(const MediaAsset *))
{
    Clip *clip = project.findClip(clipId);
    return clip && acceptsAsset(project.asset(clip->assetId)) ? clip : nullptr;
}

bool hasTransformKeys(const ClipTransform &t)
{
    return t.x.isAnimated() || t.y.isAnimated() || t.scaleX.isAnimated()
        || t.scaleY.isAnimated() || t.rotation.isAnimated() || t.opacity.isAnimated();
}

} // namespace

bool Project::applyAudioPreset(const QUuid &clipId, const QString &presetId)
{
    // An unknown clip, an asset without sound or a refused preset returns before the announcement,
    // so no signal goes out.
    Clip *clip = presetTarget(*this, clipId, hasSound);
    if (!clip || !applyAudioPresetToClip(*clip, presetId))
        return false;
    announceStructuralEdit();
    return true;
}

bool Project::applyLayoutPreset(const QUuid &clipId, const QString &placementId)
{
    Clip *clip = presetTarget(*this, clipId, isPicture);
    if (!clip || !applyLayoutPresetToClip(*clip, placementId, width, height))
        return false;
    announceStructuralEdit();
    return true;
}

bool Project::applyMaskShape(const QUuid &clipId, const QString &shapeId)
{
    Clip *clip = presetTarget(*this, clipId, isPicture);
    if (!clip || !applyMaskShapeToClip(*clip, shapeId))
        return false;
    announceStructuralEdit();
    return true;
}

bool Project::applyFormatPreset(const QString &formatId)
{
    const CanvasFormat *format = findCanvasFormat(formatId);
    if (!format)
        return false;
    // Both factors need the old size, so they are taken before width and height are overwritten.
    // Going from 1920x1080 to 1080x1920 gives fx = 0.5625 and fy of about 1.78. An old size of
    // zero or less gives 1.0, leaving that axis unscaled.
    const double fx = width > 0 ? double(format->width) / width : 1.0;
    const double fy = height > 0 ? double(format->height) / height : 1.0;
    width = format->width;
    height = format->height;
    frameRate = format->frameRate;
    for (Track &t : tracks) {
        for (Clip &clip : t.clips)
            scaleClipPosition(clip, fx, fy);
    }
    announceStructuralEdit();
    return true;
}

// Swaps the clip for the pieces speedRampPieces makes of it and moves later clips of the same
// track by the change in length. Every refusal comes before the first change to the list.
bool Project::applySpeedRamp(const QUuid &clipId, const QString &rampId)
{
    Track *owner = nullptr;
    const Clip *found = findClip(clipId, &owner);
    if (!found || !owner || owner->locked)
        return false;
    if (owner->kind != TrackKind::Video && owner->kind != TrackKind::Audio)
        return false;
    if (found->freezeFrame || hasTransformKeys(found->transform))
        return false;
    // Measured in source time, not timeline time: the clip needs at least three frames at the
    // project's rate. An inverted source range counts as zero and is refused.
    const Tick span = std::max<Tick>(0, found->sourceOut - found->sourceIn);
    if (span < framesToTicks(3, frameRate))
        return false;
    const SpeedRamp *ramp = findSpeedRamp(rampId);
    if (!ramp)
        return false;

    // A copy, because found points into the list that is edited below.
    const Clip clip = *found;
    const QList<Clip> pieces = speedRampPieces(clip, *ramp);
    const Tick oldEnd = clip.timelineStart + clipDuration(clip);
    const Clip &last = pieces.constLast();
    // If the clip ended at 100 and the last piece ends at 130, shift is 30; it is negative when
    // the ramp shortens the clip.
    const Tick shift = last.timelineStart + clipDuration(last) - oldEnd;

    QList<Clip> &clips = owner->clips;
    qsizetype index = -1;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (clips[i].id == clip.id && index < 0) {
            index = i;
            continue;
        }
        // A clip starting exactly at the old end moves along and stays joined; one starting
        // earlier, as in an overlap, keeps its place.
        if (clips[i].timelineStart >= oldEnd)
            clips[i].timelineStart += shift;
    }
    // The pieces go in from the removed clip's index onward, so the order of the list is kept.
    clips.removeAt(index);
    for (qsizetype j = 0; j < pieces.size(); ++j)
        clips.insert(index + j, pieces[j]);

    reindex();
    announceStructuralEdit();
    return true;
}

bool Project::applyLook(const QUuid &clipId, const QString &lookId)
{
    Clip *clip = findClip(clipId);
    if (!clip)
        return false;
    // Looked up before any effect is removed, so an unknown id leaves the clip's present effects
    // alone.
    const LookPreset *look = findLook(lookId);
    if (!look)
        return false;

    removePresetEffects(clip->effects);
    const QString separator = tr("・");
    // Each effect is a copy, so the preset itself stays unchanged, and gets a fresh id because
    // effects are addressed by id within the clip.
    for (Effect effect : look->effects) {
        effect.id = QUuid::createUuid();
        effect.preset = look->id;
        effect.name = look->label + separator + effect.name;
        clip->effects.append(effect);
    }
    announceStructuralEdit();
    return true;
}

bool Project::applyAutoColor(const QUuid &clipId, const ColorMeasurement &measurement)
{
    Clip *clip = findClip(clipId);
    if (!clip)
        return false;
    // Worked out before the old effects go: a measurement that yields no correction keeps the
    // clip's current look.
    const QList<Effect> corrections = autoColorEffects(measurement);
    if (corrections.isEmpty())
        return false;

    removePresetEffects(clip->effects);
    clip->effects.append(corrections);
    announceStructuralEdit();
    return true;
}

} // namespace vvs
