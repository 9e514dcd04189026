#pragma once

#include <QColor>
#include <QHash>
#include <QImage>

class QPainter;
class QPen;
class QRect;

namespace vvs {

// Draws clip bodies, antialiased rounded boxes with an outline, from a small
// image of one such box per style: corners copied, edges stretched, the
// middle filled. The raster engine outlines each rounded box anew, which
// took most of a paint with hundreds of clips in view; the pieces give the
// same pixels.
class TimelineClipBodyCache
{
public:
    static constexpr double Radius = 4;

    void draw(QPainter &painter, const QRect &rect, const QColor &fill, const QPen &pen);

private:
    const QImage &patch(const QColor &fill, const QPen &pen);

    QHash<QString, QImage> m_patches;
};

} // namespace vvs
