/*
 * Draws the room icons as line art in code, so they can take their colours from the theme.
 * roomIcon() asks roomPixmap() for one picture per state, and that scales a painter and lets
 * drawRoomGlyph() draw the shape with the pen already set.
 */
#include "app/roomicons.h"

#include "app/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vvs {

QIcon roomIcon(int kind)
{
    // The colours are baked into the pixmaps, so an icon made before a theme change keeps the old
    // ones until it is made again.
    const ThemeTokens &tokens = Theme::instance().tokens();
    QIcon icon;
    icon.addPixmap(roomPixmap(kind, tokens.textSecondary), QIcon::Normal, QIcon::Off);
    // The On state is the checked one, so a selected room shows in the accent colour.
    icon.addPixmap(roomPixmap(kind, tokens.accent), QIcon::Normal, QIcon::On);
    icon.addPixmap(roomPixmap(kind, tokens.textDisabled), QIcon::Disabled, QIcon::Off);
    return icon;
}

QPixmap roomPixmap(int kind, const QColor &colour)
{
    QPixmap pixmap(160, 160);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Glyphs are drawn on a grid of 100 by 100 units: 160 pixels divided by 1.6. The pen width
    // below is scaled too, so 6.5 units become 10.4 pixels.
    painter.scale(1.6, 1.6);
    painter.setPen(QPen(colour, 6.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    drawRoomGlyph(painter, kind);
    return pixmap;
}

void drawRoomGlyph(QPainter &p, int kind)
{
    switch (kind) {
    case int(RoomKind::Media):
        p.drawRoundedRect(QRectF(12, 24, 76, 52), 6, 6);
        p.drawLine(QPointF(32, 24), QPointF(32, 76));
        p.drawLine(QPointF(68, 24), QPointF(68, 76));
        for (const qreal y : {38.0, 50.0, 62.0}) {
            p.drawLine(QPointF(12, y), QPointF(32, y));
            p.drawLine(QPointF(68, y), QPointF(88, y));
        }
        break;
    case int(RoomKind::Audio): {
        const qreal xs[] = {20, 35, 50, 65, 80};
        const qreal heights[] = {26, 54, 74, 46, 24};
        // Each bar is centred on y = 50: the middle one, 74 high, runs from 13 to 87.
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(xs[i], 50 - heights[i] / 2), QPointF(xs[i], 50 + heights[i] / 2));
        break;
    }
    case int(RoomKind::Titles):
        p.drawLine(QPointF(20, 28), QPointF(80, 28));
        p.drawLine(QPointF(50, 28), QPointF(50, 78));
        break;
    case int(RoomKind::Transitions):
        p.drawRoundedRect(QRectF(10, 28, 30, 44), 5, 5);
        p.drawRoundedRect(QRectF(60, 28, 30, 44), 5, 5);
        p.drawLine(QPointF(42, 50), QPointF(58, 50));
        p.drawLine(QPointF(52, 44), QPointF(58, 50));
        p.drawLine(QPointF(52, 56), QPointF(58, 50));
        break;
    case int(RoomKind::Effects): {
        // A four-pointed star: the tips lie 36 units from the centre at (50, 50), and the inner
        // corners between them are 9 units off on both axes.
        QPainterPath path;
        path.moveTo(50, 14);
        path.lineTo(59, 41);
        path.lineTo(86, 50);
        path.lineTo(59, 59);
        path.lineTo(50, 86);
        path.lineTo(41, 59);
        path.lineTo(14, 50);
        path.lineTo(41, 41);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case int(RoomKind::Overlays):
        p.drawRoundedRect(QRectF(12, 22, 62, 46), 6, 6);
        p.drawRoundedRect(QRectF(44, 50, 44, 30), 5, 5);
        break;
    case int(RoomKind::Subtitles):
        p.drawRoundedRect(QRectF(12, 24, 76, 52), 6, 6);
        p.drawLine(QPointF(24, 58), QPointF(76, 58));
        p.drawLine(QPointF(24, 68), QPointF(58, 68));
        break;
    case int(RoomKind::Templates):
        // Squares of 32 units at 14 and 54 leave a gap of 8 between them and a margin of 14 on
        // both sides.
        for (const QPointF &corner : {QPointF(14, 14), QPointF(54, 14), QPointF(14, 54), QPointF(54, 54)})
            p.drawRoundedRect(QRectF(corner, QSizeF(32, 32)), 5, 5);
        break;
    // An unknown kind draws nothing, so its pixmap stays fully transparent.
    default:
        break;
    }
}

} // namespace vvs
