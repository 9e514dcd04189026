/*
 * Serves named canvas sizes from one fixed table and scales a clip's placement when the canvas
 * changes size.
 */
#include "document/canvasformats.h"

#include "document/model.h"

namespace vvs {

namespace {

// Scales the base value and each key alike, so the motion keeps its shape; a value of 100 with a
// key at 200 becomes 50 and 100 for a factor of 0.5.
void scaleChannel(AnimatedValue &channel, double factor)
{
    channel.value *= factor;
    for (Keyframe &key : channel.keyframes)
        key.value *= factor;
}

} // namespace

const QList<CanvasFormat> &canvasFormats()
{
    static const QList<CanvasFormat> table{
        {QStringLiteral("fhd"), 1920, 1080, 30.0},
        {QStringLiteral("uhd4k"), 3840, 2160, 30.0},
        {QStringLiteral("vertical"), 1080, 1920, 30.0},
        {QStringLiteral("square"), 1080, 1080, 30.0},
        {QStringLiteral("cinema24"), 3840, 2160, 24.0},
        {QStringLiteral("fhd60"), 1920, 1080, 60.0},
    };
    return table;
}

const CanvasFormat *findCanvasFormat(const QString &id)
{
    for (const CanvasFormat &format : canvasFormats()) {
        if (format.id == id)
            return &format;
    }
    return nullptr;
}

void scaleClipPosition(Clip &clip, double fx, double fy)
{
    scaleChannel(clip.transform.x, fx);
    scaleChannel(clip.transform.y, fy);
}

} // namespace vvs
