// TimelineWidget: the picture. Layers are drawn in order: ruler, track rows
// with their header cells and clips, header edge, project markers, in/out
// range, playhead and the empty-timeline hint. Only what meets the exposed
// rectangle is drawn; the painter clips to it anyway, so the pixels on
// screen are the same.

#include "views/timeline/timelinewidget.h"

#include "views/timeline/timelineheadercells.h"

#include "app/text/translation.h"
#include "app/theme.h"
#include "document/project.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

// Badge fills are deep enough for white letters in either theme and over
// any picture.
const QColor TransitionBadge(0, 100, 190, 230);
const QColor LayoutBadge(180, 65, 10, 240);
const QColor KeyframeBadge(110, 25, 160, 240);
const QColor MaskBadge(15, 105, 15, 240);
const QColor StillBadge(25, 75, 150, 240);
const QColor SpeedBadge(140, 75, 0, 240);
const QColor BadgeInk(Qt::white);
const QColor BadgeEdge(255, 255, 255, 150);
// Nearly transparent, as the range is filled over the finished rows and clips.
const QColor RangeFill(0, 120, 212, 30);

using namespace timelineheader;

// Line pens are cosmetic: without a transformation they are as wide, and
// the raster engine draws them far faster than stroked outlines.
QPen linePen(const QColor &color, int width)
{
    QPen pen(color, width);
    pen.setCosmetic(true);
    return pen;
}

// Asked for at each use, so that a repaint after a theme change takes the new colours.
const ThemeTokens &tokens()
{
    return Theme::instance().tokens();
}

// Effect tracks share the video colour. With no default label, compilers that check switches can
// point out a kind added later.
QColor kindColor(TrackKind kind)
{
    switch (kind) {
    case TrackKind::Audio:
        return tokens().kindAudio;
    case TrackKind::Title:
        return tokens().kindTitle;
    case TrackKind::Subtitle:
        return tokens().kindSubtitle;
    case TrackKind::Video:
    case TrackKind::Effect:
        break;
    }
    return tokens().kindVideo;
}

