/*
 * Builds the FFmpeg output arguments that match a set of export settings. videoEncoderArgs is the
 * main path: audio-only, GIF and PNG exports return early with short lists, while the other codecs
 * get an encoder name, then constant quality or a target bitrate, then pixel format, sound and
 * container flags. Both rate-control helpers switch on the vendor first and look at the codec only
 * for software encoding, so the vendor must already be one that can encode the codec. Nothing here
 * keeps state between calls.
 */
#include "media/export/encoderargs.h"

#include "media/export/exportformats.h"

#include <algorithm>

namespace vvs {

namespace {

QString kbps(qint64 value)
{
    return QStringLiteral("%1k").arg(value);
}

// The default serves H.264; GIF and PNG leave videoEncoderArgs before an encoder name is looked
// up.
QString cpuEncoder(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H265: return QStringLiteral("libx265");
    case VideoCodec::AV1: return QStringLiteral("libaom-av1");
    case VideoCodec::VP9: return QStringLiteral("libvpx-vp9");
    default: return QStringLiteral("libx264");
    }
}

// One quality number goes to whichever option the encoder family reads: -cq, -global_quality,
// -qp_i and -qp_p, or -crf. Where "-b:v 0" is added, it lifts the bitrate target that would
// otherwise limit the quality mode.
QStringList constantQualityArgs(EncoderVendor vendor, VideoCodec codec, const QString &quality)
{
    switch (vendor) {
    case EncoderVendor::Nvenc:
        return {QStringLiteral("-preset"), QStringLiteral("p5"), QStringLiteral("-rc"), QStringLiteral("vbr"),
                QStringLiteral("-cq"),     quality,              QStringLiteral("-b:v"), QStringLiteral("0")};
    case EncoderVendor::QuickSync: return {QStringLiteral("-global_quality"), quality};
    case EncoderVendor::Amf:
        return {QStringLiteral("-quality"), QStringLiteral("quality"), QStringLiteral("-rc"), QStringLiteral("cqp"),
                QStringLiteral("-qp_i"),    quality,                   QStringLiteral("-qp_p"), quality};
    case EncoderVendor::Software: break;
    }
    if (codec == VideoCodec::AV1)
        return {QStringLiteral("-cpu-used"), QStringLiteral("4"), QStringLiteral("-crf"), quality,
                QStringLiteral("-b:v"), QStringLiteral("0")};
    if (codec == VideoCodec::VP9)
        return {QStringLiteral("-crf"), quality, QStringLiteral("-b:v"), QStringLiteral("0"), QStringLiteral("-row-mt"),
                QStringLiteral("1")};
    return {QStringLiteral("-preset"), QStringLiteral("medium"), QStringLiteral("-crf"), quality};
}

// Gives only the speed and rate-control mode; the caller appends the bitrate numbers. QuickSync
// therefore returns an empty list and is steered by those numbers alone.
QStringList bitrateEncoderArgs(EncoderVendor vendor, VideoCodec codec)
{
    switch (vendor) {
    case EncoderVendor::Nvenc:
        return {QStringLiteral("-preset"), QStringLiteral("p5"), QStringLiteral("-rc"), QStringLiteral("vbr")};
    case EncoderVendor::QuickSync: return {};
    case EncoderVendor::Amf:
        return {QStringLiteral("-quality"), QStringLiteral("quality"), QStringLiteral("-rc"), QStringLiteral("vbr_peak")};
    case EncoderVendor::Software: break;
    }
    if (codec == VideoCodec::AV1)
        return {QStringLiteral("-cpu-used"), QStringLiteral("4")};
    if (codec == VideoCodec::VP9)
        return {QStringLiteral("-row-mt"), QStringLiteral("1")};
    return {QStringLiteral("-preset"), QStringLiteral("medium")};
}

} // namespace

