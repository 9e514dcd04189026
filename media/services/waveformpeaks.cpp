/*
 * Reduces a 16-bit PCM WAV stream, arriving in pieces of any size, to one peak per 5 ms window.
 * feed() gathers bytes in m_header until readHeader() finds the "data" chunk, then passes later
 * pieces straight to addSamples(). Frames split between pieces wait in m_carry, and closeWindow()
 * appends each completed peak. finish() comes last and adds the window still open.
 * collectWaveformPeaks() connects this to a process's output and drops the values if the run
 * fails.
 */
#include "media/services/waveformpeaks.h"

#include "media/services/processrunner.h"

#include <QProcess>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace vvs {
namespace {

// Limit on the bytes gathered while no "data" chunk has turned up, so a stream without one cannot
// grow the buffer endlessly.
constexpr qsizetype MaxHeaderBytes = 1 << 20;

quint32 littleEndian32(const char *data)
{
    // Read as unsigned, since a signed char of 0x80 or more would spread its sign over the higher
    // bytes. 44 AC 00 00 gives 44100.
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

quint16 littleEndian16(const char *data)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    return quint16(bytes[0] | bytes[1] << 8);
}

} // namespace

void WaveformPeakReducer::feed(const char *data, qsizetype size)
{
    if (m_failed || size <= 0)
        return;
    if (m_inSamples) {
        addSamples(data, size);
        return;
    }
    m_header.append(data, size);
    readHeader();
}

// RIFF, its size, WAVE, then chunks of a four-letter name, a size and the
// content (padded to an even length). A pipe's "data" chunk has no usable
// size: the samples run to the end of the stream.
void WaveformPeakReducer::readHeader()
{
    if (m_header.size() < 12)
        return;
    if (!m_header.startsWith("RIFF") || m_header.mid(8, 4) != "WAVE") {
        m_failed = true;
        return;
    }
    qsizetype at = 12;
    // Parsing restarts at the first chunk with each new piece, so an incomplete chunk needs no
    // saved position.
    while (at + 8 <= m_header.size()) {
        const QByteArray name = m_header.mid(at, 4);
        const qint64 size = littleEndian32(m_header.constData() + at + 4);
        if (name == "data") {
            // "fmt " must come before "data": without its channel count and rate the samples
            // cannot be divided into frames.
            if (m_channels <= 0 || m_rate <= 0) {
                m_failed = true;
                return;
            }
            m_inSamples = true;
            // Copied out before m_header is released, because the piece that completes the header
            // may already carry samples.
            const QByteArray samples = m_header.mid(at + 8);
            m_header = QByteArray();
            addSamples(samples.constData(), samples.size());
            return;
        }
        // An odd size has one padding byte: a chunk at 12 with size 5 ends at 26. The chunk is
        // handled once it has arrived whole.
        const qint64 next = at + 8 + size + (size & 1);
        if (next > m_header.size())
            break;
        if (name == "fmt " && size >= 16) {
            // Within the content, the format tag is at byte 0, channels at 2, rate at 4 and bits
            // per sample at 14, which is why at least 16 bytes are required.
            const char *format = m_header.constData() + at + 8;
            const quint16 tag = littleEndian16(format);
            const bool pcm = tag == 1 || tag == 0xFFFE; // plain or extensible
            m_channels = littleEndian16(format + 2);
            m_rate = littleEndian32(format + 4);
            if (!pcm || littleEndian16(format + 14) != 16 || m_channels <= 0 || m_rate <= 0) {
                m_failed = true;
                return;
            }
        }
        at = qsizetype(next);
    }
    if (m_header.size() > MaxHeaderBytes)
        m_failed = true;
}

void WaveformPeakReducer::addSamples(const char *data, qsizetype size)
{
    const qsizetype frameBytes = 2 * qsizetype(m_channels);
    if (!m_carry.isEmpty()) {
        // A stereo frame has 4 bytes: with 3 carried over, one is taken from this piece. If the
        // frame is still short, it waits for the next piece.
        const qsizetype missing = std::min(frameBytes - m_carry.size(), size);
        m_carry.append(data, missing);
        data += missing;
        size -= missing;
        if (m_carry.size() < frameBytes)
            return;
        // The carry must be empty before the call below, or that call would try to complete the
        // same frame again.
        const QByteArray frame = m_carry;
        m_carry.clear();
        addSamples(frame.constData(), frame.size());
    }
    const qsizetype frames = size / frameBytes;
    const auto *samples = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype f = 0; f < frames; ++f) {
        if (m_frame >= m_windowEnd) {
            if (m_frame > 0)
                closeWindow();
            // Frame n belongs to window n * 200 / rate.
            m_window = m_frame * ValuesPerSecond / m_rate;
            // Rounded up to the first frame of the next window. At 44100 Hz, window 0 ends at
            // frame 221 and window 1 at 441, so uneven window lengths do not drift.
            m_windowEnd = ((m_window + 1) * m_rate + ValuesPerSecond - 1) / ValuesPerSecond;
        }
        const unsigned char *frame = samples + f * frameBytes;
        for (int c = 0; c < m_channels; ++c) {
            const int value = std::int16_t(std::uint16_t(frame[2 * c] | frame[2 * c + 1] << 8));
            m_peak = std::max(m_peak, std::abs(value));
        }
        ++m_frame;
    }
    m_carry.append(data + frames * frameBytes, size - frames * frameBytes);
}

void WaveformPeakReducer::closeWindow()
{
    // The magnitude of -32768 is 32768, one too many for a signed 16-bit value, so it is stored as
    // 32767.
    const int value = std::min(m_peak, 32767);
    m_values.append(char(value & 0xff));
    m_values.append(char(value >> 8));
    m_peak = 0;
}

QByteArray WaveformPeakReducer::finish()
{
    if (m_failed || m_frame == 0)
        return {};
    // Appends the open window unless it is already stored, so a second call does not add it twice.
    // An incomplete frame in m_carry is left out.
    if (m_values.size() / 2 <= m_window)
        closeWindow();
    return m_values;
}

QStringList waveformOutputArguments()
{
    return {QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-f"),
            QStringLiteral("wav"), QStringLiteral("pipe:1")};
}

QByteArray collectWaveformPeaks(ProcessRunner &runner, const QString &program, const QStringList &arguments,
                                int timeoutMs)
{
    WaveformPeakReducer reducer;
    runner.setOutputMode(ProcessRunner::OutputMode::Raw);
    // Connected before the run, since the data arrives during it, and disconnected after, since
    // the caller's runner may outlive the local reducer.
    const QMetaObject::Connection feed = QObject::connect(&runner, &ProcessRunner::outputData, &runner,
                                                          [&reducer](const QByteArray &bytes) { reducer.feed(bytes); });
    const bool ended = runToEnd(runner, program, arguments, timeoutMs);
    QObject::disconnect(feed);
    if (!ended || runner.failure() != ProcessRunner::Failure::None)
        return {};
    return reducer.finish();
}

} // namespace vvs
