/*
 * Turns a colour measurement into one translated line, with levels rounded to whole numbers and
 * chroma reduced to a single named cast.
 */
#include "document/colormeasurement.h"

#include "app/text/translation.h"

#include <cmath>

namespace vvs {

namespace {

QString castText(double du, double dv)
{
    if (std::abs(du) < 2.0 && std::abs(dv) < 2.0)
        return tr("色かぶりはほぼありません");
    // A tie goes to the V axis: du = 3, dv = -3 reads as green.
    if (std::abs(du) <= std::abs(dv))
        return dv > 0.0 ? tr("赤に寄っています") : tr("緑に寄っています");
    return du > 0.0 ? tr("青に寄っています") : tr("黄に寄っています");
}

} // namespace

QString ColorMeasurement::summary() const
{
    if (!isValid())
        return tr("測定できませんでした");
    return tr("%1フレームを測定: 暗部%2・明部%3（0〜255）、%4")
        .arg(frames)
        .arg(std::llround(low))
        .arg(std::llround(high))
        .arg(castText(u - 128.0, v - 128.0));
}

} // namespace vvs
