#include "media/render/pictureholds.h"

#include "document/project.h"
#include "media/render/filternumbers.h"
#include "media/render/rendergraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The overlay meets each canvas frame with the clip picture whose time lies
// nearest it, and leaves the canvas bare from the frame after the clip's
// last picture on. Where that last picture lies more than half a frame
// before the clip's last canvas frame (a slowed clip, whose pictures lie
// further apart than the canvas's frames; a source with fewer pictures a
// second than the canvas; a freeze ending inside a frame), that frame shows
// the canvas: the chain places a copy of the last picture in it. Where it
// lies half a frame or more after it (a clip sped up), it shows in the frame
// after the clip's end: the chain ends before it. The opening of a clip whose
// opening is drawn apart ends the same way, before the rest begins.

namespace vvs {

namespace {

double seconds(Tick ticks)
{
    return static_cast<double>(ticks) / TicksPerSecond;
}

double sourceSeconds(const Clip &clip)
{
    return seconds(std::max<Tick>(0, clip.sourceOut - clip.sourceIn));
}

double canvasFrameSeconds(const Project &project)
{
    return 1.0 / std::max(project.frameRate, 1.0);
}

// How long a freeze repeats its one kept frame.
double freezeRepeatSeconds(const Clip &clip, const Project &project)
{
    return std::max(seconds(clip.freezeDuration) - canvasFrameSeconds(project), 0.0);
}

// Containers often run a little past their last picture (the sound a bit
// longer, lengths rounded up): the last picture is held to the end of what is
// read, so the canvas does not flash through before the clip ends. (The
// overlay's own eof_action=repeat would do it, but it also shifts which
// frames of the clip's mask streams meet.)
//
// A clip whose length is no whole number of canvas frames (3.003 s on 30 fps)
// still covers the canvas frame its end falls in; its picture is held to the
// end of that frame, and the overlay's enable window ends it there. A
// reversed clip keeps the plain length: a held lead would shift its pictures.
double readSeconds(const Clip &clip, const Project &project)
{
    // Counted from the clip's source start also where a playback part reads
    // from inside the clip: its pictures carry the times they have there.
    double read = sourceSeconds(clip);
    if (!clip.reverse && project.frameRate > 0) {
        const double end = seconds(clipEnd(clip));
        const double frameEnd = std::ceil(end * project.frameRate - 0.000001) / project.frameRate;
        read += std::max(frameEnd - end, 0.0) * std::max({clip.speed, clip.speedEnd, 1.0});
    }
    return read;
}

// The end in the source's time, not a length from the first picture, which
// may lie a fraction of a frame after the cut.
QString holdToSteps(double end)
{
    return QStringLiteral("tpad=stop_mode=clone:stop_duration=1,trim=end=%1,").arg(fixedNumber(end, 6));
}

// The pictures before `at`, then one copy of the last of them at `at`.
QString copyAtSteps(double at)
{
    const QString time = fixedNumber(at, 6);
    return QStringLiteral("trim=end=%1,tpad=stop_mode=clone:stop=1,setpts='min(PTS,%1/TB)',").arg(time);
}

// The chain's pictures a second: a looped still's pace, a freeze's and a
// video's the source's; the canvas's where the probe found none.
double pictureRate(const MediaAsset &asset, const Project &project)
{
    const double rate = asset.kind == MediaKind::Image ? LoopedImageRate : asset.frameRate;
    return rate > 0 ? rate : project.frameRate;
}

// The last of the pictures `rate` a second from `first` on that come before
// `end`; when in doubt, the one before.
double lastPictureBefore(double first, double rate, double end)
{
    return first + (std::ceil((end - first) * rate - 0.001) - 1.0) / rate;
}

// The time of the chain's first picture, in its source time: a video's
// pictures lie on its frame grid, the first at or after the cut.
double firstPicture(const Clip &clip, const MediaAsset &asset, double rate)
{
    if (clip.freezeFrame || asset.kind != MediaKind::Video)
        return 0;
    const double cut = seconds(clip.sourceIn) * rate;
    return (std::ceil(cut - 0.001) - cut) / rate;
}

// The time of the chain's last picture before `end`, in its source time.
double lastPicture(const Clip &clip, const MediaAsset &asset, const Project &project, double rate, double end)
{
    if (clip.freezeFrame) {
        // The frames kept from the read, then the repeats, which tpad counts
        // at the source's pace (rounded; here rather down).
        const double kept = lastPictureBefore(0, rate, canvasFrameSeconds(project));
        const double repeated = kept + std::floor(freezeRepeatSeconds(clip, project) * rate + 0.49) / rate;
        return std::min(repeated, lastPictureBefore(0, rate, end));
    }
    return lastPictureBefore(firstPicture(clip, asset, rate), rate, end);
}

// A freeze repeats its still at the output's pace, whatever its speed.
double sourceAt(const Clip &clip, double timeline)
{
    return clip.freezeFrame ? timeline : sourceOffsetAt(clip, timeline);
}

// The timeline seconds from the clip's start at which its source has
// advanced `source` seconds: the retiming's map.
double timelineAt(const Clip &clip, double source)
{
    if (clip.freezeFrame)
        return source;
    const double length = sourceSeconds(clip);
    if (clip.speed > 0 && clip.speedEnd > 0 && std::fabs(clip.speedEnd - clip.speed) > 0.000001 && length > 0) {
        const double k = (clip.speedEnd - clip.speed) / length;
        return std::log(1 + k * source / clip.speed) / k;
    }
    return clip.speed > 0 ? source / clip.speed : 0;
}

// How a chain's pictures end, in its source seconds: cut before `end`, and
// with a copy of the last one placed at `copyAt` when that is not negative
// (then `end` is `copyAt`).
struct PictureEnd
{
    double end = 0;
    double copyAt = -1;
};

// The end of pictures read up to `read` that have to reach the canvas frame
// starting at `lastFrame` (timeline seconds from the clip's start) and no
// further.
PictureEnd pictureEnd(const Clip &clip, const MediaAsset &asset, const Project &project, double lastFrame,
                      double read)
{
    if (!(project.frameRate > 0) || lastFrame < 0)
        return {read};
    const double frame = 1.0 / project.frameRate;
    const double rate = pictureRate(asset, project);
    // A picture half a frame or more after the last frame's time would be
    // met in the frame after it, where the overlay's window (which it keeps
    // open while it takes that picture) no longer stops it: it is cut.
    const double next = sourceAt(clip, lastFrame + frame / 2) - 0.000001;
    const double end = lastPicture(clip, asset, project, rate, read) >= next ? next : read;
    // One within a quarter frame before the last frame's time is met there;
    // otherwise a copy of the last picture lies a quarter frame after it.
    if (lastPicture(clip, asset, project, rate, end) >= sourceAt(clip, lastFrame - frame / 4))
        return {end};
    const double copyAt = sourceAt(clip, lastFrame + frame / 4);
    return {copyAt, copyAt};
}

// The whole chain's end: the last canvas frame the clip covers, as the
// overlay's enable window has it. A freeze frame's repeats end with its
// length; other clips read to the end of their last frame.
PictureEnd clipPictureEnd(const Clip &clip, const MediaAsset &asset, const Project &project)
{
    const double read = clip.freezeFrame ? std::numeric_limits<double>::infinity() : readSeconds(clip, project);
    const double rate = std::max(project.frameRate, 1.0);
    const double lastFrame = std::ceil(seconds(clipEnd(clip)) * rate - 0.000001) / rate - 1.0 / rate
                             - seconds(clip.timelineStart);
    return pictureEnd(clip, asset, project, lastFrame, read);
}

// Cut before `end`, or ended with a copy.
QString endSteps(const PictureEnd &end)
{
    return end.copyAt >= 0 ? copyAtSteps(end.copyAt) : QStringLiteral("trim=end=%1,").arg(fixedNumber(end.end, 6));
}

} // namespace

QString freezeStep(const Clip &clip, const Project &project)
{
    return QStringLiteral("trim=duration=%1,setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop_duration=%2,")
        .arg(fixedNumber(canvasFrameSeconds(project), 8), fixedNumber(freezeRepeatSeconds(clip, project), 8));
}

double heldPictureSeconds(const Clip &clip, const MediaAsset &asset, const Project &project)
{
    return clipPictureEnd(clip, asset, project).copyAt;
}

PictureHold pictureHold(const Clip &clip, const MediaAsset &asset, const Project &project)
{
    const PictureEnd end = clipPictureEnd(clip, asset, project);
    // How a freeze's repeats, or a reversed clip's pictures after the
    // reversal, end.
    if (clip.freezeFrame)
        return {std::isfinite(end.end) ? endSteps(end) : QString(), {}};
    const double read = readSeconds(clip, project);
    if (clip.reverse)
        return {holdToSteps(read), end.copyAt >= 0 || end.end < read ? endSteps(end) : QString()};
    if (end.copyAt >= 0)
        return {QStringLiteral("tpad=stop_mode=clone:stop_duration=1,") + endSteps(end), {}};
    return {holdToSteps(end.end), {}};
}

OpeningJoin openingJoin(const Clip &clip, const MediaAsset &asset, const Project &project, double openingEnd)
{
    const QString at = fixedNumber(openingEnd, 6);
    OpeningJoin join{QStringLiteral("trim=end=%1,").arg(at), QStringLiteral("trim=start=%1,").arg(at)};
    if (!(project.frameRate > 0))
        return join;
    const double rate = project.frameRate;
    const double frame = 1.0 / rate;
    // The rest begins in the canvas frame nearest the opening's end; the
    // opening reaches the frame before it and no further.
    const double start = seconds(clip.timelineStart);
    const double restFrame = std::floor((start + timelineAt(clip, openingEnd)) * rate + 0.5) / rate - start;
    join.openingEnd = endSteps(pictureEnd(clip, asset, project, restFrame - frame, openingEnd));
    // A rest whose first picture comes a quarter frame or more after that
    // frame begins with it moved back to the opening's end.
    const double pictures = pictureRate(asset, project);
    const double first = firstPicture(clip, asset, pictures);
    const double restFirst = first + std::ceil((openingEnd - first) * pictures - 0.001) / pictures;
    if (timelineAt(clip, restFirst) >= restFrame + frame / 4)
        join.restStart += QStringLiteral("setpts='if(eq(N,0),%1/TB,PTS)',").arg(at);
    return join;
}

} // namespace vvs
