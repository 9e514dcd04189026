#include "views/timeline/timelineclipbody.h"

#include <QPainter>
#include <QPen>
#include <QRect>

namespace vvs {

namespace {

// The patch: a 13-pixel box drawn at (2, 2) in 17 x 17 pixels, so two
// pixels of margin hold the outline's outer half and column and row 8 lie
// on the straight part of every edge.
constexpr int PatchSize = 17;
constexpr int Margin = 2;
constexpr int Middle = 8;
constexpr int SmallestSide = 13;

} // namespace

const QImage &TimelineClipBodyCache::patch(const QColor &fill, const QPen &pen)
{
    const QString key = QStringLiteral("%1 %2 %3 %4")
                            .arg(fill.rgba())
                            .arg(pen.color().rgba())
                            .arg(pen.widthF())
                            .arg(pen.isCosmetic());
    auto found = m_patches.find(key);
    if (found == m_patches.end()) {
        QImage image(PatchSize, PatchSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(Margin, Margin, SmallestSide, SmallestSide), Radius, Radius);
        painter.end();
        found = m_patches.insert(key, image);
    }
    return found.value();
}

void TimelineClipBodyCache::draw(QPainter &painter, const QRect &rect, const QColor &fill, const QPen &pen)
{
    const bool plainTransform = painter.transform().type() <= QTransform::TxTranslate
                                && painter.transform().dx() == int(painter.transform().dx())
                                && painter.transform().dy() == int(painter.transform().dy());
    if (rect.width() < SmallestSide || rect.height() < SmallestSide || pen.style() != Qt::SolidLine
        || pen.widthF() > Margin || !plainTransform) {
        painter.setPen(pen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, Radius, Radius);
        return;
    }
    const QImage &image = patch(fill, pen);
    // Pixel edges of the target and of the patch, left to right (top to
    // bottom): outer margin and corner, the straight middle, corner and margin.
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    const int xs[4] = {rect.left() - Margin, rect.left() + Middle - Margin, right - (Middle - Margin),
                       right + Margin};
    const int ys[4] = {rect.top() - Margin, rect.top() + Middle - Margin, bottom - (Middle - Margin),
                       bottom + Margin};
    const int ps[4] = {0, Middle, Middle + 1, PatchSize};
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            const QRect target(xs[a], ys[b], xs[a + 1] - xs[a], ys[b + 1] - ys[b]);
            if (a == 1 && b == 1 && fill.alpha() == 255)
                painter.fillRect(target, fill);
            else
                painter.drawImage(target, image, QRect(ps[a], ps[b], ps[a + 1] - ps[a], ps[b + 1] - ps[b]));
        }
    }
}

} // namespace vvs
