/*
 * Draws a mask's outline and handles over the preview picture and turns mouse input into requests
 * to add, move or remove points. A left press on a handle stores its index in m_dragIndex, moves
 * then report that index with the new position, and a release clears it. The points themselves
 * change only through setOverlay(), so a drag becomes visible once the receiver has answered. Hit
 * testing, painting and reported positions all go through frameRect(), which keeps them in step
 * with the picture's size and place.
 */
#include "views/preview/previewsurface.h"

#include "app/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

// Both are in widget pixels, whatever the picture's size. The reach exceeds the drawn radius, so a
// press up to 4 pixels outside a handle still takes it.
constexpr double kHandleReach = 10.0;
constexpr double kHandleRadius = 6.0;

} // namespace

PreviewSurface::PreviewSurface(QWidget *parent)
    : QLabel(parent)
{
}

void PreviewSurface::setEditing(bool on)
{
    if (on == m_editing)
        return;
    m_editing = on;
    // Ends a running drag, so that no old index is reported when editing is switched on again.
    m_dragIndex = -1;
    setMouseTracking(on);
    setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

void PreviewSurface::setOverlay(const QList<QPointF> &outline, const QList<QPointF> &handles)
{
    // m_dragIndex is left alone, because new lists arrive in the middle of a drag. The dragged
    // point must therefore keep its index in the new list.
    m_outline = outline;
    m_handles = handles;
    if (m_editing)
        update();
}

QRectF PreviewSurface::frameRect() const
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return QRectF(rect());
    // The label shows a high-density pixmap at its logical size: 1920x1080 at ratio 2 counts as
    // 960x540, which in a 1000x600 label lies at (20, 30).
    const QSizeF logical = QSizeF(picture.size()) / picture.devicePixelRatio();
    const double w = std::round(logical.width());
    const double h = std::round(logical.height());
    return QRectF((width() - w) / 2.0, (height() - h) / 2.0, w, h);
}

QPointF PreviewSurface::mapToFrame(const QPointF &p) const
{
    const QRectF f = frameRect();
    if (f.width() <= 0 || f.height() <= 0)
        return QPointF(0.5, 0.5);
    // With the picture at (20, 30) sized 960x540, the point (500, 165) becomes (0.5, 0.25). A drag
    // beyond the edge stays on the border.
    return QPointF(std::clamp((p.x() - f.left()) / f.width(), 0.0, 1.0),
                   std::clamp((p.y() - f.top()) / f.height(), 0.0, 1.0));
}

QPointF PreviewSurface::mapFromFrame(const QPointF &q) const
{
    const QRectF f = frameRect();
    return QPointF(f.left() + f.width() * q.x(), f.top() + f.height() * q.y());
}

int PreviewSurface::handleAt(const QPointF &widgetPoint) const
{
    for (int i = 0; i < m_handles.size(); ++i) {
        const QPointF d = mapFromFrame(m_handles.at(i)) - widgetPoint;
        if (std::hypot(d.x(), d.y()) <= kHandleReach)
            return i;
    }
    return -1;
}

void PreviewSurface::mousePressEvent(QMouseEvent *event)
{
    if (!m_editing) {
        QLabel::mousePressEvent(event);
        return;
    }
    const int hit = handleAt(event->position());
    if (event->button() == Qt::RightButton) {
        if (hit >= 0)
            emit pointRemoved(hit);
    } else if (event->button() == Qt::LeftButton) {
        if (hit < 0) {
            // This press starts no drag: the new point has no handle index until setOverlay()
            // brings the new list.
            emit pointAdded(mapToFrame(event->position()));
        } else {
            // The point follows once the pointer moves.
            m_dragIndex = hit;
            update();
        }
    }
}

void PreviewSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_editing || m_dragIndex < 0) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    emit pointMoved(m_dragIndex, mapToFrame(event->position()));
}

void PreviewSurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_editing || m_dragIndex < 0) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    m_dragIndex = -1;
    update();
}

void PreviewSurface::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!m_editing || (m_outline.size() < 2 && m_handles.isEmpty()))
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Until the mask has an outline (three points), the points placed so far
    // are joined in order, so that the first ones show while they are placed.
    const QList<QPointF> &line = m_outline.size() >= 2 ? m_outline : m_handles;
    if (line.size() >= 2) {
        QPainterPath path;
        path.moveTo(mapFromFrame(line.first()));
        for (qsizetype i = 1; i < line.size(); ++i)
            path.lineTo(mapFromFrame(line.at(i)));
        // Two points stay an open line; from three on the last is joined to the first.
        if (line.size() >= 3)
            path.closeSubpath();

        painter.setBrush(Qt::NoBrush);
        // A white line with a dark rim shows on light and dark pictures alike.
        painter.setPen(QPen(QColor(0, 0, 0, 160), 3));
        // The dark stroke is 3 wide and the white one 1.5, which leaves a rim of 0.75 on each
        // side.
        painter.drawPath(path);
        painter.setPen(QPen(QColor(255, 255, 255), 1.5));
        painter.drawPath(path);
    }

    const QColor accent = Theme::instance().tokens().accent;
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1.5));
    for (qsizetype i = 0; i < m_handles.size(); ++i) {
        painter.setBrush(i == m_dragIndex ? accent : QColor(255, 255, 255));
        painter.drawEllipse(mapFromFrame(m_handles.at(i)), kHandleRadius, kHandleRadius);
    }
}

} // namespace vvs