// A rounded box without outline with its text centred.
// A rounded box with a light edge, which parts it from dark clips and
// pictures, and its text centred in white.
void badge(QPainter &painter, TimelineTextCache &texts, const QRect &box, const QColor &fill, const QString &text)
{
    painter.setPen(linePen(BadgeEdge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(BadgeInk);
    texts.draw(painter, box, Qt::AlignCenter, text);
}

// Uses the pen and brush already set on the painter; callers that want no outline set Qt::NoPen
// first.
void filledTriangle(QPainter &painter, QPointF a, QPointF b, QPointF c)
{
    const QPointF points[3] = {a, b, c};
    painter.drawPolygon(points, 3);
}

// Looks at position and scale only; rotation and opacity do not earn the badge. The tolerance
// keeps rounding residue from counting as a layout.
bool hasLayout(const ClipTransform &t)
{
    return std::abs(t.x.value) > 0.001 || std::abs(t.y.value) > 0.001 || std::abs(t.scaleX.value - 1) > 0.001
           || std::abs(t.scaleY.value - 1) > 0.001;
}

bool hasKeyframes(const ClipTransform &t)
{
    return t.x.isAnimated() || t.y.isAnimated() || t.scaleX.isAnimated() || t.scaleY.isAnimated()
           || t.rotation.isAnimated() || t.opacity.isAnimated();
}

bool hasSound(const MediaAsset &asset)
{
    // An audio asset counts even when its hasAudio flag is not set.
    return asset.hasAudio || asset.kind == MediaKind::Audio;
}

// Pads but never cuts: 7 gives 07 and 125 stays 125.
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

void TimelineWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    const ThemeTokens &colors = tokens();

    painter.fillRect(rect(), colors.canvas);
    // Has to be set before the rows are painted, because nameBandHeight() reads it for each clip.
    m_nameBand = fontMetrics().height() + 2;
    paintRuler(painter, exposed);

    int top = m_rulerHeight;
    bool anyClip = false;
    for (int i = 0; i < m_project->tracks.size(); ++i) {
        const int height = m_project->tracks.at(i).height;
        // QRect::bottom() is the last row inside, hence the + 1. With pixels 100 to 149 exposed, a
        // track starting at 149 is painted; one starting at 150 or ending before 100 is not.
        if (top < exposed.bottom() + 1 && top + height > exposed.top())
            paintTrackRow(painter, i, top, exposed);
        // Counts tracks outside the exposed part too, or the hint would appear over a filled
        // timeline scrolled out of view. For the same reason top grows for skipped rows.
        anyClip = anyClip || !m_project->tracks.at(i).clips.isEmpty();
        top += height;
    }

    // Drawn after the rows, whose backgrounds cover this column.
    painter.setPen(linePen(colors.border, 1));
    painter.drawLine(m_headerWidth - 1, 0, m_headerWidth - 1, height());

    // Comes after the rows, so that the lines run unbroken over the clips.
    paintMarkersRangeAndPlayhead(painter);

    if (!anyClip)
        paintEmptyHint(painter, top);
}

// The hint sits in a box of its own below the tracks when they leave room
// for it, else over the middle of the rows. It is placed in the widget, not
// in the part on screen, so that a scrolled view needs no repaint.
void TimelineWidget::paintEmptyHint(QPainter &painter, int rowsBottom)
{
    const ThemeTokens &colors = tokens();
    const QString hint = vvs::tr("ここに素材をドラッグ＆ドロップして編集を開始");
    const QRect shown = rect().adjusted(m_headerWidth, m_rulerHeight, 0, 0);
    const QFontMetrics metrics = fontMetrics();
    // 16 pixels of padding at each side of the text and 8 above and below it, but never wider than
    // the area less 16.
    const QSize box(std::min(shown.width() - 16, metrics.horizontalAdvance(hint) + 32), metrics.height() + 16);
    // A widget too narrow or too low for the box shows no hint at all.
    if (box.width() <= 0 || shown.height() < box.height())
        return;
    // When the rows reach past the widget's bottom this height is negative, and the test below
    // falls back to the whole area.
    const QRect below(shown.left(), rowsBottom, shown.width(), shown.bottom() + 1 - rowsBottom);
    const QRect area = below.height() >= box.height() + 16 ? below : shown;
    const QRect frame(area.center().x() - box.width() / 2, area.center().y() - box.height() / 2, box.width(),
                      box.height());
    painter.setPen(linePen(colors.border, 1));
    painter.setBrush(colors.panel);
    painter.drawRoundedRect(frame, 6, 6);
    painter.setPen(colors.textSecondary);
    m_texts.draw(painter, frame, Qt::AlignCenter, hint);
}

void TimelineWidget::paintRuler(QPainter &painter, const QRect &exposed) const
{
    const ThemeTokens &colors = tokens();
    const int w = width();
    painter.fillRect(QRect(0, 0, w, m_rulerHeight), colors.panel);
    painter.setPen(linePen(colors.border, 1));
    painter.drawLine(0, m_rulerHeight - 1, w, m_rulerHeight - 1);
    // A repaint that touches only the rows needs no ticks or labels.
    if (exposed.top() >= m_rulerHeight)
        return;

    // Fewer ticks as the zoom falls: 100 pixels apart at zoom 100, 200 at zoom 40 with a step of 5
    // seconds, and 80 at the lowest zoom of 8 with a step of 10.
    const int step = m_pixelsPerSecond >= 100 ? 1 : m_pixelsPerSecond >= 40 ? 5 : 10;
    const double stepPixels = step * m_pixelsPerSecond;
    // Labels reach right of their tick, so start a little before the exposed part.
    const double firstVisible = (exposed.left() - m_headerWidth - 80) / stepPixels;
    // No ticks before zero. With a header of 150 pixels, zoom 100 and the exposed part starting at
    // 1230, the first is (1230 - 150 - 80) / 100 = 10.
    qint64 n = std::max<qint64>(0, qint64(std::floor(firstVisible)));
    const int lastX = std::min(w, exposed.right() + 1);
    painter.setPen(linePen(colors.textSecondary, 1));
    for (;; ++n) {
        const qint64 seconds = n * step;
        // The only way out of the loop. It compares before the position becomes an int and stops
        // at the first tick beyond the exposed part.
        if (m_headerWidth + seconds * m_pixelsPerSecond >= lastX)
            break;
        // The same conversion as for clips, so ticks and clip edges at equal times share a pixel.
        const int x = timeToX(seconds * TicksPerSecond);
        painter.drawLine(x, 15, x, m_rulerHeight);
        // Minutes are not folded into hours: 3725 seconds read 62:05.
        m_texts.drawAtBaseline(painter, QPointF(x + 3, 13),
                               twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60));
    }
}

