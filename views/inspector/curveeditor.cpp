/*
 * Shows one channel's tone curve in a square plot and edits its points with the mouse. The points
 * of the three channels are loaded once from the effect's parameters; after that the mouse
 * handlers change the list of the channel chosen in the combo box, and notifyChanged passes a copy
 * of it to the callback and repaints. The lists stay sorted by x during editing, because dragging,
 * deleting and drawing work by index and neighbour. m_dragIndex links a press to the moves that
 * follow and is -1 when nothing is dragged.
 */
#include "views/inspector/curveeditor.h"

#include "app/text/translation.h"
#include "app/theme.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

void sortByX(QList<QPointF> &points)
{
    std::sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
}

double parameter(const Effect &effect, const QString &key, double fallback)
{
    const auto it = effect.parameters.constFind(key);
    return it == effect.parameters.constEnd() ? fallback : it->value;
}

const QColor &channelColor(const ThemeTokens &tokens, QChar channel)
{
    if (channel == QLatin1Char('R'))
        return tokens.scopeRed;
    if (channel == QLatin1Char('G'))
        return tokens.scopeGreen;
    return tokens.scopeBlue;
}

} // namespace

// Reads keys such as curveRCount, curveR0X and curveR0Y. An index lacking either coordinate is
// skipped, so a count of 3 with curveR1Y absent yields two points, while a missing count reads as
// 0 and leads to the default curve.
QList<QPointF> storedCurvePoints(const Effect &effect, QChar channel, const QString &midKey)
{
    const QString prefix = QStringLiteral("curve") + channel;
    const long long count = std::llround(parameter(effect, prefix + QStringLiteral("Count"), 0.0));
    // Clamped while still a long long, so a huge stored count cannot overflow the int; 15 becomes
    // 12.
    const int toRead = int(std::clamp<long long>(count, 0, RgbCurveEditor::MaxPoints));
    QList<QPointF> points;
    for (int i = 0; i < toRead; ++i) {
        const QString index = prefix + QString::number(i);
        const auto x = effect.parameters.constFind(index + QLatin1Char('X'));
        const auto y = effect.parameters.constFind(index + QLatin1Char('Y'));
        if (x != effect.parameters.constEnd() && y != effect.parameters.constEnd())
            points.append(QPointF(x->value, y->value));
    }
    if (points.size() < 2)
        points = {QPointF(0, 0), QPointF(0.5, parameter(effect, midKey, 0.5)), QPointF(1, 1)};
    sortByX(points);
    return points;
}

RgbCurveEditor::RgbCurveEditor(const Effect &effect, ChangeCallback onChanged, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    m_points.insert(QLatin1Char('R'), storedCurvePoints(effect, QLatin1Char('R'), QStringLiteral("redMid")));
    m_points.insert(QLatin1Char('G'), storedCurvePoints(effect, QLatin1Char('G'), QStringLiteral("greenMid")));
    m_points.insert(QLatin1Char('B'), storedCurvePoints(effect, QLatin1Char('B'), QStringLiteral("blueMid")));

    m_channelCombo = new QComboBox(this);
    m_channelCombo->addItems({tr("赤チャンネル"), tr("緑チャンネル"), tr("青チャンネル")});
    m_channelCombo->setGeometry(8, 6, 150, 28);
    // The drag index refers to the list of the channel shown before, so it must not survive a
    // switch. Connected after the items are added, so that filling the combo does not run this.
    connect(m_channelCombo, &QComboBox::currentIndexChanged, this, [this] {
        m_dragIndex = -1;
        update();
    });
    // Leaves exactly PlotSide for the plot in plotRect; a width under 236 pixels makes the square
    // smaller, e.g. 184 at a width of 200.
    setFixedHeight(PlotTop + PlotSide + helpHeight() + 4);
}

QChar RgbCurveEditor::currentChannel() const
{
    switch (m_channelCombo->currentIndex()) {
    case 0:
        return QLatin1Char('R');
    case 1:
        return QLatin1Char('G');
    default:
        return QLatin1Char('B');
    }
}

int RgbCurveEditor::helpHeight() const
{
    return fontMetrics().height() + 8;
}

QRectF RgbCurveEditor::plotRect() const
{
    // Square, so that equal steps in and out look equal; the help line
    // goes below it.
    const int side = std::max(1, std::min({PlotSide, width() - 2 * PlotMargin, height() - PlotTop - helpHeight() - 4}));
    return QRectF(PlotMargin, PlotTop, side, side);
}

QRectF RgbCurveEditor::helpRect() const
{
    const QRectF plot = plotRect();
    return QRectF(PlotMargin, plot.bottom() + 4, std::max(1, width() - 2 * PlotMargin), helpHeight());
}

