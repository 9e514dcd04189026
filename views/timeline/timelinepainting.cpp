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

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

const QColor TransitionBadge(0, 120, 212, 220);
const QColor LayoutBadge(202, 80, 16, 225);
const QColor KeyframeBadge(119, 25, 170, 225);
const QColor MaskBadge(16, 124, 16, 225);
const QColor StillBadge(43, 87, 154, 225);
const QColor SpeedBadge(133, 80, 6, 225);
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

const ThemeTokens &tokens()
{
    return Theme::instance().tokens();
}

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
void badge(QPainter &painter, TimelineTextCache &texts, const QRect &box, const QColor &fill, const QString &text,
           const QColor &ink)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(ink);
    texts.draw(painter, box, Qt::AlignCenter, text);
}

void filledTriangle(QPainter &painter, QPointF a, QPointF b, QPointF c)
{
    const QPointF points[3] = {a, b, c};
    painter.drawPolygon(points, 3);
}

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
    return asset.hasAudio || asset.kind == MediaKind::Audio;
}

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
    paintRuler(painter, exposed);

    int top = m_rulerHeight;
    bool anyClip = false;
    for (int i = 0; i < m_project->tracks.size(); ++i) {
        const int height = m_project->tracks.at(i).height;
        if (top < exposed.bottom() + 1 && top + height > exposed.top())
            paintTrackRow(painter, i, top, exposed);
        anyClip = anyClip || !m_project->tracks.at(i).clips.isEmpty();
        top += height;
    }

    painter.setPen(linePen(colors.border, 1));
    painter.drawLine(m_headerWidth - 1, 0, m_headerWidth - 1, height());

    paintMarkersRangeAndPlayhead(painter);

    if (!anyClip) {
        painter.setPen(colors.textSecondary);
        m_texts.draw(painter, QRect(m_headerWidth, m_rulerHeight + 60, width() - m_headerWidth, 32), Qt::AlignCenter,
                     vvs::tr("ここに素材をドラッグ＆ドロップして編集を開始"));
    }
}

