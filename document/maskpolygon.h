#pragma once

#include <QList>
#include <QPointF>

namespace vvs {

struct Clip;

// The outline of a clip's "path" mask in frame fractions (0..1): the cleaned
// points, or a closed smooth curve through them when maskSmooth is set.
// Empty when fewer than three usable points remain. The mask renderer and
// the preview's point editor both draw this, so they always agree.
QList<QPointF> maskPolygon(const Clip &clip);

} // namespace vvs
