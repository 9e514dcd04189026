#pragma once

#include <QImage>
#include <QWidget>

class QComboBox;
class QVideoFrame;

namespace vvs {

enum class VideoScopeMode : int {
    RgbHistogram = 0,
    RgbParade = 1,
    Waveform = 2,
    Vectorscope = 3,
};

// Measurement views of the newest preview frame, chosen with a selector at
// the top. Connect the video sink's videoFrameChanged to setFrame with this
// widget as the receiver, so frames from a backend thread arrive queued on
// the GUI thread.
class VideoScopeWidget : public QWidget
{
public:
    explicit VideoScopeWidget(QWidget *parent = nullptr);

    // Keeps the frame (at most 480 x 270, 32-bit RGB) and repaints. Frames
    // that arrive while the scope is hidden are dropped unconverted.
    void setFrame(const QVideoFrame &frame);

    // The kept frame; null until the first one arrives.
    const QImage &frame() const { return m_frame; }
    QComboBox *modeSelector() const { return m_modeCombo; }

    // The plot rectangle inside a widget rectangle: below the selector.
    static QRect plotRect(const QRect &widgetRect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QComboBox *m_modeCombo = nullptr;
    QImage m_frame;
};

} // namespace vvs