void TimelineWidget::paintRuler(QPainter &painter, const QRect &exposed) const
{
    const ThemeTokens &colors = tokens();
    const int w = width();
    painter.fillRect(QRect(0, 0, w, m_rulerHeight), colors.panel);
    painter.setPen(linePen(colors.border, 1));
    painter.drawLine(0, m_rulerHeight - 1, w, m_rulerHeight - 1);
    if (exposed.top() >= m_rulerHeight)
        return;

    const int step = m_pixelsPerSecond >= 100 ? 1 : m_pixelsPerSecond >= 40 ? 5 : 10;
    const double stepPixels = step * m_pixelsPerSecond;
    // Labels reach right of their tick, so start a little before the exposed part.
    const double firstVisible = (exposed.left() - m_headerWidth - 80) / stepPixels;
    qint64 n = std::max<qint64>(0, qint64(std::floor(firstVisible)));
    const int lastX = std::min(w, exposed.right() + 1);
    painter.setPen(linePen(colors.textSecondary, 1));
    for (;; ++n) {
        const qint64 seconds = n * step;
        if (m_headerWidth + seconds * m_pixelsPerSecond >= lastX)
            break;
        const int x = timeToX(seconds * TicksPerSecond);
        painter.drawLine(x, 15, x, m_rulerHeight);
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

    painter.fillRect(QRect(0, top, w, h), index % 2 == 0 ? colors.surface : colors.panel);
    painter.fillRect(QRect(0, top, m_headerWidth - 1, h),
                     track.id == m_selectedTrackId ? colors.accentSoft : colors.panel);
    painter.setPen(colors.textPrimary);
    m_texts.draw(painter, QRect(7, top, 41, h), Qt::AlignLeft, track.name);
    painter.setPen(linePen(colors.divider, 1));
    painter.drawLine(0, top + h - 1, w, top + h - 1);

    struct Toggle
    {
        int x;
        QString text;
        bool on;
        QColor onColor;
    };
    const Toggle toggles[] = {
        {SoloX, vvs::tr("単"), track.solo, colors.success},
        {VisibleX, vvs::tr("表"), track.visible, colors.accent},
        {MutedX, vvs::tr("消"), track.muted, colors.playheadLine},
        {LockedX, vvs::tr("錠"), track.locked, colors.warning},
    };
    // The English words are wider than a cell: the letters shrink until the
    // widest fits, so neighbouring toggles never run into each other.
    painter.save();
    QFont toggleFont = painter.font();
    if (toggleFont.pointSizeF() <= 0)
        toggleFont.setPointSizeF(QFontInfo(toggleFont).pointSizeF());
    const auto widest = [&toggles](const QFont &font) {
        const QFontMetrics metrics(font);
        int width = 0;
        for (const Toggle &toggle : toggles)
            width = std::max(width, metrics.horizontalAdvance(toggle.text));
        return width;
    };
    while (widest(toggleFont) > ToggleCell - 2 && toggleFont.pointSizeF() > 5.0)
        toggleFont.setPointSizeF(toggleFont.pointSizeF() - 0.5);
    painter.setFont(toggleFont);
    for (const Toggle &toggle : toggles) {
        painter.setPen(toggle.on ? toggle.onColor : colors.textDisabled);
        painter.drawText(QRect(toggle.x, top, ToggleCell, h), Qt::AlignCenter, toggle.text);
    }
    painter.restore();

    const QColor kind = kindColor(track.kind);
    // Only clips that meet the exposed part are drawn.
    for (const Clip &clip : track.clips) {
        const QRect r = clipRectInRow(top, h, clip);
        if (r.right() < std::max(0, exposed.left()) || r.left() > std::min(w, exposed.right()))
            continue;
        paintClip(painter, clip, r, kind, exposed);
    }
}

// A clip whose source is gone: no pictures or sound from the caches (they
// show what the file held, not what is there), a hatch and the word instead.
void TimelineWidget::paintOfflineClip(QPainter &painter, const QRect &r)
{
    const ThemeTokens &colors = tokens();
    painter.save();
    painter.setPen(Qt::NoPen);
    QColor hatch = colors.danger;
    hatch.setAlpha(150);
    painter.setBrush(QBrush(hatch, Qt::BDiagPattern));
    painter.drawRoundedRect(r.adjusted(2, 2, -2, -2), 3, 3);
    painter.setPen(colors.danger.lighter(150));
    painter.drawText(r.adjusted(7, 0, -4, -3), Qt::AlignLeft | Qt::AlignBottom, vvs::tr("オフライン"));
    painter.restore();
}

void TimelineWidget::paintClip(QPainter &painter, const Clip &clip, const QRect &r, const QColor &kind,
                               const QRect &exposed)
{
    const ThemeTokens &colors = tokens();
    const bool selected = m_selection.contains(clip.id);

    if (clip.hidden) {
        QPen pen = selected ? linePen(colors.accent, 2) : linePen(kind.lighter(140), 1);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(r, 4, 4);
    } else {
        m_clipBodies.draw(painter, r, kind, selected ? linePen(colors.accent, 2) : linePen(kind.lighter(125), 1));
    }

    if (!clip.hidden) {
        const MediaAsset *asset = m_project->asset(clip.assetId);
        if (asset && asset->missing) {
            paintOfflineClip(painter, r);
        } else if (asset) {
            const int stripHeight = drawFilmstrip(painter, clip, *asset, r, exposed);
            if (hasSound(*asset) && !asset->waveformPath.isEmpty() && r.width() > 8) {
                QRect area = r;
                area.setTop(r.top() + stripHeight);
                if (area.height() > 6)
                    drawWaveform(painter, clip, *asset, area, exposed);
            }
        }
    }

    for (const Marker &marker : clip.clipMarkers) {
        const int x = std::clamp(r.left() + int(double(marker.time) / 1e6 * m_pixelsPerSecond), r.left(), r.right());
        const QColor color = marker.color.isValid() ? marker.color : colors.warning;
        painter.setPen(linePen(color, 1));
        painter.drawLine(x, r.top() + 4, x, r.bottom() - 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        filledTriangle(painter, QPointF(x - 5, r.top() + 2), QPointF(x + 5, r.top() + 2), QPointF(x, r.top() + 9));
    }

    paintClipBadges(painter, clip, r);

    // Clipped to the clip shrunk by 5 and 2 pixels and to the text's own
    // rectangle, as wide texts are.
    painter.setPen(Qt::white);
    m_texts.draw(painter, r.adjusted(7, 0, -4, 0), Qt::AlignLeft, clip.text.isEmpty() ? clip.name : clip.text,
                 r.adjusted(7, 2, -5, -2));
}

void TimelineWidget::paintClipBadges(QPainter &painter, const Clip &clip, const QRect &r) const
{
    const ThemeTokens &colors = tokens();
    const QString none = QStringLiteral("none");

    if (clip.transitionIn != none) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TransitionBadge);
        filledTriangle(painter, r.topLeft(), QPointF(r.left() + std::min(r.width(), 22), r.top()), r.bottomLeft());
        painter.setPen(colors.surface);
        const bool crossfade = clip.transitionIn == QStringLiteral("crossfade");
        m_texts.draw(painter, QRect(r.left() + 2, r.top() + 1, 11, 13), Qt::AlignCenter,
                     crossfade ? QStringLiteral("X") : QStringLiteral("T"));
    }
    if (clip.transitionOut != none) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TransitionBadge);
        filledTriangle(painter, r.topRight(), QPointF(r.right() - std::min(r.width(), 22), r.top()),
                       r.bottomRight());
        painter.setPen(colors.surface);
        m_texts.draw(painter, QRect(r.right() - 12, r.top() + 1, 11, 13), Qt::AlignCenter, QStringLiteral("T"));
    }
    if (hasLayout(clip.transform) && r.width() > 42)
        badge(painter, m_texts, QRect(r.right() - 34, r.top() + 3, 31, 16), LayoutBadge, QStringLiteral("PiP"),
              colors.surface);
    if (hasKeyframes(clip.transform) && r.width() > 28)
        badge(painter, m_texts, QRect(r.right() - 20, r.bottom() - 17, 17, 14), KeyframeBadge, QStringLiteral("K"),
              Qt::white);
    if (clip.maskType != none && r.width() > 28)
        badge(painter, m_texts, QRect(r.right() - 20, r.top() + 21, 17, 14), MaskBadge, QStringLiteral("M"), colors.surface);
    if (clip.freezeFrame) {
        if (r.width() > 34)
            badge(painter, m_texts, QRect(r.left() + 4, r.bottom() - 18, 27, 15), StillBadge, vvs::tr("静止"),
                  colors.surface);
    } else if (std::abs(clip.speed - 1) > 0.001 && r.width() > 42) {
        badge(painter, m_texts, QRect(r.left() + 4, r.bottom() - 18, 38, 15), SpeedBadge,
              QStringLiteral("%1x").arg(QString::number(clip.speed, 'g', 2)), colors.surface);
    }
}