QStringList videoEncoderArgs(const ExportSettings &settings, bool withAudio)
{
    // "-vn" drops the picture. The container, withAudio and audioBitrateKbps play no part here;
    // the audio format alone decides.
    if (settings.audioOnly)
        return QStringList{QStringLiteral("-vn")} + audioCodecArgs(settings.audioFormat);

    // The limit is the same for every codec: a crf of 60 becomes 51 for VP9 and AV1 too, though
    // their own scale runs to 63.
    const QString quality = QString::number(std::clamp(settings.crf, 0, 51));
    const VideoCodec codec = settings.codec;
    // gpuEncoderName has no name for VP9, GIF or PNG, so a GPU choice is overruled for them;
    // otherwise "-c:v" could be followed by an empty name.
    const bool cpuOnly = settings.encoder == EncoderVendor::Software || codec == VideoCodec::VP9
                         || codec == VideoCodec::GIF || codec == VideoCodec::PNG;
    const EncoderVendor vendor = cpuOnly ? EncoderVendor::Software : settings.encoder;

    QStringList args{QStringLiteral("-c:v")};
    // GIF and PNG return before the pixel format is set, because their encoders do not take
    // yuv420p. "-loop 0" repeats the animation endlessly, and "-an" leaves sound out even when
    // withAudio is true.
    if (codec == VideoCodec::GIF)
        return args + QStringList{QStringLiteral("gif"), QStringLiteral("-loop"), QStringLiteral("0"),
                                  QStringLiteral("-an")};
    if (codec == VideoCodec::PNG)
        return args + QStringList{QStringLiteral("png"), QStringLiteral("-an")};
    args << (cpuOnly ? cpuEncoder(codec) : gpuEncoderName(vendor, codec));

    // A bitrate of zero or below selects constant quality; above zero, the crf value is not used
    // at all.
    if (settings.videoBitrateKbps <= 0) {
        args << constantQualityArgs(vendor, codec, quality);
    } else {
        // Peaks may reach one and a half times the target, over a buffer of twice the target: 8000
        // gives "-b:v 8000k -maxrate 12000k -bufsize 16000k". The clamp comes first, so 50 is
        // treated as 100.
        const qint64 bitrate = std::clamp(settings.videoBitrateKbps, 100, 400000);
        args << bitrateEncoderArgs(vendor, codec) << QStringLiteral("-b:v") << kbps(bitrate)
             << QStringLiteral("-maxrate") << kbps(bitrate * 3 / 2) << QStringLiteral("-bufsize") << kbps(bitrate * 2);
    }

    args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (withAudio)
        args << audioArgsForContainer(settings.container, settings.audioBitrateKbps);
    // Moves the index to the front of the file so that playback can begin before all of it has
    // loaded. Only the MP4 family has this flag.
    if (settings.container == ExportContainer::MP4 || settings.container == ExportContainer::MOV)
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    return args;
}

QStringList audioArgsForContainer(ExportContainer container, int audioBitrateKbps)
{
    // WebM holds only Vorbis or Opus sound, so it cannot share the AAC branch that MP4, MOV and
    // MKV take.
    switch (container) {
    case ExportContainer::GIF:
    case ExportContainer::PngSequence: return {};
    case ExportContainer::WebM:
        return {QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"),
                audioBitrateArgument(audioBitrateKbps, 128)};
    default:
        return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                audioBitrateArgument(audioBitrateKbps, 192)};
    }
}

QStringList audioCodecArgs(AudioExportKind kind)
{
    // MP3 uses a variable-rate quality level, and WAV and FLAC lose nothing to a bitrate, so only
    // AAC names a rate.
    switch (kind) {
    case AudioExportKind::Mp3:
        return {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"), QStringLiteral("2")};
    case AudioExportKind::Wav: return {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
    case AudioExportKind::Flac: return {QStringLiteral("-c:a"), QStringLiteral("flac")};
    default: return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("256k")};
    }
}

// The default is returned without clamping. With a default of 192, a request of 0 gives "192k", 16
// gives "32k" and 1000 gives "512k".
QString audioBitrateArgument(int requestedKbps, int defaultKbps)
{
    return kbps(requestedKbps > 0 ? std::clamp(requestedKbps, 32, 512) : defaultKbps);
}

} // namespace vvs
