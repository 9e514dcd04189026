/*
 * Works out, without changing the project, how far a clip's source can slide and which message
 * explains a refused freeze frame or speed ramp. The two refusal functions examine the clip afresh
 * and return the first reason that matches, so the order of their checks decides what the user
 * reads. Helpers convert typed seconds to the model's ticks.
 */
#include "mainwindow/clipeditrules.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/tickmath.h"

#include <algorithm>
#include <cmath>

namespace vvs {

bool isNoChange(double seconds)
{
    return std::abs(seconds) < LeastEditSeconds;
}

Tick secondsToTicks(double seconds)
{
    return roundedTicks(seconds * double(TicksPerSecond));
}

SlipRoom slipRoom(const Project &project, const QUuid &clipId)
{
    SlipRoom room;
    const Clip *clip = clipId.isNull() ? nullptr : project.findClip(clipId);
    const MediaAsset *asset = clip ? project.asset(clip->assetId) : nullptr;
    // Stills, other asset kinds and unknown clips leave with the default room: not slippable, 0
    // both ways.
    if (!clip || !asset || clip->freezeFrame || (asset->kind != MediaKind::Video && asset->kind != MediaKind::Audio))
        return room;
    room.slippable = true;
    // With 2 s cut off the front and 5 s left after sourceOut, the source may shift from -2 to +5
    // s.
    room.earliest = -double(clip->sourceIn) / double(TicksPerSecond);
    room.latest = double(asset->duration - clip->sourceOut) / double(TicksPerSecond);
    return room;
}

QString freezeFrameRefusal(const Project &project, const QUuid &clipId)
{
    const Track *track = nullptr;
    const Clip *clip = project.findClip(clipId, &track);
    if (!clip || !track)
        return tr("クリップを選択してください");
    if (track->locked)
        return tr("ロックされたレイヤーでは挿入できません");
    if (track->kind != TrackKind::Video)
        return tr("動画レイヤーのクリップを選択してください");
    if (clip->freezeFrame)
        return tr("静止画クリップには挿入できません");
    const MediaAsset *asset = project.asset(clip->assetId);
    if (!asset || asset->kind != MediaKind::Video)
        return tr("動画素材のクリップを選択してください");
    return tr("再生ヘッドを選択クリップの内側に置いてください");
}

const QList<SpeedRampChoice> &speedRampChoices()
{
    static const QList<SpeedRampChoice> choices = {
        {"徐々に加速（0.5→1→2倍）", "accelerate"},
        {"徐々に減速（2→1→0.5倍）", "decelerate"},
        {"中央をスローモーション", "slow-focus"},
        {"クイック加速（1→1.5→2.5倍）", "quick-boost"},
    };
    return choices;
}

Tick shortestRampTicks(double frameRate)
{
    // At 30 fps this is 0.1 s in ticks. A rate of 0 or less gives 0, which no clamped length falls
    // below, so the length check then passes.
    return frameRate > 0.0 ? roundedTicks(3.0 / frameRate * double(TicksPerSecond)) : 0;
}

QString speedRampRefusal(const Project &project, const QUuid &clipId)
{
    // Stays the answer when no clip is found and when none of the checks below matches.
    QString text = tr("速度ランプを適用できません。ロックのない通常の動画／音声クリップを選択してください");
    const Track *track = nullptr;
    const Clip *clip = project.findClip(clipId, &track);
    if (!clip || !track)
        return text;
    const ClipTransform &t = clip->transform;
    const bool keyframed = t.x.isAnimated() || t.y.isAnimated() || t.scaleX.isAnimated() || t.scaleY.isAnimated()
                           || t.rotation.isAnimated() || t.opacity.isAnimated();
    if (keyframed)
        text = tr("変形キーフレームのあるクリップには速度ランプを適用できません");
    else if (std::max<Tick>(0, subtractTicks(clip->sourceOut, clip->sourceIn)) < shortestRampTicks(project.frameRate))
        text = tr("3フレーム以上の長さが必要です");
    else if (track->locked)
        text = tr("ロックされたレイヤーでは適用できません");
    return text;
}

} // namespace vvs
