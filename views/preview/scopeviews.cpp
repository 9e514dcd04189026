/*
 * Draws the histogram, parade, waveform and vectorscope of a frame. Each drawing function first
 * reduces the frame to channel counts or plot points, using forEachSample(), and then passes these
 * to drawHistogramCurve() or drawDotCloud(). Every second pixel of every second row is read, about
 * a quarter of the frame. Nothing is kept between calls, so each draw samples the frame again. The
 * pixels are read as QRgb without conversion, so the frame must come in a 32-bit format with that
 * layout.
 */
#include "views/preview/scopeviews.h"

#include "app/theme.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vvs {

namespace {

// Calls visit(x, rgb) for every sample of the frame, row by row.
template<typename Visit>
void forEachSample(const QImage &frame, Visit visit)
{
    // A width of 5 gives x = 0, 2, 4, that is (5 + 1) / 2 samples; the reserve() calls below count
    // the same way.
    for (int y = 0; y < frame.height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); x += 2)
            visit(x, line[x]);
    }
}

const QColor &labelColour()
{
    return Theme::instance().tokens().border;
}

} // namespace

// A pixel hit n times gets the colour once, at the alpha that n blends of it
// add up to: 1 - (1 - alpha)^n.
void drawDotCloud(QPainter &painter, const QList<QPoint> &points, const QColor &colour)
{
    if (points.isEmpty())
        return;
    // The bounds of the points limit the hit table and the overlay to the area in use. They are
    // inclusive, hence the + 1 below: x from 10 to 12 is 3 pixels wide.
    int left = points.first().x(), right = left, top = points.first().y(), bottom = top;
    for (const QPoint &p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    std::vector<quint32> hits(size_t(width) * size_t(height), 0);
    for (const QPoint &p : points)
        ++hits[size_t(p.y() - top) * size_t(width) + size_t(p.x() - left)];

    // Premultiplied pixels by hit count; past the table the colour is opaque
    // to within rounding.
    constexpr int kSteps = 256;
    // Entry 0 stays fully transparent, so pixels without a hit leave the background as it is.
    std::array<QRgb, kSteps + 1> shades{};
    const double clear = 1.0 - colour.alphaF();
    for (int n = 1; n <= kSteps; ++n) {
        // For a colour of alpha 28, one hit gives 28 and two give 255 * (1 - (227/255)^2), rounded
        // to 53. The last entry is set to 255 outright, as it stands for all higher counts too.
        const int alpha = n == kSteps ? 255 : qRound(255.0 * (1.0 - std::pow(clear, n)));
        shades[n] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
    }
    // The image starts uninitialised; the loops below write every pixel of it.
    QImage overlay(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(overlay.scanLine(y));
        const quint32 *row = hits.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            line[x] = shades[std::min<quint32>(row[x], kSteps)];
    }
    painter.drawImage(QPoint(left, top), overlay);
}

ChannelCounts sampleChannelCounts(const QImage &frame)
{
    // The counts must start at zero. Index 0 is red, 1 green and 2 blue, the order the drawing
    // functions rely on.
    ChannelCounts counts{};
    forEachSample(frame, [&counts](int, QRgb rgb) {
        ++counts[0][qRed(rgb)];
        ++counts[1][qGreen(rgb)];
        ++counts[2][qBlue(rgb)];
    });
    return counts;
}

QList<QPoint> waveformPoints(const QImage &frame, const QRect &plot)
{
    QList<QPoint> points;
    // The width is a divisor below. A frame without rows needs no check, since it yields no
    // samples.
    if (frame.width() <= 0)
        return points;
    points.reserve(((frame.width() + 1) / 2) * ((frame.height() + 1) / 2));
    forEachSample(frame, [&](int x, QRgb rgb) {
        // The weights add up to 256, so the shift by 8 brings white back to exactly 255 and the
        // result stays within 0..255.
        const int luma = (54 * qRed(rgb) + 183 * qGreen(rgb) + 19 * qBlue(rgb)) >> 8;
        // Multiplying before dividing keeps the precision: in a plot 480 wide, x = 960 of 1920
        // lands 240 from the left. Luma 0 lies on the bottom line; with a height of 100, luma 51
        // lies 20 pixels above it.
        points.append(QPoint(plot.left() + x * plot.width() / frame.width(),
                             plot.bottom() - plot.height() * luma / 255));
    });
    return points;
}

QPoint vectorscopeCentre(const QRect &plot)
{
    return plot.center();
}

int vectorscopeRadius(const QRect &plot)
{
    // Leaves a margin of 8 pixels: a 200x150 plot gives 75 - 8 = 67. In very small plots the
    // result would be zero or negative, so 1 is the least.
    return std::max(1, std::min(plot.width(), plot.height()) / 2 - 8);
}

QList<QPoint> vectorscopePoints(const QImage &frame, const QPoint &centre, int radius)
{
    QList<QPoint> points;
    points.reserve(((frame.width() + 1) / 2) * ((frame.height() + 1) / 2));
    // The colour differences reach about 128 either way, which this scales to the radius.
    const double scale = radius / 128.0;
    forEachSample(frame, [&](int, QRgb rgb) {
        const double r = qRed(rgb);
        const double g = qGreen(rgb);
        const double b = qBlue(rgb);
        // Each row of factors sums to zero, so greys of any brightness fall on the centre. Pure
        // blue at radius 64 gives cb = 63.75 and cr = -10.37, a point 64 to the right and 10
        // below.
        const double cb = (-0.168736 * r - 0.331264 * g + 0.5 * b) * scale;
        const double cr = (0.5 * r - 0.418688 * g - 0.081312 * b) * scale;
        // Screen y grows downwards, so cr is subtracted to make positive values point up.
        points.append(QPoint(centre.x() + int(std::lround(cb)), centre.y() - int(std::lround(cr))));
    });
    return points;
}

void drawHistogramCurve(QPainter &painter, const QRect &area, const std::array<int, 256> &counts,
                        const QColor &colour)
{
    // Each curve is scaled to its own highest count, so heights cannot be compared between
    // channels. The minimum of 1 avoids a division by zero when nothing was sampled.
    const qint64 peak = std::max(1, *std::max_element(counts.begin(), counts.end()));
    QPainterPath path;
    for (int i = 0; i < 256; ++i) {
        // The product needs 64 bits: 2073600 samples in one bin times a height of 1100 already
        // exceeds the int range. The division by 255.0 puts the last bin at the area's full width.
        const QPointF point(area.left() + i * area.width() / 255.0,
                            area.bottom() - qint64(counts[i]) * area.height() / peak);
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void drawRgbHistogram(QPainter &painter, const QRect &plot, const QImage &frame)
{
    const ChannelCounts counts = sampleChannelCounts(frame);
    // Additive, so that where the curves overlap they brighten.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    drawHistogramCurve(painter, plot, counts[0], QColor(255, 72, 72, 190));
    drawHistogramCurve(painter, plot, counts[1], QColor(65, 235, 118, 190));
    drawHistogramCurve(painter, plot, counts[2], QColor(74, 143, 255, 190));
    // The painter is left in SourceOver whatever mode it came with; without this, later drawing
    // would be added to the background as well.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void drawRgbParade(QPainter &painter, const QRect &plot, const QImage &frame)
{
    const ChannelCounts counts = sampleChannelCounts(frame);
    const ThemeTokens &tokens = Theme::instance().tokens();
    const QColor colours[] = {tokens.scopeRed, tokens.scopeGreen, tokens.scopeBlue};
    const QString letters[] = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};
    for (int i = 0; i < 3; ++i) {
        // Each channel gets a third of the plot, inset by 4 on both sides: with a width of 300 the
        // second column starts 104 from the left and is 92 wide.
        const QRect column = QRect(plot.left() + i * plot.width() / 3, plot.top(), plot.width() / 3,
                                   plot.height())
                                 .adjusted(4, 0, -4, 0);
        drawHistogramCurve(painter, column, counts[i], colours[i]);
        painter.setPen(colours[i]);
        painter.drawText(column.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, letters[i]);
    }
}

void drawWaveform(QPainter &painter, const QRect &plot, const QImage &frame)
{
    const QList<QPoint> points = waveformPoints(frame, plot);
    // The low alpha keeps single hits faint, so that brightness shows how many samples share a
    // spot.
    drawDotCloud(painter, points, QColor(104, 235, 174, 28));

    painter.setPen(labelColour());
    painter.drawText(plot.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("100 IRE"));
    painter.drawText(plot.adjusted(4, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("0 IRE"));
}

void drawVectorscope(QPainter &painter, const QRect &plot, const QImage &frame)
{
    // The circle, the axes and the points all use this centre and radius, so the graticule fits
    // the plotted colours.
    const QPoint c = vectorscopeCentre(plot);
    const int radius = vectorscopeRadius(plot);

    painter.setPen(QPen(QColor(120, 118, 116), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, radius, radius);
    painter.drawLine(c.x() - radius, c.y(), c.x() + radius, c.y());
    painter.drawLine(c.x(), c.y() - radius, c.x(), c.y() + radius);

    // Drawn after the graticule, so the cloud lies over its lines, and before the letters, which
    // stay readable on top.
    const QList<QPoint> points = vectorscopePoints(frame, c, radius);
    drawDotCloud(painter, points, QColor(91, 220, 180, 32));

    painter.setPen(labelColour());
    // B marks the side where cb is positive, and R below marks the top, where cr is.
    painter.drawText(QPoint(c.x() + radius - 14, c.y() - 4), QStringLiteral("B"));
    painter.drawText(QPoint(c.x() - radius + 4, c.y() - 4), QStringLiteral("Y"));
    painter.drawText(QPoint(c.x() + 4, c.y() - radius + 14), QStringLiteral("R"));
    painter.drawText(QPoint(c.x() + 4, c.y() + radius - 4), QStringLiteral("C"));
}

} // namespace vvs
