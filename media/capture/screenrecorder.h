#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace vvs {

class ProcessRunner;

struct ScreenRecordingOptions
{
    int frameRate = 30;   // used clamped to 1..60
    bool drawMouse = true;
    QRect region;         // the whole screen unless valid and wider and taller than 1 pixel
    QString audioDevice;  // PulseAudio source name; empty for no sound
    QString outputPath;   // the MP4 file to write
};

// Records the X display named by DISPLAY (or a rectangle of it), optionally
// with the sound of a PulseAudio source, into an H.264 MP4 through ffmpeg.
// Windows that only a Wayland compositor shows are not on that display and
// cannot be recorded this way.
class ScreenRecorder : public QObject
{
    Q_OBJECT

public:
    explicit ScreenRecorder(QObject *parent = nullptr);
    ~ScreenRecorder() override;

    bool start(const ScreenRecordingOptions &options, QString *error = nullptr);
    // Asks ffmpeg to finish the file; one that has not ended 10 s later is
    // killed. finished() or failed() follows.
    void stop();
    // As the program closes: lets ffmpeg finish the file, waiting up to
    // 10 s for it, with no signal after.
    void stopBeforeExit();
    // From start() until finished() or failed().
    bool isRecording() const { return !outputPath.isEmpty(); }

    // The sound sources for the recording dialog, given to `done` later in
    // `context`'s thread (see listPulseSources).
    static void listAudioDevices(QObject *context, std::function<void(const QStringList &)> done);

signals:
    void started();
    void finished(const QString &path);
    void failed(const QString &message);

private:
    void onRunFinished(bool ok, const QString &reason);
    void onRemainsChecked(bool checked);

    ProcessRunner *runner = nullptr;
    ProcessRunner *remainsCheck = nullptr; // whether a failed recording left a picture
    QString outputPath; // empty while idle
    QString failure;    // why the recording failed, while its remains are looked at
    bool stopRequested = false;
};

// The ffmpeg arguments of a capture of `display` (an X display name).
QStringList screenCaptureArguments(const ScreenRecordingOptions &options, const QString &display);

} // namespace vvs
