#pragma once

#include "media/capture/screenrecorder.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace vvs {

// The options of a screen recording: rate, mouse pointer, the whole screen
// or a rectangle of it, and the sound source.
class ScreenRecordingDialog : public QDialog
{
    Q_OBJECT

public:
    // audioDevices: the capture sources to offer, in order.
    ScreenRecordingDialog(const QStringList &audioDevices, QWidget *parent);

    // The options the controls hold, writing into outputPath.
    ScreenRecordingOptions options(const QString &outputPath) const;

private:
    void updateRegionControls();

    QSpinBox *frameRate = nullptr;
    QCheckBox *drawMouse = nullptr;
    QCheckBox *wholeScreen = nullptr;
    QSpinBox *regionX = nullptr;
    QSpinBox *regionY = nullptr;
    QSpinBox *regionWidth = nullptr;
    QSpinBox *regionHeight = nullptr;
    QComboBox *audio = nullptr;
};

} // namespace vvs
