/*
 * Draws three hue discs side by side and turns the place of a dragged handle into red, green and
 * blue offsets. A press picks the active wheel, the pointer is mapped into a unit disc whose y
 * points down, and setWheelPosition stores the result, reports it and asks for a repaint. Painting
 * and hit testing both take a wheel's place from wheelRect, so they agree. The effect is read in
 * the constructor alone; later edits to it do not reach the handles.
 */
#include "views/inspector/colorwheels.h"

#include "app/text/translation.h"
#include "app/theme.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vvs {

namespace {

// Maps a direction to a hue from 0 to 1, counterclockwise from the right. Widget y grows
// downwards, so it is negated: straight up (0, -1) gives 0.25, and straight down gives -0.25,
// which the wrap turns into 0.75.
double hueOf(double x, double y)
{
    double hue = std::atan2(-y, x) / (2 * std::numbers::pi);
    if (hue < 0)
        hue += 1;
    return hue;
}

QString wheelLabel(int index)
{
    switch (index) {
    case 0:
        return tr("シャドウ");
    case 1:
        return tr("中間調");
    default:
        return tr("ハイライト");
    }
}

} // namespace

QString wheelName(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("shadow");
    case 1:
        return QStringLiteral("midtone");
    default:
        return QStringLiteral("highlight");
    }
}

// The 62 pixels kept off the height leave room for the label above and the help line below. At 600
// x 185 a third is 200, so the side is min(123, 184) = 123 and wheel 1 starts at x = 200 + 38.5.
// The side does not depend on the index, which lets paintEvent share one disc image.
QRectF wheelRect(const QWidget &widget, int index)
{
    const double third = widget.width() / 3.0;
    const double side = std::max(20.0, std::min(widget.height() - 62.0, third - 16.0));
    return QRectF(index * third + (third - side) / 2, 30, side, side);
}

std::array<double, 3> wheelColorOffset(const QPointF &position)
{
    const double a = std::min(1.0, std::hypot(position.x(), position.y()));
    if (a <= 0.000001)
        return {0, 0, 0};
    const QColor color = QColor::fromHsvF(float(hueOf(position.x(), position.y())), 1.0f, 1.0f);
    const float red = color.redF();
    const float green = color.greenF();
    const float blue = color.blueF();
    // Taking the mean away makes the offsets sum to about zero, so a wheel shifts the colour
    // balance. For position (0.5, 0) the hue is pure red, d is (2/3, -1/3, -1/3), s is 2/3 and the
    // result is (0.5, -0.25, -0.25).
    const float mean = (red + green + blue) / 3.0f;
    const std::array<double, 3> d = {red - mean, green - mean, blue - mean};
    const double s = std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2]), 0.000001});
    return {d[0] * a / s, d[1] * a / s, d[2] * a / s};
}

// Tries one candidate per degree on the circle whose radius is the largest magnitude, capped at 1,
// and keeps the one with the smallest squared error. Offsets that do not sum to zero have no exact
// match and are approximated.
QPointF fitWheelPosition(double red, double green, double blue)
{
    if (red == 0 && green == 0 && blue == 0)
        return QPointF(0, 0);
    const double radius = std::min(1.0, std::max({std::abs(red), std::abs(green), std::abs(blue)}));
    QPointF best(0, 0);
    double bestError = 1e9;
    for (int k = 0; k < 360; ++k) {
        const double angle = k * std::numbers::pi / 180;
        const QPointF candidate(std::cos(angle) * radius, -std::sin(angle) * radius);
        const std::array<double, 3> o = wheelColorOffset(candidate);
        const double error = (o[0] - red) * (o[0] - red) + (o[1] - green) * (o[1] - green) + (o[2] - blue) * (o[2] - blue);
        if (error < bestError) {
            bestError = error;
            best = candidate;
        }
    }
    return best;
}

ThreeWayColorWidget::ThreeWayColorWidget(const Effect &effect, ChangeCallback onChanged, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    const auto value = [&effect](const QString &key) { return effect.parameters.value(key).value; };
    for (int i = 0; i < 3; ++i) {
        const QString w = wheelName(i);
        const QString keyX = w + QStringLiteral("WheelX");
        const QString keyY = w + QStringLiteral("WheelY");
        // A stored handle position is used as it is; the search serves effects that lack either
        // coordinate.
        if (effect.parameters.contains(keyX) && effect.parameters.contains(keyY))
            m_positions.insert(w, QPointF(value(keyX), value(keyY)));
        else
            m_positions.insert(w, fitWheelPosition(value(w + QStringLiteral("Red")), value(w + QStringLiteral("Green")),
                                                   value(w + QStringLiteral("Blue"))));
    }
    setMinimumHeight(185);
}

void ThreeWayColorWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < 3; ++i) {
        // The margin makes a handle on the rim easier to catch. The square is tested, not the
        // disc, so a press in a corner counts and is pulled onto the rim.
        if (wheelRect(*this, i).adjusted(-5, -5, 5, 5).contains(event->position())) {
            m_activeWheel = i;
            setWheelFromMouse(event->position());
            return;
        }
    }
}

void ThreeWayColorWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_activeWheel >= 0)
        setWheelFromMouse(event->position());
}

void ThreeWayColorWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_activeWheel = -1;
}

// setWheelPosition reads m_activeWheel, so it is set for the call and then cleared, which keeps a
// move before the release from dragging the handle off the centre again.
void ThreeWayColorWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    for (int i = 0; i < 3; ++i) {
        if (wheelRect(*this, i).contains(event->position())) {
            m_activeWheel = i;
            setWheelPosition(QPointF(0, 0));
            break;
        }
    }
    m_activeWheel = -1;
}

void ThreeWayColorWidget::setWheelFromMouse(const QPointF &p)
{
    const QRectF square = wheelRect(*this, m_activeWheel);
    double dx = (p.x() - square.center().x()) / (square.width() / 2);
    double dy = (p.y() - square.center().y()) / (square.height() / 2);
    const double length = std::hypot(dx, dy);
    // Outside the disc the direction is kept and the length cut to 1: (3, 4) becomes (0.6, 0.8),
    // so a drag may leave the wheel.
    if (length > 1) {
        dx /= length;
        dy /= length;
    }
    setWheelPosition(QPointF(dx, dy));
}

void ThreeWayColorWidget::setWheelPosition(const QPointF &position)
{
    const QString name = wheelName(m_activeWheel);
    m_positions.insert(name, position);
    const std::array<double, 3> offsets = wheelColorOffset(position);
    // The widget must still exist when the callback returns, because update() follows.
    // InspectorWidget::rebuildEffects respects this by deferring the deletion of replaced rows.
    if (m_onChanged)
        m_onChanged(name, position, offsets);
    update();
}

void ThreeWayColorWidget::paintEvent(QPaintEvent *)
{
    const ThemeTokens &tokens = Theme::instance().tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        const QRectF square = wheelRect(*this, i);
        const QPointF c = square.center();
        const double r = square.width() / 2;
        const QSize imageSize(std::max(1, int(std::lround(square.width()))), std::max(1, int(std::lround(square.height()))));
        if (m_wheelImage.size() != imageSize) {
            // One HSV conversion per pixel: built once per size, shared by the wheels.
            QImage disc(imageSize, QImage::Format_ARGB32);
            disc.fill(Qt::transparent);
            for (int j = 0; j < disc.height(); ++j) {
                for (int k = 0; k < disc.width(); ++k) {
                    const double u = (k - disc.width() / 2.0) / r;
                    const double v = (j - disc.height() / 2.0) / r;
                    const double saturation = std::hypot(u, v);
                    if (saturation <= 1)
                        disc.setPixelColor(k, j, QColor::fromHsvF(float(hueOf(u, v)), float(saturation), 0.82f));
                }
            }
            m_wheelImage = disc;
        }
        painter.drawImage(square, m_wheelImage);

        painter.setPen(QPen(tokens.textSecondary, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(square);
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));

        const QPointF handle = m_positions.value(wheelName(i));
        painter.setPen(QPen(tokens.textPrimary, 2));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(c.x() + handle.x() * r, c.y() + handle.y() * r), 6, 6);

        painter.setPen(tokens.textPrimary);
        painter.drawText(QRectF(square.left(), 4, square.width(), 22), Qt::AlignCenter, wheelLabel(i));
    }
    painter.setPen(tokens.textSecondary);
    painter.drawText(QRectF(rect()).adjusted(8, 0, -8, -4), Qt::AlignBottom | Qt::AlignLeft,
                     tr("ドラッグ: 色味調整　ダブルクリック: リセット"));
}

} // namespace vvs
