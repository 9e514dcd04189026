#pragma once

#include "document/model.h"

#include <QImage>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>

namespace vvs {

// Shadow, midtone and highlight colour wheels of a three-way colour effect.
// A handle's direction picks a hue and its distance from the centre the
// strength; every change is reported as the wheel's position and its red,
// green and blue offsets.
class ThreeWayColorWidget : public QWidget
{
public:
    using ChangeCallback =
        std::function<void(const QString &wheel, const QPointF &position, const std::array<double, 3> &offsets)>;

    ThreeWayColorWidget(const Effect &effect, ChangeCallback onChanged, QWidget *parent = nullptr);

    QPointF position(const QString &wheel) const { return m_positions.value(wheel); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setWheelFromMouse(const QPointF &widgetPoint);
    void setWheelPosition(const QPointF &position);

    QMap<QString, QPointF> m_positions;
    ChangeCallback m_onChanged;
    int m_activeWheel = -1;
    QImage m_wheelImage; // the colour disc, shared by the three wheels
};

// The square of wheel 0, 1 or 2 in a widget of the widget's size.
QRectF wheelRect(const QWidget &widget, int index);
// "shadow", "midtone", "highlight".
QString wheelName(int index);
// Red, green and blue offsets of a handle position in the unit disc; the
// largest magnitude equals the distance from the centre, at most 1.
std::array<double, 3> wheelColorOffset(const QPointF &position);
// The handle position whose offsets come nearest to the stored ones.
QPointF fitWheelPosition(double red, double green, double blue);

} // namespace vvs
