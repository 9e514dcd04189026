#pragma once

#include <QByteArray>
#include <QStringList>



namespace vvs {

class ProcessRunner;

// The values of a waveform cache file: for every 5 ms of the sound, the peak
// magnitude of its samples as a signed 16-bit little-endian number. Made
// from the WAV stream an FFmpeg run writes to its standard output, fed in
// pieces as it arrives, so that only the peaks are ever held.
class WaveformPeakReducer
{
public:
    static constexpr int ValuesPerSecond = 200;

    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }

    // The values so far, the last part-filled window included. Empty when
    // the stream was no 16-bit PCM WAV or held no samples.
    QByteArray finish();

private:
    void readHeader();
    void addSamples(const char *data, qsizetype size);
    void closeWindow();

    QByteArray m_header; // the bytes before the samples, while they come
    bool m_inSamples = false;
    bool m_failed = false;
    int m_channels = 0;
    qint64 m_rate = 0;
    QByteArray m_carry;     // the start of a frame cut off at a piece's end
    qint64 m_frame = 0;     // frames so far
    qint64 m_window = 0;    // window of the next frame
    qint64 m_windowEnd = 0; // first frame of the window after it
    int m_peak = 0;
    QByteArray m_values;
};

// The output side of a waveform run: the sound as 16-bit PCM WAV on the
// standard output, every channel kept (the peak takes the loudest).
QStringList waveformOutputArguments();

// Runs a waveform run (on a pool thread; see runToEnd) reading its output
// as it comes until it ends or timeoutMs pass. The values, or empty unless
// the run ended cleanly with sound.
QByteArray collectWaveformPeaks(ProcessRunner &runner, const QString &program, const QStringList &arguments,
                                int timeoutMs);

} // namespace vvs