void TimelineWidget::paintMarkersRangeAndPlayhead(QPainter &painter) const
{
    const ThemeTokens &colors = tokens();
    const int h = height();

    for (const Marker &marker : m_project->markers) {
        const QColor color = marker.color.isValid() ? marker.color : colors.warning;
        const int x = timeToX(marker.time);
        painter.setPen(linePen(color, 2));
        painter.setBrush(color);
        painter.drawLine(x, m_rulerHeight - 8, x, h);
        filledTriangle(painter, QPointF(x - 5, m_rulerHeight - 8), QPointF(x + 5, m_rulerHeight - 8),
                       QPointF(x, m_rulerHeight));
    }

    if (m_inPoint >= 0) {
        const int xi = timeToX(m_inPoint);
        if (m_outPoint >= 0) {
            const int xo = timeToX(m_outPoint);
            painter.fillRect(QRect(xi, 0, std::max(1, xo - xi), h), RangeFill);
            painter.setPen(linePen(colors.accent, 2));
            painter.drawLine(xo, 0, xo, h);
            painter.fillRect(QRect(xo - 18, 0, 18, 16), colors.accent);
            painter.setPen(Qt::white);
            m_texts.draw(painter, QRect(xo - 18, 0, 18, 16), Qt::AlignCenter, vvs::tr("終"));
        }
        painter.setPen(linePen(colors.accent, 2));
        painter.drawLine(xi, 0, xi, h);
        painter.fillRect(QRect(xi, 0, 18, 16), colors.accent);
        painter.setPen(Qt::white);
        m_texts.draw(painter, QRect(xi, 0, 18, 16), Qt::AlignCenter, vvs::tr("始"));
    }

    const int xp = timeToX(m_playhead);
    painter.setPen(linePen(colors.playheadLine, 2));
    painter.drawLine(xp, 0, xp, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.playheadLine);
    filledTriangle(painter, QPointF(xp - 5, 0), QPointF(xp + 5, 0), QPointF(xp, m_rulerHeight / 2));
}

} // namespace vvs
