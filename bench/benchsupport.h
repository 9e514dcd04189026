#pragma once

// Pieces the export benchmarks share.
#include "document/project.h"
#include "media/export/exportformats.h"
#include "media/export/exportsettings.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <QString>
#include <QStringList>

namespace benchsupport {

// The settings of the first export preset ("project").
inline vvs::ExportSettings projectPreset()
{
    const vvs::ExportPreset &preset = vvs::exportPresets().first();
    const vvs::VideoExportFormat &format = vvs::videoExportFormats().at(preset.formatIndex);
    vvs::ExportSettings settings;
    settings.codec = format.codec;
    settings.container = format.container;
    settings.crf = preset.crf > 0 ? preset.crf : format.defaultCrf;
    return settings;
}

// An H.264 test picture with a sine tone, a key frame every second.
inline bool makeSourceClip(const QString &path, const QString &size, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i",
                             QStringLiteral("testsrc2=size=%1:rate=30").arg(size), "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=48000", "-t", QString::number(seconds), "-c:v", "libx264",
                             "-preset", "veryfast", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", path});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

// The source clip as a project asset.
inline vvs::MediaAsset sourceAsset(const QString &path, int width, int height, int seconds)
{
    vvs::MediaAsset asset;
    asset.path = path;
    asset.displayName = QStringLiteral("source");
    asset.kind = vvs::MediaKind::Video;
    asset.duration = seconds * vvs::TicksPerSecond;
    asset.width = width;
    asset.height = height;
    asset.frameRate = 30;
    asset.hasAudio = true;
    return asset;
}

inline QUuid firstTrack(const vvs::Project &project, vvs::TrackKind kind)
{
    for (const vvs::Track &track : project.tracks)
        if (track.kind == kind)
            return track.id;
    return QUuid();
}

// Runs the registered benchmarks with a work folder that holds the source
// clip made by `makeSource`; call with the application object in place.
inline int runBenchmarks(int argc, char **argv, QTemporaryDir *&workDir, bool (*makeSource)())
{
    QTemporaryDir dir;
    workDir = &dir;
    if (!makeSource())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    workDir = nullptr;
    return 0;
}

} // namespace benchsupport
