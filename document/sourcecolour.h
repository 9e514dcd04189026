#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// How a source's pictures are to be read: its own tags where it has them,
// otherwise what players assume for a picture of its size.
struct SourceColour
{
    QString matrix;      // the scale filter's names: bt709, bt601, bt2020, smpte240m, fcc; auto when unknown
    bool fullRange = false;
    QString primaries;   // ffprobe's names: bt709, bt470bg, smpte170m...
    QString transfer;
    int bitDepth = 8;
};

// Untagged sources of 720 lines or more are BT.709, smaller ones BT.601
// with PAL primaries at 576 lines and NTSC ones otherwise; the range is
// limited unless the file says full or it is a still (stills are
// full-range RGB, or JPEG's full-range YCbCr).
SourceColour sourceColour(const MediaAsset &asset);

} // namespace vvs
