#include "media/capture/narrationrecorder.h"

#include "app/text/translation.h"
#include "media/services/analysisprocess.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QDataStream>
#include <QMediaDevices>

#include <algorithm>
#include <limits>
#include <utility>

namespace vvs {

namespace {

constexpr qint64 HeaderSize = 44;

} // namespace

QByteArray wavHeader(const QAudioFormat &format, std::uint32_t dataSize)
{
    const quint16 channels = quint16(std::max(0, format.channelCount()));
    const quint16 bitsPerSample = quint16(format.bytesPerSample() * 8);
    const quint16 blockAlign = quint16(channels * format.bytesPerSample());
    const quint16 formatTag = format.sampleFormat() == QAudioFormat::Float ? 3 : 1;
    // Past 4 GiB the size fields cannot hold the truth; both stay at their
    // largest value instead of wrapping around.
    const auto riffSize = quint32(std::min<quint64>(quint64(dataSize) + 36, std::numeric_limits<quint32>::max()));

    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << riffSize;
    out.writeRawData("WAVE", 4);
    out.writeRawData("fmt ", 4);
    out << quint32(16) << formatTag << channels << quint32(format.sampleRate())
        << quint32(quint32(format.sampleRate()) * blockAlign) << blockAlign << bitsPerSample;
    out.writeRawData("data", 4);
    out << quint32(dataSize);
    return header;
}

NarrationRecorder::NarrationRecorder(QObject *parent) : QObject(parent) {}

NarrationRecorder::~NarrationRecorder()
{
    if (isRecording())
        writeCaptured(); // a take that still has no sample ends here
    if (isRecording())
        finishFile();
}

bool NarrationRecorder::start(const QString &wavPath, QString *error)
{
    const auto refuse = [error](const QString &message) { return refuseStart(error, message); };
    if (isRecording())
        return refuse(vvs::tr("すでにナレーションを録音中です"));
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return refuse(vvs::tr("使用できるマイクが見つかりません"));

    QAudioFormat wanted;
    wanted.setSampleFormat(QAudioFormat::Int16);
    wanted.setChannelCount(1);
    wanted.setSampleRate(48000);
    const QAudioFormat chosen = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
    if (chosen.sampleFormat() == QAudioFormat::Unknown || chosen.bytesPerFrame() <= 0)
        return refuse(vvs::tr("マイクの録音形式を取得できません"));

    format = chosen;
    path = wavPath;
    writeFailed = false;
    file.setFileName(wavPath);
    // Unbuffered: every write reaches the disk at once, so a full disk is
    // seen at the write that meets it, not at some later flush.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        return refuse(file.errorString());
    if (!writeWavHeader(0) || !file.seek(HeaderSize)) {
        const QString reason = file.errorString();
        file.close();
        file.remove(); // not even a header fitted
        return refuse(reason);
    }

    // No parent, for a Qt 6.4 fault: the source's platform part gets the
    // source's parent as its own, and the PulseAudio part turns the event
    // loop in its destructor, where a deferred deletion of the source still
    // pending deletes that part a second time. The recorder deletes its
    // sources itself (deleteLater), so a source the recorder let go may
    // outlive it for one turn of the event loop.
    source = new QAudioSource(device, format);
    connect(source, &QAudioSource::stateChanged, this, &NarrationRecorder::onSourceStateChanged);
    // Pulled rather than pushed into the file: when the input fails, what it
    // still holds can be written before the failure is told.
    input = source->start();
    if (input)
        connect(input, &QIODevice::readyRead, this, &NarrationRecorder::writeCaptured);
    if (source->error() != QAudio::NoError || !input) {
        source->deleteLater();
        source = nullptr;
        input = nullptr;
        file.close(); // the header-only file stays
        return refuse(vvs::tr("マイク録音を開始できませんでした"));
    }
    return true;
}

void NarrationRecorder::onSourceStateChanged(QAudio::State state)
{
    // A take with something in it stays recording until stop() hands it over.
    if (state == QAudio::StoppedState && source && source->error() != QAudio::NoError) {
        writeCaptured();
        if (source && !writeFailed)
            failTake(vvs::tr("マイク入力でエラーが発生しました"));
    }
}

void NarrationRecorder::writeCaptured()
{
    if (!input || !file.isOpen() || writeFailed)
        return;
    const QByteArray samples = input->readAll();
    // A write the disk cuts short says nothing; the next one, of the rest,
    // fails with the reason.
    qint64 done = 0;
    while (done < samples.size()) {
        const qint64 written = file.write(samples.constData() + done, samples.size() - done);
        if (written <= 0)
            break;
        done += written;
    }
    if (done == samples.size())
        return;
    // The disk is full or gone: the take ends here.
    writeFailed = true;
    failTake(file.errorString());
}

void NarrationRecorder::failTake(const QString &reason)
{
    // Nothing more is taken in, and what reached the disk is made a whole
    // file before anyone hears of it.
    source->disconnect(this);
    if (input)
        input->disconnect(this);
    source->stop();
    if (completeFile() != 0) {
        emit failed(writeFailed ? vvs::tr("ナレーションを書き込めないため、録音を止めました: %1").arg(reason) : reason);
        return;
    }
    releaseSource();
    file.close();
    file.remove();
    emit failed(vvs::tr("ナレーションを何も録音できませんでした: %1").arg(reason));
}

qint64 NarrationRecorder::completeFile()
{
    // Only whole sample frames count: a write cut short by a full disk can
    // end inside one, and the file is cut back to the last whole frame.
    const qint64 size = file.size();
    const qint64 frame = std::max(1, format.bytesPerFrame());
    const qint64 dataSize = size > HeaderSize ? (size - HeaderSize) / frame * frame : 0;
    if (size > HeaderSize + dataSize)
        file.resize(HeaderSize + dataSize);
    if (!writeWavHeader(std::uint32_t(std::min<qint64>(dataSize, std::numeric_limits<std::uint32_t>::max())))
        || !file.seek(HeaderSize + dataSize) || !file.flush())
        return -1;
    return dataSize;
}

void NarrationRecorder::releaseSource()
{
    QAudioSource *stopped = std::exchange(source, nullptr);
    stopped->disconnect(this);
    if (input)
        input->disconnect(this);
    stopped->stop();
    input = nullptr;
    stopped->deleteLater();
}

double NarrationRecorder::finishFile(QString *error)
{
    releaseSource();
    const qint64 dataSize = completeFile();
    if (dataSize < 0 && error)
        *error = file.errorString();
    file.close();
    const double bytesPerSecond = double(format.sampleRate()) * format.bytesPerFrame();
    return bytesPerSecond > 0 && dataSize > 0 ? double(dataSize) / bytesPerSecond : 0.0;
}

void NarrationRecorder::stop()
{
    if (!isRecording())
        return;
    // The last samples can meet a full disk; a take with nothing in it then
    // ends there, told by failed().
    writeCaptured();
    if (!isRecording())
        return;
    QString error;
    const double seconds = finishFile(&error);
    if (!error.isEmpty()) {
        // The header could not be finished: the file cannot be trusted.
        emit failed(vvs::tr("ナレーションを書き込めないため、録音を止めました: %1").arg(error));
        return;
    }
    emit finished(path, seconds);
}

bool NarrationRecorder::writeWavHeader(std::uint32_t dataSize)
{
    if (!file.isOpen())
        return false;
    const QByteArray header = wavHeader(format, dataSize);
    return file.seek(0) && file.write(header) == header.size();
}

} // namespace vvs
