/*
 * Keeps a reduced copy of the latest video frame and paints one of four scope drawings of it over
 * a grid. setFrame stores the copy and schedules a repaint, and paintEvent reads it together with
 * the selector's index. A change of mode therefore redraws the kept frame without waiting for a
 * new one.
 */
#include "views/preview/videoscopewidget.h"

#include "app/text/translation.h"
#include "app/theme.h"
#include "views/preview/scopeviews.h"

#include <QComboBox>
#include <QPainter>
#include <QVBoxLayout>
#include <QVideoFrame>

namespace vvs {

VideoScopeWidget::VideoScopeWidget(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(280, 220);
    m_modeCombo = new QComboBox(this);
    // Item order is the link to VideoScopeMode: paintEvent casts the current index to the enum, so
    // an item moved here must be moved there too.
    m_modeCombo->addItem(vvs::tr("RGBヒストグラム"));
    m_modeCombo->addItem(vvs::tr("RGBパレード"));
    m_modeCombo->addItem(vvs::tr("輝度波形"));
    m_modeCombo->addItem(vvs::tr("ベクトルスコープ"));
    connect(m_modeCombo, &QComboBox::currentIndexChanged, this, [this] { update(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_modeCombo);
    layout->addStretch(1);
}

void VideoScopeWidget::setFrame(const QVideoFrame &frame)
{
    if (!isVisible() || !frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    // The frame is fitted inside the box, so 1440 x 1080 becomes 360 x 270.
    m_frame = image.scaled(480, 270, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);
    update();
}

QRect VideoScopeWidget::plotRect(const QRect &widgetRect)
{
    // A 280 x 220 widget leaves a plot of 264 x 170.
    return widgetRect.adjusted(8, 42, -8, -8);
}

void VideoScopeWidget::paintEvent(QPaintEvent *)
{
    const ThemeTokens &tokens = Theme::instance().tokens();
    const QRect plot = plotRect(rect());
    QPainter painter(this);
    painter.fillRect(plot, tokens.previewWell);

    painter.setPen(QPen(tokens.divider, 1));
    for (int i = 0; i <= 4; ++i) {
        // Multiplying before dividing keeps rounding from adding up: a width of 263 gives offsets
        // 0, 65, 131, 197 and 263.
        const int x = plot.left() + i * plot.width() / 4;
        const int y = plot.top() + i * plot.height() / 4;
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.drawLine(plot.left(), y, plot.right(), y);
    }

    if (m_frame.isNull()) {
        painter.setPen(tokens.border);
        painter.drawText(plot, Qt::AlignCenter, vvs::tr("動画をプレビューすると\nスコープを表示します"));
        return;
    }

    switch (VideoScopeMode(m_modeCombo->currentIndex())) {
    case VideoScopeMode::RgbParade:
        drawRgbParade(painter, plot, m_frame);
        break;
    case VideoScopeMode::Waveform:
        drawWaveform(painter, plot, m_frame);
        break;
    case VideoScopeMode::Vectorscope:
        drawVectorscope(painter, plot, m_frame);
        break;
    // Also catches index -1, which a combo box reports when nothing is selected.
    default:
        drawRgbHistogram(painter, plot, m_frame);
        break;
    }
}

} // namespace vvs