QPointF RgbCurveEditor::mapToCurve(const QPointF &p) const
{
    const QRectF plot = plotRect();
    return QPointF(std::clamp((p.x() - plot.left()) / plot.width(), 0.0, 1.0),
                   std::clamp((plot.bottom() - p.y()) / plot.height(), 0.0, 1.0));
}

QPointF RgbCurveEditor::mapToWidget(const QPointF &c) const
{
    const QRectF plot = plotRect();
    return QPointF(plot.left() + plot.width() * c.x(), plot.bottom() - plot.height() * c.y());
}

void RgbCurveEditor::mousePressEvent(QMouseEvent *event)
{
    const QPointF pointer = event->position();
    const QRectF plot = plotRect();
    if (pointer.x() < plot.left() || pointer.x() > plot.right() || pointer.y() < plot.top()
        || pointer.y() > plot.bottom())
        return;

    QList<QPointF> &points = m_points[currentChannel()];
    int hit = -1;
    // A point must be closer than 13 pixels to be hit; among several the nearest wins.
    double nearest = 13.0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF d = mapToWidget(points[i]) - pointer;
        const double distance = std::hypot(d.x(), d.y());
        if (distance < nearest) {
            nearest = distance;
            hit = i;
        }
    }

    if (event->button() == Qt::RightButton) {
        // The first and last points cannot be removed, so at least two remain to span the curve.
        if (hit > 0 && hit < points.size() - 1) {
            points.removeAt(hit);
            notifyChanged();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (hit >= 0) {
        m_dragIndex = hit;
        return;
    }
    // Cleared before the refusals below, so that a rejected click does not leave an old drag
    // running.
    m_dragIndex = -1;
    if (points.size() >= MaxPoints)
        return;
    const QPointF added = mapToCurve(pointer);
    // Two points with (nearly) the same x would make the curve unrenderable.
    for (const QPointF &point : std::as_const(points)) {
        if (std::abs(point.x() - added.x()) < MinGap)
            return;
    }
    points.append(added);
    sortByX(points);
    // Sorting may have moved the new point, so it is looked up again to let the same press go on
    // as a drag. The gap check above rules out a match with another point.
    m_dragIndex = int(points.indexOf(added));
    notifyChanged();
}

void RgbCurveEditor::mouseMoveEvent(QMouseEvent *event)
{
    QList<QPointF> &points = m_points[currentChannel()];
    // A right click can shorten the list while a drag is under way, so the index is checked
    // against the present size.
    if (m_dragIndex < 0 || m_dragIndex >= points.size())
        return;
    const QPointF p = mapToCurve(event->position());
    QPointF &point = points[m_dragIndex];
    // Inner points stay between their neighbours, which keeps the order and m_dragIndex valid:
    // between 0.3 and 0.5, x is held to 0.31..0.49. End points move in y alone.
    if (m_dragIndex > 0 && m_dragIndex < points.size() - 1) {
        double x = std::min(p.x(), points[m_dragIndex + 1].x() - MinGap);
        x = std::max(x, points[m_dragIndex - 1].x() + MinGap);
        point.setX(x);
    }
    point.setY(p.y());
    notifyChanged();
}

void RgbCurveEditor::mouseReleaseEvent(QMouseEvent *)
{
    m_dragIndex = -1;
}

void RgbCurveEditor::notifyChanged()
{
    if (m_onChanged)
        m_onChanged(currentChannel(), m_points.value(currentChannel()));
    update();
}

void RgbCurveEditor::paintEvent(QPaintEvent *)
{
    const ThemeTokens &tokens = Theme::instance().tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    painter.fillRect(plot, tokens.surface);

    painter.setPen(QPen(tokens.divider, 1));
    for (int i = 0; i <= 4; ++i) {
        const double x = plot.left() + plot.width() * i / 4;
        const double y = plot.top() + plot.height() * i / 4;
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    // The dashed diagonal marks the curve that leaves values unchanged.
    painter.setPen(QPen(tokens.textDisabled, 1, Qt::DashLine));
    painter.drawLine(plot.bottomLeft(), plot.topRight());

    const QChar channel = currentChannel();
    const QList<QPointF> points = m_points.value(channel);
    QPolygonF curve;
    // The points are joined by straight segments.
    for (const QPointF &point : points)
        curve << mapToWidget(point);
    painter.setPen(QPen(channelColor(tokens, channel), 2));
    painter.drawPolyline(curve);
    painter.setBrush(tokens.surface);
    for (const QPointF &point : std::as_const(curve))
        painter.drawEllipse(point, 5, 5);

    painter.setPen(tokens.textSecondary);
    painter.drawText(helpRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     tr("クリック: 追加　ドラッグ: 移動　右クリック: 削除"));
}

} // namespace vvs
