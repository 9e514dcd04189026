/*
 * Paints texts from a table of prepared layouts. Both draw functions fetch the layout for the
 * painter's current font through laidOut and differ in how they place it. The reference they get
 * points into the table, so it must be used before the next laidOut call.
 */
#include "views/timeline/timelinetext.h"

#include <QPainter>

namespace vvs {

const QStaticText &TimelineTextCache::laidOut(const QString &text, const QFont &font)
{
    // Entries are keyed by text alone, so layouts of two fonts cannot share the table.
    if (font != m_font || m_texts.size() >= Limit) {
        m_texts.clear();
        m_font = font;
    }
    auto found = m_texts.find(text);
    if (found == m_texts.end()) {
        QStaticText laid(text);
        // Keeps a name containing markup from being read as rich text.
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), font);
        found = m_texts.insert(text, laid);
    }
    return found.value();
}

void TimelineTextCache::draw(QPainter &painter, const QRect &rect, int alignment, const QString &text, QRect clip)
{
    if (text.isEmpty())
        return;
    const QStaticText &laid = laidOut(text, painter.font());
    const QSizeF size = laid.size();
    const double x = (alignment & Qt::AlignHCenter) ? rect.x() + (rect.width() - size.width()) / 2 : rect.x();
    const double y = rect.y() + (rect.height() - size.height()) / 2;
    const QRectF box(x, y, size.width(), size.height());
    if (clip.isNull())
        clip = rect;
    // Saving and clipping the painter is needed only for text that overflows.
    if (QRectF(clip).contains(box)) {
        painter.drawStaticText(box.topLeft(), laid);
        return;
    }
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.drawStaticText(box.topLeft(), laid);
    painter.restore();
}

} // namespace vvs

namespace vvs {

void TimelineTextCache::drawAtBaseline(QPainter &painter, QPointF baseline, const QString &text)
{
    if (text.isEmpty())
        return;
    const QStaticText &laid = laidOut(text, painter.font());
    // Static text is placed by its top: baseline 20 with ascent 12 draws from 8.
    painter.drawStaticText(baseline - QPointF(0, painter.fontMetrics().ascent()), laid);
}

} // namespace vvs
