// TimelineWidget: a track's header cell. The name has a line of its own
// (elided in the middle, so that "Video 12" keeps its number); the solo,
// visible, mute and lock toggles are drawn as icons below it, the same in
// every language, and name themselves in a tool tip.

#include "views/timeline/timelinewidget.h"

#include "views/timeline/timelineheadercells.h"

#include "app/text/translation.h"
#include "app/theme.h"
#include "document/project.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace vvs {

namespace {

using namespace timelineheader;

// Headphones: only this track plays.
void soloIcon(QPainter &painter, const QRectF &box, bool)
{
    const QRectF band(box.left() + 4, box.top() + 4, box.width() - 8, box.height() - 6);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(band, 0, 180 * 16);
    painter.setBrush(painter.pen().color());
    painter.drawRoundedRect(QRectF(band.left() - 1, band.center().y(), 4, 7), 1, 1);
    painter.drawRoundedRect(QRectF(band.right() - 3, band.center().y(), 4, 7), 1, 1);
}

// An eye, struck through when the track's picture is hidden.
void visibleIcon(QPainter &painter, const QRectF &box, bool on)
{
    const QPointF c = box.center();
    QPainterPath eye;
    eye.moveTo(c.x() - 8, c.y());
    eye.quadTo(c.x(), c.y() - 8, c.x() + 8, c.y());
    eye.quadTo(c.x(), c.y() + 8, c.x() - 8, c.y());
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(eye);
    painter.setBrush(painter.pen().color());
    painter.drawEllipse(c, 2.5, 2.5);
    if (!on)
        painter.drawLine(QPointF(c.x() - 7, c.y() + 7), QPointF(c.x() + 7, c.y() - 7));
}

// A speaker: sound waves while it plays, a cross when muted.
void mutedIcon(QPainter &painter, const QRectF &box, bool on)
{
    const QPointF c = box.center();
    QPainterPath speaker;
    speaker.moveTo(c.x() - 7, c.y() - 3);
    speaker.lineTo(c.x() - 4, c.y() - 3);
    speaker.lineTo(c.x(), c.y() - 7);
    speaker.lineTo(c.x(), c.y() + 7);
    speaker.lineTo(c.x() - 4, c.y() + 3);
    speaker.lineTo(c.x() - 7, c.y() + 3);
    speaker.closeSubpath();
    painter.setBrush(painter.pen().color());
    painter.drawPath(speaker);
    painter.setBrush(Qt::NoBrush);
    if (on) {
        painter.drawLine(QPointF(c.x() + 3, c.y() - 3), QPointF(c.x() + 8, c.y() + 3));
        painter.drawLine(QPointF(c.x() + 3, c.y() + 3), QPointF(c.x() + 8, c.y() - 3));
    } else {
        painter.drawArc(QRectF(c.x() - 3, c.y() - 5, 8, 10), -50 * 16, 100 * 16);
        painter.drawArc(QRectF(c.x() - 4, c.y() - 8, 13, 16), -50 * 16, 100 * 16);
    }
}

// A padlock, its shackle open while the track can be edited.
void lockedIcon(QPainter &painter, const QRectF &box, bool on)
{
    const QPointF c = box.center();
    painter.setBrush(Qt::NoBrush);
    const QRectF shackle(c.x() - 4, c.y() - 8, 8, 9);
    if (on) {
        painter.drawArc(shackle, 0, 180 * 16);
        painter.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), c.y()));
    } else {
        painter.drawArc(shackle.translated(3, -1), 0, 180 * 16);
    }
    painter.drawLine(QPointF(shackle.right(), shackle.center().y() - (on ? 0 : 1)), QPointF(shackle.right(), c.y()));
    painter.setBrush(painter.pen().color());
    painter.drawRoundedRect(QRectF(c.x() - 6, c.y() - 1, 12, 9), 1.5, 1.5);
}

QString toggleToolTip(HeaderToggle toggle)
{
    switch (toggle) {
    case HeaderToggle::Solo:
        return vvs::tr("ソロ: このトラックだけを再生");
    case HeaderToggle::Visible:
        return vvs::tr("表示: オフで映像を隠す");
    case HeaderToggle::Muted:
        return vvs::tr("ミュート: 音を消す");
    case HeaderToggle::Locked:
        return vvs::tr("ロック: 編集できないようにする");
    case HeaderToggle::None:
        break;
    }
    return QString();
}

} // namespace

void TimelineWidget::paintTrackHeader(QPainter &painter, const Track &track, int top, int h)
{
    const ThemeTokens &colors = Theme::instance().tokens();
    painter.setPen(colors.textPrimary);
    // A row too low for two lines shares its line with the toggles.
    const bool ownLine = h >= NameLineHeight + ToggleCell;
    const int nameWidth = (ownLine ? m_headerWidth : SoloX) - NameLeft - 4;
    const QString name = painter.fontMetrics().elidedText(track.name, Qt::ElideMiddle, nameWidth);
    m_texts.draw(painter, QRect(NameLeft, top, nameWidth, std::min(h, NameLineHeight)), Qt::AlignLeft, name);

    struct Toggle
    {
        int x;
        bool on;
        QColor onColor;
        void (*icon)(QPainter &, const QRectF &, bool);
    };
    const Toggle toggles[] = {
        {SoloX, track.solo, colors.success, soloIcon},
        {VisibleX, track.visible, colors.accent, visibleIcon},
        {MutedX, track.muted, colors.playheadLine, mutedIcon},
        {LockedX, track.locked, colors.warning, lockedIcon},
    };
    const int cellTop = toggleTop(top, h);
    painter.save();
    for (const Toggle &toggle : toggles) {
        // Off toggles stay readable: secondary text, not the disabled grey.
        QPen pen(toggle.on ? toggle.onColor : colors.textSecondary, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        toggle.icon(painter, QRectF(toggle.x, cellTop, ToggleCell, ToggleCell), toggle.on);
    }
    painter.restore();
}

bool TimelineWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = help->pos().x() < m_headerWidth ? trackAt(help->pos().y()) : -1;
        const HeaderToggle toggle = row >= 0 ? headerToggleAt(help->pos().x(), help->pos().y(), trackTop(row),
                                                              m_project->tracks.at(row).height)
                                             : HeaderToggle::None;
        if (toggle == HeaderToggle::None) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), toggleToolTip(toggle), this);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace vvs
