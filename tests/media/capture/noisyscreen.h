#pragma once

// A patch of the test display full of noise, so that a screen recording's
// pictures are large: its first one then does not fit in a few free
// kilobytes, as a real desktop's does not.

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QTest>

namespace vvs::testing {

class NoisyScreen : public QRasterWindow
{
public:
    explicit NoisyScreen(const QRect &area) : m_noise(area.size(), QImage::Format_RGB32)
    {
        QRandomGenerator random(7);
        for (int y = 0; y < m_noise.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(m_noise.scanLine(y));
            for (int x = 0; x < m_noise.width(); ++x)
                line[x] = random.generate() | 0xff000000u;
        }
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(area);
        show();
    }

    bool isShown() { return QTest::qWaitForWindowExposed(this); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_noise); }

private:
    QImage m_noise;
};

} // namespace vvs::testing
