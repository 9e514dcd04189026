/*
 * Holds the fixed lists of video formats, audio formats and presets, and names the hardware
 * encoder for a vendor and codec. Presets refer to video formats by row number, so the order of
 * that list is part of the data: inserting or moving a row there means renumbering formatIndex in
 * the presets. Each list is a function static, so references to it stay valid, and translation
 * must be ready before the first call.
 */
#include "media/export/exportformats.h"

#include "app/text/translation.h"

namespace vvs {

const QList<VideoExportFormat> &videoExportFormats()
{
    // The lambda runs once and lets rows with the same extension share a file filter. The last two
    // values of a row are defaultCrf and gpuCapable. Quality numbers are not comparable across
    // codecs, so 20 for H.264 and 31 for VP9 do not rank them. GIF and PNG have 0 because
    // videoEncoderArgs returns before using a quality for them.
    static const QList<VideoExportFormat> formats = [] {
        const QString mp4Filter = tr("MP4動画 (*.mp4)");
        const QString mkvFilter = tr("Matroska動画 (*.mkv)");
        return QList<VideoExportFormat>{
            {VideoCodec::H264, ExportContainer::MP4, tr("H.264 / MP4（互換性優先）"), QStringLiteral(".mp4"), mp4Filter,
             20, true},
            {VideoCodec::H265, ExportContainer::MP4, tr("H.265 / MP4（高圧縮）"), QStringLiteral(".mp4"), mp4Filter, 24,
             true},
            {VideoCodec::H264, ExportContainer::MOV, tr("H.264 / MOV（編集ソフトへの受け渡し）"),
             QStringLiteral(".mov"), tr("QuickTime動画 (*.mov)"), 20, true},
            {VideoCodec::AV1, ExportContainer::MKV, tr("AV1 / MKV（最高圧縮）"), QStringLiteral(".mkv"), mkvFilter, 28,
             true},
            {VideoCodec::H264, ExportContainer::MKV, tr("H.264 / MKV（長時間・字幕同梱向け）"), QStringLiteral(".mkv"),
             mkvFilter, 20, true},
            {VideoCodec::VP9, ExportContainer::WebM, tr("VP9 / WebM（Web公開向け・CPUのみ）"), QStringLiteral(".webm"),
             tr("WebM動画 (*.webm)"), 31, false},
            {VideoCodec::GIF, ExportContainer::GIF, tr("GIF アニメーション（音声なし）"), QStringLiteral(".gif"),
             tr("GIFアニメーション (*.gif)"), 0, false},
            {VideoCodec::PNG, ExportContainer::PngSequence, tr("連番PNG画像（音声なし）"), QStringLiteral(".png"),
             tr("PNG画像 (*.png)"), 0, false},
        };
    }();
    return formats;
}

const QList<AudioExportFormat> &audioExportFormats()
{
    // Each extension has to suit the codec that audioCodecArgs picks for the same kind, such as
    // AAC in .m4a and 16-bit PCM in .wav.
    static const QList<AudioExportFormat> formats{
        {AudioExportKind::Aac, tr("AAC（m4a・小さい）"), QStringLiteral(".m4a"), tr("AAC音声 (*.m4a)")},
        {AudioExportKind::Mp3, tr("MP3（どこでも再生できる）"), QStringLiteral(".mp3"), tr("MP3音声 (*.mp3)")},
        {AudioExportKind::Wav, tr("WAV（無圧縮・編集向け）"), QStringLiteral(".wav"), tr("WAV音声 (*.wav)")},
        {AudioExportKind::Flac, tr("FLAC（可逆圧縮）"), QStringLiteral(".flac"), tr("FLAC音声 (*.flac)")},
    };
    return formats;
}

// The numbers after the texts are formatIndex, width, height, fps and crf, with rows counted from
// 0. In "web-vp9", 5 is the VP9 / WebM row, the zeros keep the project's size and rate, and 31 is
// the quality. "youtube-1080" uses row 0 but sets 18 in place of that row's 20.
const QList<ExportPreset> &exportPresets()
{
    // The three English labels are product names, shown as written.
    static const QList<ExportPreset> presets{
        {QStringLiteral("project"), tr("プロジェクトの設定のまま"),
         tr("解像度もフレームレートもプロジェクトのまま書き出します"), 0, 0, 0, 0.0, 20},
        {QStringLiteral("youtube-1080"), QStringLiteral("YouTube 1080p"),
         tr("フルHD・H.264。いちばん無難な選択です"), 0, 1920, 1080, 0.0, 18},
        {QStringLiteral("hd-720"), QStringLiteral("HD 720p"),
         tr("1280×720・H.264。ファイルを小さくしたいとき、古い機器で見るとき"), 0, 1280, 720, 0.0, 21},
        {QStringLiteral("youtube-4k"), QStringLiteral("YouTube 4K"), tr("3840×2160・H.264。ファイルは大きくなります"), 0,
         3840, 2160, 0.0, 18},
        {QStringLiteral("vertical"), tr("SNS 縦型（9:16）"), tr("1080×1920。横長の素材は上下に帯が入ります"), 0, 1080,
         1920, 0.0, 20},
        {QStringLiteral("square"), tr("SNS 正方形（1:1）"), tr("1080×1080。左右に帯が入ります"), 0, 1080, 1080, 0.0,
         20},
        {QStringLiteral("web-vp9"), tr("Web公開（WebM）"), tr("VP9/WebM。CPUのみで時間はかかります"), 5, 0, 0, 0.0, 31},
        {QStringLiteral("gif"), tr("GIF アニメーション"), tr("幅480・12fps・音声なし。長い動画には向きません"), 6, 480, 0,
         12.0, 0},
        {QStringLiteral("frames"), tr("連番PNG画像"), tr("1フレームずつPNGで保存します。音声なし"), 7, 0, 0, 0.0, 0},
    };
    return presets;
}

// The codec gives the first half of the name and the vendor the second: H265 with Nvenc becomes
// "hevc_nvenc", as FFmpeg calls H.265 "hevc". An empty result is also the name that
// EncoderTests::answer reports as usable, so callers must not read it as a failed encoder.
QString gpuEncoderName(EncoderVendor vendor, VideoCodec codec)
{
    QString family;
    switch (codec) {
    case VideoCodec::H264: family = QStringLiteral("h264"); break;
    case VideoCodec::H265: family = QStringLiteral("hevc"); break;
    case VideoCodec::AV1: family = QStringLiteral("av1"); break;
    default: return {};
    }
    switch (vendor) {
    case EncoderVendor::Nvenc: return family + QStringLiteral("_nvenc");
    case EncoderVendor::QuickSync: return family + QStringLiteral("_qsv");
    case EncoderVendor::Amf: return family + QStringLiteral("_amf");
    default: return {};
    }
}

} // namespace vvs
