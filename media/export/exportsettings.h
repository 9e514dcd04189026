#pragma once

#include "document/model.h"

#include <QString>

#include <cstdint>

namespace vvs {

enum class VideoCodec : std::int32_t { H264 = 0, H265 = 1, AV1 = 2, VP9 = 3, GIF = 4, PNG = 5 };
enum class ExportContainer : std::int32_t { MP4 = 0, MKV = 1, MOV = 2, WebM = 3, GIF = 4, PngSequence = 5 };
enum class EncoderVendor : std::int32_t { Software = 0, Nvenc = 1, QuickSync = 2, Amf = 3 };
enum class AudioExportKind : std::int32_t { Aac = 0, Mp3 = 1, Wav = 2, Flac = 3 };

// One export's choices, as the export settings dialog fills them.
struct ExportSettings
{
    VideoCodec codec = VideoCodec::H264;
    ExportContainer container = ExportContainer::MP4;
    EncoderVendor encoder = EncoderVendor::Software;
    std::int32_t crf = 20;
    Tick rangeStart = -1; // the range applies only when 0 <= rangeStart < rangeEnd
    Tick rangeEnd = -1;
    bool audioOnly = false;
    AudioExportKind audioFormat = AudioExportKind::Aac;
    std::int32_t width = 0;  // 0 = the project's canvas
    std::int32_t height = 0; // used together with width
    double fps = 0.0;        // 0 = the project's rate
    std::int32_t videoBitrateKbps = 0; // 0 = constant quality
    std::int32_t audioBitrateKbps = 0; // 0 = the container's default

    friend bool operator==(const ExportSettings &, const ExportSettings &) = default;
};

// Why an export cannot use these settings (rate, bitrates, size), as the user
// reads it; empty when they are acceptable. The first failed check wins.
QString exportSettingsProblem(const ExportSettings &settings);

} // namespace vvs
