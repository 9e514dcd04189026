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
    file.setFileName(wavPath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return refuse(file.errorString());
    writeWavHeader(0);
    file.seek(HeaderSize);

    source = new QAudioSource(device, format, this);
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
    // Keeps recording state until stop(), which completes the file.
    if (state == QAudio::StoppedState && source && source->error() != QAudio::NoError) {
        // The take up to the failure is a whole file before anyone hears of it.
        writeCaptured();
        completeFile();
        emit failed(vvs::tr("マイク入力でエラーが発生しました"));
    }
}

void NarrationRecorder::writeCaptured()
{
    if (input && file.isOpen())
        file.write(input->readAll());
}

qint64 NarrationRecorder::completeFile()
{
    file.flush();
    const qint64 size = file.size();
    const qint64 dataSize = size > HeaderSize ? size - HeaderSize : 0;
    writeWavHeader(std::uint32_t(std::min<qint64>(dataSize, std::numeric_limits<std::uint32_t>::max())));
    file.seek(size);
    file.flush();
    return dataSize;
}

double NarrationRecorder::finishFile()
{
    writeCaptured();
    QAudioSource *stopped = std::exchange(source, nullptr);
    stopped->disconnect(this);
    if (input)
        input->disconnect(this);
    stopped->stop();
    input = nullptr;
    const qint64 dataSize = completeFile();
    file.close();
    stopped->deleteLater();
    const double bytesPerSecond = double(format.sampleRate()) * format.bytesPerFrame();
    return bytesPerSecond > 0 ? double(dataSize) / bytesPerSecond : 0.0;
}

void NarrationRecorder::stop()
{
    if (!isRecording())
        return;
    const double seconds = finishFile();
    emit finished(path, seconds);
}

void NarrationRecorder::writeWavHeader(std::uint32_t dataSize)
{
    if (!file.isOpen())
        return;
    file.seek(0);
    file.write(wavHeader(format, dataSize));
}

} // namespace vvs
