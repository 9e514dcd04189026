#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QString>

class QPainter;

namespace vvs {

// Laid-out texts of the timeline (toggle letters, track names, clip labels,
// badge and ruler texts), so a repaint only draws glyphs instead of laying
// every text out again. Forgets everything when the font changes or the
// table grows past its limit.
class TimelineTextCache
{
public:
    // Draws the text aligned in the rectangle (horizontal: left or centre;
    // vertical: always centred), as QPainter::drawText would, clipped to
    // `clip` (the rectangle itself when null) where it does not fit.
    void draw(QPainter &painter, const QRect &rect, int alignment, const QString &text, QRect clip = QRect());

    // Draws the text with its baseline starting at the point.
    void drawAtBaseline(QPainter &painter, QPointF baseline, const QString &text);

private:
    const QStaticText &laidOut(const QString &text, const QFont &font);

    static constexpr int Limit = 4096;
    QFont m_font;
    QHash<QString, QStaticText> m_texts;
};

} // namespace vvs
