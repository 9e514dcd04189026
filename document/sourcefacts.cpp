/*
 * Compares and copies the stream facts of an asset record, leaving its other fields alone.
 * takeSourceFacts asks sameSourceFacts first, so a matching record is not written to. Both list
 * the same twelve fields by hand and must stay in step: a field compared but not copied would
 * report a change on each call, and one copied but not compared could stay stale.
 */
#include "document/sourcefacts.h"

namespace vvs {

bool sameSourceFacts(const MediaAsset &record, const MediaAsset &probed)
{
    // Equality is exact, so even the smallest difference in duration counts.
    return record.kind == probed.kind && record.duration == probed.duration && record.width == probed.width
           && record.height == probed.height && record.frameRate == probed.frameRate
           && record.hasAudio == probed.hasAudio && record.interlaced == probed.interlaced
           && record.colorMatrix == probed.colorMatrix && record.colorPrimaries == probed.colorPrimaries
           && record.colorTransfer == probed.colorTransfer && record.colorRange == probed.colorRange
           && record.bitDepth == probed.bitDepth;
}

bool takeSourceFacts(MediaAsset &record, const MediaAsset &probed)
{
    if (sameSourceFacts(record, probed))
        return false;
    record.kind = probed.kind;
    record.duration = probed.duration;
    record.width = probed.width;
    record.height = probed.height;
    record.frameRate = probed.frameRate;
    record.hasAudio = probed.hasAudio;
    record.interlaced = probed.interlaced;
    record.colorMatrix = probed.colorMatrix;
    record.colorPrimaries = probed.colorPrimaries;
    record.colorTransfer = probed.colorTransfer;
    record.colorRange = probed.colorRange;
    record.bitDepth = probed.bitDepth;
    return true;
}

} // namespace vvs
