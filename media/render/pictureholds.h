#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

class Project;

// The pace of a looped still's pictures: the image reader's default.
constexpr double LoopedImageRate = 25.0;

// A freeze frame's steps in place of the source's pictures: one picture,
// repeated for the freeze's length. Ends with ",".
QString freezeStep(const Clip &clip, const Project &project);

// The steps of a whole-timeline picture chain that keep the clip's picture
// on the canvas up to its end, in the chain's source time; each ends with
// ",". The first go where a forward clip's hold goes (after sizing to the
// preview), the second right after a reversed clip's reversal.
struct PictureHold
{
    QString beforeReversal;
    QString afterReversal;
};
PictureHold pictureHold(const Clip &clip, const MediaAsset &asset, const Project &project);

// The steps that split a whole-timeline picture at the end of an opening
// drawn apart (`openingEnd`, in the chain's source seconds), each ending
// with ",": the opening's pictures reach the canvas frame before the one in
// which the rest's first picture is met, and that one is met in the frame
// the opening ends in.
struct OpeningJoin
{
    QString openingEnd;
    QString restStart;
};
OpeningJoin openingJoin(const Clip &clip, const MediaAsset &asset, const Project &project, double openingEnd);

// Where the hold places a copy of the clip's last picture, in the chain's
// source seconds; negative when the clip's own pictures reach its last
// canvas frame. Mask streams beside the picture must outlast it.
double heldPictureSeconds(const Clip &clip, const MediaAsset &asset, const Project &project);

} // namespace vvs
