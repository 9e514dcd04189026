#pragma once

#include "media/export/exportsettings.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace vvs {

// One row of the video format catalogue.
struct VideoExportFormat
{
    VideoCodec codec = VideoCodec::H264;
    ExportContainer container = ExportContainer::MP4;
    QString label;
    QString extension; // with its dot
    QString fileFilter;
    std::int32_t defaultCrf = 0;
    bool gpuCapable = false;
};

// One row of the audio-only format catalogue.
struct AudioExportFormat
{
    AudioExportKind kind = AudioExportKind::Aac;
    QString label;
    QString extension;
    QString fileFilter;
};

// A destination preset: a format row plus size, rate and quality.
struct ExportPreset
{
    QString key;
    QString label;
    QString description;
    std::int32_t formatIndex = 0; // row of videoExportFormats()
    std::int32_t width = 0;       // 0 = the project's
    std::int32_t height = 0;
    double fps = 0.0;             // 0 = the project's
    std::int32_t crf = 0;         // 0 = the format's defaultCrf
};

// The catalogues are built on first use, translated in the language in force
// then, and the same lists are returned for the rest of the run.
const QList<VideoExportFormat> &videoExportFormats();
const QList<AudioExportFormat> &audioExportFormats();
const QList<ExportPreset> &exportPresets();

// The hardware encoder of a vendor for a codec; empty for the CPU and for
// codecs without hardware encoders.
QString gpuEncoderName(EncoderVendor vendor, VideoCodec codec);

} // namespace vvs
