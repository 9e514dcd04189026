#pragma once

#include "document/model.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QWidget>

#include <functional>

class QComboBox;

namespace vvs {

// Tone curves of an RGB-curve effect: up to 12 points per channel, edited
// with the mouse. Reads the effect's points once, reports every change of
// the current channel's points through the callback.
class RgbCurveEditor : public QWidget
{
public:
    using ChangeCallback = std::function<void(QChar channel, const QList<QPointF> &points)>;

    static constexpr int MaxPoints = 12;
    // Points of a channel are kept at least this far apart in x: the
    // render's curve filter refuses points that share an x.
    static constexpr double MinGap = 0.01;

    RgbCurveEditor(const Effect &effect, ChangeCallback onChanged, QWidget *parent = nullptr);

    QChar currentChannel() const;
    QList<QPointF> points(QChar channel) const { return m_points.value(channel); }
    // The square plot area below the channel selector's strip, and the line
    // of help text under it.
    QRectF plotRect() const;
    QRectF helpRect() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int PlotTop = 42;
    static constexpr int PlotMargin = 8;
    static constexpr int PlotSide = 220;

    int helpHeight() const;
    QPointF mapToCurve(const QPointF &widgetPoint) const;
    QPointF mapToWidget(const QPointF &curvePoint) const;
    void notifyChanged();

    QComboBox *m_channelCombo = nullptr;
    QMap<QChar, QList<QPointF>> m_points;
    ChangeCallback m_onChanged;
    int m_dragIndex = -1;
};

// The points of one channel as the effect stores them, or the three-point
// default (0,0) (0.5,mid) (1,1) when fewer than two are stored; sorted by x.
QList<QPointF> storedCurvePoints(const Effect &effect, QChar channel, const QString &midKey);

} // namespace vvs