void TimelineWidget::paintTrackRow(QPainter &painter, int index, int top, const QRect &exposed)
{
    const ThemeTokens &colors = tokens();
    const Track &track = m_project->tracks.at(index);
    const int w = width();
    const int h = track.height;

    // Backgrounds go first, since they fill the whole row. The header's fill stops one pixel
    // short, leaving that column to the line that paintEvent() draws.
    painter.fillRect(QRect(0, top, w, h), index % 2 == 0 ? colors.surface : colors.panel);
    painter.fillRect(QRect(0, top, m_headerWidth - 1, h),
                     track.id == m_selectedTrackId ? colors.accentSoft : colors.panel);
    painter.setPen(linePen(colors.divider, 1));
    painter.drawLine(0, top + h - 1, w, top + h - 1);
    paintTrackHeader(painter, track, top, h);

    const QColor kind = kindColor(track.kind);
    // Only clips that meet the exposed part are drawn.
    for (const Clip &clip : track.clips) {
        const QRect r = clipRectInRow(top, h, clip);
        // Tests the drawn rectangle rather than the times, so a clip widened to the minimum width
        // is judged by what it really covers.
        if (r.right() < std::max(0, exposed.left()) || r.left() > std::min(w, exposed.right()))
            continue;
        paintClip(painter, clip, r, kind, exposed);
    }
}

