#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QAudioSource;

namespace vvs {

// Records the default microphone into a WAV file through Qt Multimedia's
// audio input (PulseAudio here). With no sound server there is no default
// input, which is the "no microphone" case.
class NarrationRecorder : public QObject
{
    Q_OBJECT

public:
    explicit NarrationRecorder(QObject *parent = nullptr);
    ~NarrationRecorder() override;

    bool start(const QString &wavPath, QString *error = nullptr);
    void stop();
    bool isRecording() const { return source != nullptr; }

    // Writes the 44-byte header at the start of the open file; false when
    // it could not be written (the file's errorString says why).
    bool writeWavHeader(std::uint32_t dataSize);

signals:
    void finished(const QString &path, double durationSeconds);
    void failed(const QString &message);

private:
    void onSourceStateChanged(QAudio::State state);
    // Writes what the input holds to the file. A write the disk refuses
    // stops the input, completes the file and tells why.
    void writeCaptured();
    // Makes the file on disk whole as it stands: the header counts every
    // whole sample frame written. Returns the size of the samples, or -1
    // when the header could not be written.
    qint64 completeFile();
    // Stops the input and lets it go: the recorder is idle after.
    void releaseSource();
    // Stops the input and completes the file (what the input still holds
    // is written first by the caller); the recorded seconds. The
    // reason goes to `error` when the file could not be completed.
    double finishFile(QString *error = nullptr);
    // A take that failed: completes what reached the disk and tells why.
    // When not one whole sample did, the file is removed and the take
    // ends here, for there is nothing to hand over.
    void failTake(const QString &reason);

    QAudioSource *source = nullptr;
    // The source's samples, pulled as they come. Qt 6.4's PulseAudio input
    // deletes this device when its stream fails, before it tells of the
    // failure: hence the guard.
    QPointer<QIODevice> input;
    QFile file;
    QAudioFormat format;
    QString path;
    bool writeFailed = false; // the disk refused a write: nothing more is written
};

// The 44-byte header of a PCM (or 32-bit float) WAV file with `dataSize`
// bytes of samples in `format`.
QByteArray wavHeader(const QAudioFormat &format, std::uint32_t dataSize);

} // namespace vvs
