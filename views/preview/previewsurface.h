#pragma once

#include <QLabel>
#include <QList>
#include <QPointF>

namespace vvs {

// The label that shows the composed preview still. While mask editing is on
// it draws the mask outline and control points over the picture and turns
// presses and drags into point requests; the receiver edits the clip and
// hands the new outline back with setOverlay(). Points are in picture
// coordinates: 0..1 across and down the picture.
class PreviewSurface : public QLabel
{
    Q_OBJECT
public:
    explicit PreviewSurface(QWidget *parent = nullptr);

    void setEditing(bool on);
    bool isEditing() const { return m_editing; }
    // Handle indexes in the signals refer to this handle list.
    void setOverlay(const QList<QPointF> &outline, const QList<QPointF> &handles);

    // Where the picture lies: the pixmap's size centred in the label (the
    // label shows it centred and unscaled), or the whole label without one.
    QRectF frameRect() const;
    // Widget point to picture point, clamped to the picture; the centre when
    // the picture has no area.
    QPointF mapToFrame(const QPointF &widgetPoint) const;
    QPointF mapFromFrame(const QPointF &framePoint) const;

signals:
    void pointAdded(QPointF whereInFrame);
    void pointMoved(int index, QPointF whereInFrame);
    void pointRemoved(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The first handle, in list order, within reach of the point; -1 if none.
    int handleAt(const QPointF &widgetPoint) const;

    bool m_editing = false;
    QList<QPointF> m_outline;
    QList<QPointF> m_handles;
    int m_dragIndex = -1;
};

} // namespace vvs
