#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>

#include <array>

class QImage;
class QPainter;

namespace vvs {

// Counts of the red, green and blue values 0..255.
using ChannelCounts = std::array<std::array<int, 256>, 3>;

// The scope views read every second column of every second row of a 32-bit
// RGB frame, which bounds their work on the GUI thread.
ChannelCounts sampleChannelCounts(const QImage &frame);

// Where each sample's luma lands in the waveform plot.
QList<QPoint> waveformPoints(const QImage &frame, const QRect &plot);

// The vectorscope's centre and radius in a plot, and where each sample's
// colour difference (BT.601) lands: neutral at the centre, blue to the
// right, red upwards.
QPoint vectorscopeCentre(const QRect &plot);
int vectorscopeRadius(const QRect &plot);
QList<QPoint> vectorscopePoints(const QImage &frame, const QPoint &centre, int radius);

// Draws a point for each entry as drawPoints with a one-pixel pen of the
// colour would, but in one pass, so tens of thousands of translucent points
// a frame stay cheap.
void drawDotCloud(QPainter &painter, const QList<QPoint> &points, const QColor &colour);

// One histogram curve through the 256 counts, scaled to the largest.
void drawHistogramCurve(QPainter &painter, const QRect &area, const std::array<int, 256> &counts,
                        const QColor &colour);

// The four views, drawn into the plot rectangle.
void drawRgbHistogram(QPainter &painter, const QRect &plot, const QImage &frame);
void drawRgbParade(QPainter &painter, const QRect &plot, const QImage &frame);
void drawWaveform(QPainter &painter, const QRect &plot, const QImage &frame);
void drawVectorscope(QPainter &painter, const QRect &plot, const QImage &frame);

} // namespace vvs
