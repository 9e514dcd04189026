#pragma once

// Runs built render graphs through the real ffmpeg and reads the pictures
// back as rgb24 frames of the 160x90 test canvas.

#include "rendergraphfixture.h"

#include "media/render/rendergraph.h"

#include <QByteArray>
#include <QColor>
#include <QEventLoop>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

namespace renderfixture {

constexpr int CanvasWidth = 160;
constexpr int CanvasHeight = 90;
constexpr qsizetype FrameBytes = CanvasWidth * CanvasHeight * 3;

struct Run
{
    int exitCode = -1;
    QByteArray frames; // rgb24, one canvas after another
    QString log;
    qsizetype frameCount() const { return frames.size() / FrameBytes; }
    QByteArray frame(qsizetype n) const { return frames.mid(n * FrameBytes, FrameBytes); }
    QRgb pixel(int x, int y) const { return pixelAt(0, x, y); }
    QRgb pixelAt(qsizetype n, int x, int y) const
    {
        const qsizetype at = n * FrameBytes + (qsizetype(y) * CanvasWidth + x) * 3;
        return qRgb(uchar(frames[at]), uchar(frames[at + 1]), uchar(frames[at + 2]));
    }
};

inline QStringList ffmpegArguments(const QStringList &args)
{
    return QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                       QStringLiteral("error")}
           + args;
}

inline QStringList renderArguments(const vvs::RenderGraph &graph)
{
    return graph.inputArgs
           + QStringList{QStringLiteral("-filter_complex"), graph.filterGraph, QStringLiteral("-map"),
                         QStringLiteral("[%1]").arg(graph.videoLabel), QStringLiteral("-f"),
                         QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                         QStringLiteral("-")};
}

inline Run finished(QProcess &ffmpeg)
{
    ffmpeg.waitForFinished(120000);
    return {ffmpeg.exitCode(), ffmpeg.readAllStandardOutput(), QString::fromUtf8(ffmpeg.readAllStandardError())};
}

inline Run runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), ffmpegArguments(args));
    return finished(ffmpeg);
}

inline Run render(const vvs::RenderGraph &graph)
{
    return runFfmpeg(renderArguments(graph));
}

// Renders the graphs side by side; the results come in the same order. The
// event loop drains every pipe while the runs go on, so none of them stalls.
inline QList<Run> renderAll(const QList<vvs::RenderGraph> &graphs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    QEventLoop loop;
    int running = 0;
    for (const vvs::RenderGraph &graph : graphs) {
        auto ffmpeg = std::make_unique<QProcess>();
        QObject::connect(ffmpeg.get(), &QProcess::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
        QObject::connect(ffmpeg.get(), &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart && --running == 0)
                loop.quit();
        });
        ++running;
        ffmpeg->start(QStringLiteral("ffmpeg"), ffmpegArguments(renderArguments(graph)));
        processes.push_back(std::move(ffmpeg));
    }
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (running > 0)
        loop.exec();
    QList<Run> runs;
    for (auto &ffmpeg : processes)
        runs << finished(*ffmpeg);
    return runs;
}

// The 160x90 canvas at 30 fps, and the asset of `path` added to the project.
inline vvs::MediaAsset addTestMedia(vvs::Project &project, const QString &path, vvs::MediaKind kind)
{
    setCanvas(project, CanvasWidth, CanvasHeight, 30);
    const vvs::MediaAsset media = asset(kind, path, CanvasWidth, CanvasHeight);
    project.assets << media;
    return media;
}

// The same, with one clip of it at the start of the first track.
inline vvs::Clip &placeClip(vvs::Project &project, const QString &path, vvs::MediaKind kind, vvs::Tick sourceLength)
{
    project.tracks[0].clips << clip(addTestMedia(project, path, kind), 0, 0, sourceLength);
    return project.tracks[0].clips.last();
}

inline QString graphFailure(const vvs::RenderGraph &graph, const Run &run)
{
    return QStringLiteral("%1\n%2").arg(run.log, graph.filterGraph);
}

} // namespace renderfixture