// Paints from back to front: body, name band, filmstrip, waveform, clip markers, badges and last
// the name, so that no picture hides it. The rectangle comes from clipRectInRow(), which hit
// testing uses too.
void TimelineWidget::paintClip(QPainter &painter, const Clip &clip, const QRect &r, const QColor &kind,
                               const QRect &exposed)
{
    const ThemeTokens &colors = tokens();
    const bool selected = m_selection.contains(clip.id);

    // A hidden clip is only a dashed outline without pictures, through which the row shows. Its
    // markers, badges and name are still drawn.
    if (clip.hidden) {
        QPen pen = selected ? linePen(colors.accent, 2) : linePen(kind.lighter(140), 1);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(r, 4, 4);
    } else {
        m_clipBodies.draw(painter, r, kind, selected ? linePen(colors.accent, 2) : linePen(kind.lighter(125), 1));
    }

    // The name has a band of its own along the top, so that no picture
    // under it makes it hard to read.
    const QString label = clip.text.isEmpty() ? clip.name : clip.text;
    // Without a label no band is set aside, and the picture gets the full height.
    const int band = label.isEmpty() ? 0 : nameBandHeight(r);
    // Two pixels in from the edges, so the fill leaves the outline visible; the width is kept from
    // going negative on very narrow clips.
    const QRect nameBand(r.left() + 2, r.top() + 2, std::max(0, r.width() - 4), band);
    if (!clip.hidden && band > 0)
        painter.fillRect(nameBand, kind.darker(200));
    const QRect body = r.adjusted(0, band, 0, 0);

    if (!clip.hidden) {
        // A clip without a known asset has neither filmstrip nor waveform.
        if (const MediaAsset *asset = m_project->asset(clip.assetId)) {
            const int stripHeight = drawFilmstrip(painter, clip, *asset, body, exposed);
            if (hasSound(*asset) && !asset->waveformPath.isEmpty() && r.width() > 8) {
                QRect area = body;
                // The waveform takes what the filmstrip leaves: a body 50 pixels high with a strip
                // of 30 gives it 20. With 6 or fewer left it is omitted.
                area.setTop(body.top() + stripHeight);
                if (area.height() > 6)
                    drawWaveform(painter, clip, *asset, area, exposed);
            }
        }
    }

    for (const Marker &marker : clip.clipMarkers) {
        // The marker's time counts from the clip's start. One beyond the visible length is held at
        // the edge: at zoom 100, a marker at 2 s in a clip 150 pixels wide sits on its right edge.
        const int x = std::clamp(r.left() + int(double(marker.time) / 1e6 * m_pixelsPerSecond), r.left(), r.right());
        const QColor color = marker.color.isValid() ? marker.color : colors.warning;
        painter.setPen(linePen(color, 1));
        painter.drawLine(x, r.top() + 4, x, r.bottom() - 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        filledTriangle(painter, QPointF(x - 5, r.top() + 2), QPointF(x + 5, r.top() + 2), QPointF(x, r.top() + 9));
    }

    paintClipBadges(painter, clip, r);

    // Clipped to the band less its padding, as wide texts are.
    const QRect nameArea = band > 0 ? nameBand.adjusted(4, 0, -3, 0) : r.adjusted(7, 2, -5, -2);
    // White suits the darkened band and the filled body; a hidden clip has neither, so it takes
    // the theme's text colour.
    painter.setPen(clip.hidden ? colors.textPrimary : QColor(Qt::white));
    m_texts.draw(painter, nameArea, Qt::AlignLeft, label, nameArea);
}

int TimelineWidget::nameBandHeight(const QRect &clipRect) const
{
    // A low clip keeps its whole height for the picture and the name.
    return clipRect.height() >= 2 * m_nameBand + 8 ? m_nameBand : 0;
}

// Marks what has been set on a clip, each badge at a fixed place. Those with a width test are left
// out when the clip is too narrow, so they do not spill over its neighbours.
void TimelineWidget::paintClipBadges(QPainter &painter, const Clip &clip, const QRect &r) const
{
    const QString none = QStringLiteral("none");

    if (clip.transitionIn != none) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TransitionBadge);
        // The corner is 22 pixels wide at most and shrinks with the clip, but always runs its full
        // height.
        filledTriangle(painter, r.topLeft(), QPointF(r.left() + std::min(r.width(), 22), r.top()), r.bottomLeft());
        painter.setPen(BadgeInk);
        // A crossfade shows its X here, on the clip that it leads into.
        const bool crossfade = clip.transitionIn == QStringLiteral("crossfade");
        m_texts.draw(painter, QRect(r.left() + 2, r.top() + 1, 11, 13), Qt::AlignCenter,
                     crossfade ? QStringLiteral("X") : QStringLiteral("T"));
    }
    if (clip.transitionOut != none) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TransitionBadge);
        filledTriangle(painter, r.topRight(), QPointF(r.right() - std::min(r.width(), 22), r.top()),
                       r.bottomRight());
        painter.setPen(BadgeInk);
        m_texts.draw(painter, QRect(r.right() - 12, r.top() + 1, 11, 13), Qt::AlignCenter, QStringLiteral("T"));
    }
    if (hasLayout(clip.transform) && r.width() > 42)
        badge(painter, m_texts, QRect(r.right() - 34, r.top() + 3, 31, 16), LayoutBadge, QStringLiteral("PiP"));
    if (hasKeyframes(clip.transform) && r.width() > 28)
        badge(painter, m_texts, QRect(r.right() - 20, r.bottom() - 17, 17, 14), KeyframeBadge, QStringLiteral("K"));
    // Starts 21 pixels down, just below the layout badge, which ends at 19, so both can be seen
    // together.
    if (clip.maskType != none && r.width() > 28)
        badge(painter, m_texts, QRect(r.right() - 20, r.top() + 21, 17, 14), MaskBadge, QStringLiteral("M"));
    // Still and speed badges share the bottom left corner, and a frozen clip shows no speed, even
    // when its own badge does not fit.
    if (clip.freezeFrame) {
        const QString still = vvs::tr("静止");
        // Measured, because the translated word differs in length between languages.
        const int width = fontMetrics().horizontalAdvance(still) + 8;
        if (r.width() > width + 7)
            badge(painter, m_texts, QRect(r.left() + 4, r.bottom() - 18, width, 15), StillBadge, still);
    } else if (std::abs(clip.speed - 1) > 0.001 && r.width() > 42) {
        // Two significant digits: 0.5 gives 0.5x, 2 gives 2x and 0.333 gives 0.33x.
        badge(painter, m_texts, QRect(r.left() + 4, r.bottom() - 18, 38, 15), SpeedBadge,
              QStringLiteral("%1x").arg(QString::number(clip.speed, 'g', 2)));
    }
}

