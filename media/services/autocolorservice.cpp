#include "media/services/autocolorservice.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/render/rendergraph.h"
#include "media/render/sourcepreroll.h"
#include "media/services/analysislog.h"
#include "media/services/analysisprocess.h"

#include <algorithm>
#include <utility>

namespace vvs {

AutoColorService::AutoColorService(Project *project, QObject *parent)
    : QObject(parent), project(project),
      runner(makeAnalysisRunner(this, &AutoColorService::onRunFinished))
{
}

AutoColorService::~AutoColorService()
{
    runner->disconnect(this);
    stopAnalysisProcess(runner);
}

bool AutoColorService::isBusy() const
{
    return runner->isRunning();
}

QString AutoColorService::measurementFilter()
{
    // Two passes over each frame. The first measures the picture as video
    // (levels and colour cast) and prints all but its extremes. The second
    // lays the red, green and blue planes side by side as one grey picture
    // and prints only its darkest and brightest values: the darkest and
    // brightest any colour channel holds, as the levels curve will see them.
    return QStringLiteral("fps=2,scale=320:-2,format=yuv420p,signalstats,"
                          "metadata=delete:key=lavfi.signalstats.YMIN,metadata=delete:key=lavfi.signalstats.YMAX,"
                          "metadata=print:file=-,"
                          "format=gbrp,extractplanes=g+b+r[g][b][r];[g][b][r]hstack=inputs=3,format=yuvj444p,"
                          "signalstats,metadata=print:key=lavfi.signalstats.YMIN:file=-,"
                          "metadata=print:key=lavfi.signalstats.YMAX:file=-");
}

ColorMeasurement measurementFromLog(const QString &log)
{
    ColorMeasurement m;
    const QList<double> lows = signalstatsValues(log, QStringLiteral("YLOW"));
    const QList<double> us = signalstatsValues(log, QStringLiteral("UAVG"));
    const QList<double> vs = signalstatsValues(log, QStringLiteral("VAVG"));
    m.low = median(lows);
    m.high = median(signalstatsValues(log, QStringLiteral("YHIGH")));
    // The extremes over every frame: a stretch to them clips no frame.
    const QList<double> blacks = signalstatsValues(log, QStringLiteral("YMIN"));
    const QList<double> whites = signalstatsValues(log, QStringLiteral("YMAX"));
    m.black = blacks.isEmpty() ? 0.0 : *std::min_element(blacks.cbegin(), blacks.cend());
    m.white = whites.isEmpty() ? 255.0 : *std::max_element(whites.cbegin(), whites.cend());
    m.average = median(signalstatsValues(log, QStringLiteral("YAVG")));
    m.u = us.isEmpty() ? 128.0 : median(us);
    m.v = vs.isEmpty() ? 128.0 : median(vs);
    m.frames = int(lows.size());
    return m;
}

bool AutoColorService::analyze(const QUuid &id, QString *error)
{
    const auto refuse = [error](const QString &message) { return refuseStart(error, message); };
    if (isBusy())
        return refuse(vvs::tr("すでに解析を実行中です"));
    const Clip *clip = project ? project->findClip(id) : nullptr;
    if (!clip)
        return refuse(vvs::tr("クリップを選択してください"));
    const MediaAsset *asset = project->asset(clip->assetId);
    if (!asset || asset->missing || (asset->kind != MediaKind::Video && asset->kind != MediaKind::Image))
        return refuse(vvs::tr("映像か画像のクリップを選択してください"));

    clipId = id;
    output.start(asset->path);
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")};
    Tick lead = 0;
    if (asset->kind == MediaKind::Image) {
        // Held as the render holds it, so any name and a GIF open too.
        arguments << stillImageInputOptions(asset->path) << QStringLiteral("-t") << QStringLiteral("1")
                  << QStringLiteral("-i") << asset->path;
    } else {
        // Only the clip's own pictures are measured, from the cut on.
        const Tick length = std::max<Tick>(0, clip->sourceOut - clip->sourceIn);
        arguments << sourceRangeInput(*asset, clip->sourceIn, std::max<Tick>(length, TicksPerSecond / 10), &lead);
    }
    arguments << QStringLiteral("-an") << QStringLiteral("-vf") << prerollPictureStep(lead) + measurementFilter()
              << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-f") << QStringLiteral("null")
              << QStringLiteral("-");
    emit started(clip->name);
    if (!startAnalysisProcess(runner, arguments)) {
        clipId = QUuid();
        return refuse(vvs::tr("FFmpegを起動できませんでした"));
    }
    return true;
}

void AutoColorService::onRunFinished(bool ok, const QString &)
{
    const QUuid id = std::exchange(clipId, QUuid());
    if (!ok) {
        output.take();
        emit failed(runner->failureReasonOr(vvs::tr("色の解析に失敗しました")));
        return;
    }
    const ColorMeasurement measurement = measurementFromLog(output.take());
    if (measurement.isValid())
        emit finished(id, measurement);
    else
        emit failed(vvs::tr("この映像からは色の情報を読み取れませんでした"));
}

void AutoColorService::cancel()
{
    stopAnalysisProcess(runner);
    output.take();
    clipId = QUuid();
}

} // namespace vvs
