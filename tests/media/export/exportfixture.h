#pragma once

// Shared by the export tests: running ffmpeg to make test media and to read
// pictures back, one whole export through the service with everything it
// reported, and the composed preview of a project.

#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"
#include "media/preview/previewrenderer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

namespace vvs::testing {

inline bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                                       QStringLiteral("error"), QStringLiteral("-y")}
                                               + args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

struct ExportOutcome
{
    bool started = false;
    QString startError;
    bool ok = false;
    QString message;
    QList<int> progress;
    QStringList log;
};

// Starts the export on `service` and waits for it to finish (or waitMs).
inline ExportOutcome runExport(ExportService &service, const Project &project, const QString &destination,
                               const ExportSettings &settings, int waitMs)
{
    QSignalSpy progress(&service, &ExportService::progress);
    QSignalSpy log(&service, &ExportService::logLine);
    QSignalSpy finished(&service, &ExportService::finished);
    ExportOutcome outcome;
    outcome.started = service.start(project, destination, &outcome.startError, settings);
    if (outcome.started) {
        if (!finished.wait(waitMs))
            return outcome;
        outcome.ok = finished.first().at(0).toBool();
        outcome.message = finished.first().at(1).toString();
    }
    for (const QList<QVariant> &args : progress)
        outcome.progress << args.first().toInt();
    for (const QList<QVariant> &args : log)
        outcome.log << args.first().toString();
    return outcome;
}

// A video asset of `path` as the probe records it.
inline MediaAsset videoAsset(const QString &path, int width, int height, Tick duration, double frameRate = 30)
{
    MediaAsset asset;
    asset.path = path;
    asset.displayName = QFileInfo(path).baseName();
    asset.kind = MediaKind::Video;
    asset.duration = duration;
    asset.width = width;
    asset.height = height;
    asset.frameRate = frameRate;
    return asset;
}

// Every picture of a file as grey levels, made `width` x `height` (by area).
inline QList<QByteArray> greyFrames(const QString &path, int width, int height)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-vf"),
                  QStringLiteral("scale=%1:%2:flags=area").arg(width).arg(height), QStringLiteral("-f"),
                  QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000))
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const qsizetype size = qsizetype(width) * height;
    QList<QByteArray> frames;
    for (qsizetype at = 0; at + size <= bytes.size(); at += size)
        frames << bytes.mid(at, size);
    return frames;
}

// Renders the project's composed preview, as the editor plays it, and
// copies it to `destination` (the renderer's own files go with it).
inline bool renderComposedPreview(const Project &project, const QString &destination, int waitMs)
{
    PreviewRenderer renderer(&project);
    QSignalSpy ready(&renderer, &PreviewRenderer::timelineReady);
    QSignalSpy failed(&renderer, &PreviewRenderer::timelineRenderFailed);
    renderer.renderTimeline();
    return ready.wait(waitMs) && failed.isEmpty() && QFile::copy(ready.first().first().toString(), destination);
}

} // namespace vvs::testing