// Wide enough for the whole word ("out" as much as "終").
int TimelineWidget::rangeLabelWidth(const QString &text) const
{
    // Four pixels at each side of the text: one 30 pixels wide gets 38, while a single narrow
    // letter still gets 18.
    return std::max(18, fontMetrics().horizontalAdvance(text) + 8);
}

void TimelineWidget::paintMarkersRangeAndPlayhead(QPainter &painter) const
{
    const ThemeTokens &colors = tokens();
    const int h = height();

    for (const Marker &marker : m_project->markers) {
        // A marker without a colour of its own takes the theme's warning colour.
        const QColor color = marker.color.isValid() ? marker.color : colors.warning;
        const int x = timeToX(marker.time);
        painter.setPen(linePen(color, 2));
        painter.setBrush(color);
        painter.drawLine(x, m_rulerHeight - 8, x, h);
        filledTriangle(painter, QPointF(x - 5, m_rulerHeight - 8), QPointF(x + 5, m_rulerHeight - 8),
                       QPointF(x, m_rulerHeight));
    }

    // An out point alone is never drawn; setOutPoint() does not accept one without an in point
    // either.
    if (m_inPoint >= 0) {
        const int xi = timeToX(m_inPoint);
        if (m_outPoint >= 0) {
            const int xo = timeToX(m_outPoint);
            // At least one pixel wide, so that a range shorter than a pixel at low zoom still
            // shows.
            painter.fillRect(QRect(xi, 0, std::max(1, xo - xi), h), RangeFill);
            painter.setPen(linePen(colors.accent, 2));
            painter.drawLine(xo, 0, xo, h);
            const QString out = vvs::tr("終");
            const int outWidth = rangeLabelWidth(out);
            // The label lies left of its line and the in label right of its own, so both point
            // into the range. In a range too short for both, the in label is painted later and
            // covers this one.
            painter.fillRect(QRect(xo - outWidth, 0, outWidth, 16), colors.accent);
            painter.setPen(colors.textOnAccent);
            m_texts.draw(painter, QRect(xo - outWidth, 0, outWidth, 16), Qt::AlignCenter, out);
        }
        painter.setPen(linePen(colors.accent, 2));
        painter.drawLine(xi, 0, xi, h);
        const QString in = vvs::tr("始");
        const int inWidth = rangeLabelWidth(in);
        painter.fillRect(QRect(xi, 0, inWidth, 16), colors.accent);
        painter.setPen(colors.textOnAccent);
        m_texts.draw(painter, QRect(xi, 0, inWidth, 16), Qt::AlignCenter, in);
    }

    // Last of the lines, so the playhead stays visible over markers and range ends at the same
    // time.
    const int xp = timeToX(m_playhead);
    painter.setPen(linePen(colors.playheadLine, 2));
    painter.drawLine(xp, 0, xp, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.playheadLine);
    // Its tip ends halfway down the ruler, whereas project markers have theirs at the ruler's
    // lower edge.
    filledTriangle(painter, QPointF(xp - 5, 0), QPointF(xp + 5, 0), QPointF(xp, m_rulerHeight / 2));
}

} // namespace vvs
