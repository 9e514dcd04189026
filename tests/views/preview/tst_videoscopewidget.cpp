/*
 * Tests a video scope that keeps a scaled copy of the latest frame and plots it as waveform,
 * histogram or vectorscope. Frames are built in memory, handed to setFrame and read back through
 * frame(), scaled to fit 480 x 270 pixels. The plotting helpers are also called directly with an
 * image and a plot rectangle, so bins and dot positions can be compared exactly. Painting is
 * checked by grabbing the scope and probing pixels in each mode. A scope has to be visible to
 * accept frames, so tests call show() before feeding it, except where they check that very rule.
 */
#include "app/theme.h"
#include "views/preview/scopeviews.h"
#include "views/preview/videoscopewidget.h"

#include <QComboBox>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

using Painter = std::function<QRgb(int x, int y)>;

// A 32-bit frame as a video sink would hand it over, painted pixel by pixel.
QVideoFrame rgbFrame(QSize size, const Painter &colour)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    // Pixel memory is accessible only while the frame is mapped; if mapping fails, the caller gets
    // an invalid frame.
    if (!frame.map(QVideoFrame::WriteOnly))
        return QVideoFrame();
    for (int y = 0; y < size.height(); ++y) {
        // Rows are bytesPerLine apart, which may exceed 4 * width because of padding.
        uchar *line = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            const QRgb rgb = colour(x, y);
            // This format stores blue first in memory whatever the machine's byte order, so the
            // channels are written one by one and not as a whole QRgb.
            line[4 * x + 0] = uchar(qBlue(rgb));
            line[4 * x + 1] = uchar(qGreen(rgb));
            line[4 * x + 2] = uchar(qRed(rgb));
            line[4 * x + 3] = 255;
        }
    }
    frame.unmap();
    return frame;
}

// A planar YUV 4:2:0 frame of one colour, as GStreamer often delivers.
QVideoFrame yuvFrame(QSize size, uchar y, uchar u, uchar v)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_YUV420P));
    if (!frame.map(QVideoFrame::WriteOnly))
        return QVideoFrame();
    const uchar values[] = {y, u, v};
    for (int plane = 0; plane < 3; ++plane) {
        // The chroma planes have half the rows, rounded up so that an odd height keeps its last
        // row: 5 luma rows need 3.
        const int rows = plane == 0 ? size.height() : (size.height() + 1) / 2;
        // Filling the full stride, padding included, avoids working out each plane's width.
        memset(frame.bits(plane), values[plane], size_t(frame.bytesPerLine(plane)) * rows);
    }
    frame.unmap();
    return frame;
}

QVideoFrame solidFrame(QSize size, QRgb colour)
{
    return rgbFrame(size, [colour](int, int) { return colour; });
}

} // namespace

class VideoScopeWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsAFrameWithinTheBound_data()
    {
        QTest::addColumn<QSize>("input");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("full HD is reduced") << QSize(1920, 1080) << QSize(480, 270);
        // 480 / 320 is 1.5 and 270 / 240 is 1.125; the smaller factor decides, giving 360 x 270.
        QTest::newRow("small 4:3 is enlarged") << QSize(320, 240) << QSize(360, 270);
        // 270 * 1080 / 1920 is 151.875, which is cut to 151 and not rounded.
        QTest::newRow("portrait") << QSize(1080, 1920) << QSize(151, 270);
    }

    void keepsAFrameWithinTheBound()
    {
        QFETCH(QSize, input);
        QFETCH(QSize, kept);
        vvs::VideoScopeWidget scope;
        scope.show();
        scope.setFrame(solidFrame(input, qRgb(10, 20, 30)));
        QCOMPARE(scope.frame().size(), kept);
        QCOMPARE(scope.frame().format(), QImage::Format_RGB32);
        // A solid colour has no edges for scaling to blend, so the centre can be compared exactly.
        QCOMPARE(scope.frame().pixel(kept.width() / 2, kept.height() / 2), qRgb(10, 20, 30));
    }

    void hiddenScopeAndBadFramesChangeNothing()
    {
        vvs::VideoScopeWidget scope;
        scope.setFrame(solidFrame(QSize(64, 36), qRgb(255, 0, 0))); // never shown
        QVERIFY(scope.frame().isNull());

        scope.show();
        scope.setFrame(solidFrame(QSize(64, 36), qRgb(255, 0, 0)));
        // An own QImage value keeps the contents of this moment, so both later comparisons would
        // notice a replaced frame.
        const QImage kept = scope.frame();
        QVERIFY(!kept.isNull());
        scope.setFrame(QVideoFrame());
        QCOMPARE(scope.frame(), kept);

        // Frames while another tab is in front are dropped; the last one stays.
        scope.hide();
        scope.setFrame(solidFrame(QSize(64, 36), qRgb(0, 0, 255)));
        QCOMPARE(scope.frame(), kept);
    }

    void framesFromABackendThreadArriveOnTheGuiThread()
    {
        vvs::VideoScopeWidget scope;
        scope.show();
        QVideoSink sink;
        // As the main window wires it: the scope is the receiver, so a frame
        // reported from the backend's thread is delivered queued.
        connect(&sink, &QVideoSink::videoFrameChanged, &scope, &vvs::VideoScopeWidget::setFrame);
        const QVideoFrame frame = solidFrame(QSize(320, 180), qRgb(0, 0, 255));
        // The signal is emitted on this thread while the scope lives on the GUI thread, so Qt
        // queues the call. After the join the emission has happened, but nothing is delivered
        // until the GUI thread runs its event loop.
        std::thread backend([&sink, frame] { sink.setVideoFrame(frame); });
        backend.join();
        QVERIFY(scope.frame().isNull()); // not converted on the backend's thread
        // QTRY_COMPARE runs the event loop, which delivers the queued frame, and retries until the
        // pixel is blue or time runs out.
        QTRY_COMPARE(scope.frame().pixel(10, 10), qRgb(0, 0, 255));
    }

    void yuvFramesAreConverted()
    {
        vvs::VideoScopeWidget scope;
        scope.show();
        // Luma 126 in the 16 to 235 video range is (126 - 16) * 255 / 219, about 128, and chroma
        // 128 is neutral. The tolerances below leave room for rounding in the conversion.
        scope.setFrame(yuvFrame(QSize(640, 360), 126, 128, 128));
        QCOMPARE(scope.frame().size(), QSize(480, 270));
        const QRgb grey = scope.frame().pixel(100, 100);
        QVERIFY(qAbs(qRed(grey) - qGreen(grey)) <= 2 && qAbs(qBlue(grey) - qGreen(grey)) <= 2);
        QVERIFY(qAbs(qGreen(grey) - 128) <= 4);
    }

    void redFrameFillsOneBinPerChannel()
    {
        vvs::VideoScopeWidget scope;
        scope.show();
        scope.setFrame(solidFrame(QSize(1920, 1080), qRgb(255, 0, 0)));
        const vvs::ChannelCounts counts = vvs::sampleChannelCounts(scope.frame());
        const int samples = 240 * 135; // every second column of every second row
        // Red 255 falls in the last bin of channel 0; green and blue are 0 and fall in the first
        // bin of channels 1 and 2.
        QCOMPARE(counts[0][255], samples);
        QCOMPARE(counts[1][0], samples);
        QCOMPARE(counts[2][0], samples);
        // The total shows that each sample was counted once and no other red bin got a share.
        QCOMPARE(std::accumulate(counts[0].begin(), counts[0].end(), 0), samples);
    }

    void greyRampLandsOnItsLumaRows()
    {
        // Four grey stripes across a frame that needs no scaling.
        const int greys[] = {0, 85, 170, 255};
        vvs::VideoScopeWidget scope;
        scope.show();
        scope.setFrame(rgbFrame(QSize(480, 270), [&greys](int x, int) {
            const int g = greys[x / 120];
            return qRgb(g, g, g);
        }));
        // With 255 rows, one luma step is one row: grey 0 lies on the bottom row, y 296, and grey
        // 255 on y 41, one row above the plot's top.
        const QRect plot(8, 42, 480, 255);
        const QList<QPoint> points = vvs::waveformPoints(scope.frame(), plot);
        QCOMPARE(points.size(), 240 * 135);
        for (const QPoint &p : points) {
            // Plot and frame are both 480 wide, so the offset from the left is the frame column.
            const int stripe = (p.x() - plot.left()) / 120;
            QCOMPARE(p.y(), plot.bottom() - greys[stripe]);
        }
        QCOMPARE(points.first(), QPoint(8, plot.bottom()));
        QCOMPARE(points.at(1), QPoint(10, plot.bottom())); // column 2 of 480 over 480 pixels
    }

    void colourBarsLandOnTheirVectorscopePoints()
    {
        const QRgb bars[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(128, 128, 128),
                             qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};
        // Goes to the helper directly, so no scaling blends neighbouring bars.
        QImage frame(70, 10, QImage::Format_RGB32);
        for (int x = 0; x < 70; ++x)
            for (int y = 0; y < 10; ++y)
                frame.setPixel(x, y, bars[x / 10]);

        // The plot of the scope at its minimum size, 280 by 220.
        const QRect plot = vvs::VideoScopeWidget::plotRect(QRect(0, 0, 280, 220));
        // 8 pixels stay free at left, right and bottom and 42 at the top: 280 - 16 is 264 and 220
        // - 50 is 170.
        QCOMPARE(plot, QRect(8, 42, 264, 170));
        const QPoint centre = vvs::vectorscopeCentre(plot);
        const int radius = vvs::vectorscopeRadius(plot);
        // QRect's integer centre: (8 + 271) / 2 and (42 + 211) / 2 both drop their half.
        QCOMPARE(centre, QPoint(139, 126));
        QCOMPARE(radius, 77);

        const QList<QPoint> points = vvs::vectorscopePoints(frame, centre, radius);
        // Red has a blue difference of about -0.169 and a red difference of 0.5. At 2 * 77 pixels
        // per unit that is 26 left and 77 up from the centre (139, 126), so (113, 49). Its
        // complement cyan mirrors it at (165, 203), and grey stays on the centre.
        const QList<QPoint> expected = {QPoint(113, 49),  QPoint(88, 190),  QPoint(216, 138),
                                        QPoint(139, 126), QPoint(62, 114),  QPoint(165, 203),
                                        QPoint(190, 62)};
        for (int bar = 0; bar < 7; ++bar)
            QCOMPARE(points.at(bar * 5), expected.at(bar)); // 5 samples per 10-pixel bar
        // Samples of the same bar must coincide, leaving one distinct point per bar.
        QCOMPARE(QSet<QPoint>(points.begin(), points.end()).size(), 7);
        // A tiny plot still gets a radius of 1, not zero or a negative one.
        QCOMPARE(vvs::vectorscopeRadius(QRect(0, 0, 10, 10)), 1);
    }

    void dotCloudMatchesPointByPointDrawing()
    {
        // Pixels hit once, a few times and many times, some off the image.
        QList<QPoint> points;
        // (5, 5) is hit 41 times, 40 times directly and once by the diagonal at i = 5. The three
        // pixels in row 20 get 13 or 14 hits each.
        for (int i = 0; i < 40; ++i)
            points << QPoint(i, i % 7) << QPoint(5, 5) << QPoint(i % 3, 20);
        // (63, 31) is the last pixel inside the 64 x 32 image; its two companions lie outside and
        // must leave no trace.
        points << QPoint(-3, 2) << QPoint(63, 31) << QPoint(70, 40);
        const QColor colour(104, 235, 174, 28);

        QImage byPoints(64, 32, QImage::Format_ARGB32_Premultiplied);
        byPoints.fill(QColor(30, 32, 36));
        QImage byCloud = byPoints;
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&byPoints);
            painter.setPen(QPen(colour, 1));
            painter.drawPoints(points.constData(), int(points.size()));
        }
        {
            QPainter painter(&byCloud);
            vvs::drawDotCloud(painter, points, colour);
        }
        // Blending one point at a time rounds at every step, so pixels hit
        // many times drift a little from the exact sum.
        QHash<QPoint, int> hits;
        for (const QPoint &p : points)
            ++hits[p];
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x) {
                const QRgb a = byPoints.pixel(x, y);
                const QRgb b = byCloud.pixel(x, y);
                const int diff = std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                                           qAbs(qBlue(a) - qBlue(b))});
                // Alpha 28 of 255 covers about 11 percent per dot. Up to three blends may differ
                // by 1 per channel, while dozens of rounded blends get a margin of 8.
                const int allowed = hits.value(QPoint(x, y)) <= 3 ? 1 : 8;
                QVERIFY2(diff <= allowed, qPrintable(u"(%1, %2): %3"_s.arg(x).arg(y).arg(diff)));
            }
        }
        QVERIFY(byCloud.pixel(5, 5) != byCloud.pixel(6, 5)); // many hits differ from one
    }

    void blackFramePaintsWhereExpected()
    {
        vvs::VideoScopeWidget scope;
        scope.resize(280, 220);
        scope.show();
        scope.setFrame(solidFrame(QSize(320, 180), qRgb(0, 0, 0)));
        const QRect plot = vvs::VideoScopeWidget::plotRect(scope.rect());
        const QColor well = vvs::Theme::instance().tokens().previewWell;

        // Waveform: a row of dots along the plot's bottom row, nothing above.
        scope.modeSelector()->setCurrentIndex(int(vvs::VideoScopeMode::Waveform));
        // The 240 sampled columns cannot fill all 264 pixels of the plot, so the row of dots has
        // gaps and the probed x must be a column that receives one.
        QImage image = scope.grab().toImage();
        QVERIFY(QColor(image.pixel(plot.left() + 30, plot.bottom())) != well);
        QCOMPARE(QColor(image.pixel(plot.left() + 30, plot.bottom() - 3)), well);

        // Histogram: the spike at value 0 reaches the row just above the plot.
        scope.modeSelector()->setCurrentIndex(int(vvs::VideoScopeMode::RgbHistogram));
        image = scope.grab().toImage();
        // With all samples in bin 0 the bar has its greatest height. The comparisons with a pixel
        // 100 to the right and one 3 rows higher show that it is narrow and ends here.
        const QRgb above = image.pixel(plot.left(), plot.top() - 1);
        QVERIFY(above != image.pixel(plot.left() + 100, plot.top() - 1));
        QVERIFY(above != image.pixel(plot.left(), plot.top() - 4));

        // Vectorscope: the dot sits on the centre, where the graticule crosses.
        scope.modeSelector()->setCurrentIndex(int(vvs::VideoScopeMode::Vectorscope));
        image = scope.grab().toImage();
        const QPoint c = vvs::vectorscopeCentre(plot);
        // Black has no colour difference, so its samples pile up on the centre and cover the
        // graticule, whose own colour must still show 5 pixels to the right.
        QVERIFY(image.pixel(c) != QColor(120, 118, 116).rgb());
        QCOMPARE(QColor(image.pixel(c.x() + 5, c.y())), QColor(120, 118, 116));
    }

    void withoutAFrameEveryModeShowsTheHint()
    {
        vvs::VideoScopeWidget scope;
        scope.resize(280, 220);
        scope.show();
        // Taken in the mode selected at the start; the loop compares modes 1 to 3 against it.
        const QImage first = scope.grab().toImage();
        for (int mode = 1; mode < 4; ++mode) {
            scope.modeSelector()->setCurrentIndex(mode);
            // Fails if the selector has fewer than four entries, since it would not take the
            // index.
            QCOMPARE(scope.modeSelector()->currentIndex(), mode);
            QImage image = scope.grab().toImage();
            // The selector's text differs; the plot below it does not.
            const QRect plot = vvs::VideoScopeWidget::plotRect(scope.rect());
            QCOMPARE(image.copy(plot), first.copy(plot));
        }
        // Mode 3 is still selected from the loop, and there a usable frame must replace the hint.
        scope.setFrame(solidFrame(QSize(64, 36), qRgb(200, 200, 200)));
        const QRect plot = vvs::VideoScopeWidget::plotRect(scope.rect());
        QVERIFY(scope.grab().toImage().copy(plot) != first.copy(plot));
    }
};

QTEST_MAIN(VideoScopeWidgetTest)
#include "tst_videoscopewidget.moc"
