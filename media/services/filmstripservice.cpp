#include "media/services/filmstripservice.h"

#include "media/render/filternumbers.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/mediacache.h"
#include "media/services/processrunner.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vvs {

FilmstripService::FilmstripService(QObject *parent) : QObject(parent), runner(new ProcessRunner(this))
{
    // No input is watched, so errors never stop a run: it reads past a
    // damaged stretch to the source's end.
    connect(runner, &ProcessRunner::finished, this, &FilmstripService::onRunFinished);
}

FilmstripService::~FilmstripService()
{
    runner->disconnect(this);
    runner->abandon();
}

QString FilmstripService::stripPathFor(const MediaAsset &asset, const QString &folder)
{
    return QDir(folder).filePath(derivedFileName(asset.path, QStringLiteral("strip"), QStringLiteral(".strip.png")));
}

void FilmstripService::request(const MediaAsset &asset, const QString &folder)
{
    if (asset.kind != MediaKind::Video || asset.missing || asset.path.isEmpty())
        return;
    const QString target = stripPathFor(asset, folder);
    if (QFileInfo::exists(target) || current.target == target)
        return;
    const auto failure = failedAt.constFind(asset.id);
    if (failure != failedAt.constEnd() && !failure->hasExpired(RetryAfterMs))
        return;
    if (std::any_of(queue.cbegin(), queue.cend(), [&](const FilmstripJob &job) { return job.target == target; }))
        return;
    QDir().mkpath(folder);
    queue.append({asset.id, asset.path, target, asset.duration, asset.width, asset.height});
    if (!runner->isRunning())
        runNext();
}

void FilmstripService::runNext()
{
    while (!queue.isEmpty()) {
        current = queue.takeFirst();
        FilmstripJob run = current;
        run.target = runner->setCommittedOutput(current.target);
        if (runner->start(ffmpegExecutable(), filmstripArguments(run)))
            return;
        failedAt[current.assetId].start();
        emit failed(current.assetId, runner->startFailureMessage());
        current = FilmstripJob();
    }
}

void FilmstripService::onRunFinished(bool ok, const QString &reason)
{
    const FilmstripJob job = std::exchange(current, FilmstripJob());
    if (!job.assetId.isNull()) {
        if (ok) {
            failedAt.remove(job.assetId);
            emit ready(job.assetId, job.target);
        } else {
            failedAt[job.assetId].start();
            emit failed(job.assetId, reason);
        }
    }
    runNext();
}

namespace {

// The scale step into one tile. A known shown size gives the tile's picture
// its shape, so that a picture with non-square pixels is not squeezed (the
// decoder turns a rotated picture itself); otherwise the frame's own shape.
QString tileScaleStep(const FilmstripJob &job)
{
    const QString tileWidth = QString::number(FilmstripTileWidth);
    const QString tileHeight = QString::number(FilmstripTileHeight);
    if (job.width <= 0 || job.height <= 0)
        return QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease").arg(tileWidth, tileHeight);
    int width = FilmstripTileWidth;
    int height = FilmstripTileHeight;
    if (qint64(job.width) * FilmstripTileHeight >= qint64(job.height) * FilmstripTileWidth)
        height = int(std::lround(double(FilmstripTileWidth) * job.height / job.width));
    else
        width = int(std::lround(double(FilmstripTileHeight) * job.width / job.height));
    return QStringLiteral("scale=%1:%2,setsar=1")
        .arg(QString::number(std::max(width, 1)), QString::number(std::max(height, 1)));
}

} // namespace

QStringList filmstripArguments(const FilmstripJob &job)
{
    const double seconds = double(job.duration) / TicksPerSecond;
    const double rate = seconds > 0.01 ? FilmstripTileCount / seconds : double(FilmstripTileCount);
    const bool keyFramesOnly = seconds / FilmstripTileCount >= FilmstripKeyFramesFromSecondsPerTile;
    // Key frames end the stream before the last slot's instant, and a video
    // stream may end before the file does: passing the last frame on and
    // repeating it fills every slot after it, so no tile stays black.
    const QString rateStep = keyFramesOnly ? QStringLiteral("fps=%1:eof_action=pass") : QStringLiteral("fps=%1");
    const QString filter =
        (rateStep + QStringLiteral(",tpad=stop_mode=clone:stop=-1,%2,pad=%3:%4:(ow-iw)/2:(oh-ih)/2:color=black,"
                                   "tile=%5x1"))
            .arg(fixedNumber(rate, 6), tileScaleStep(job), QString::number(FilmstripTileWidth),
                 QString::number(FilmstripTileHeight), QString::number(FilmstripTileCount));

    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-y")};
    if (keyFramesOnly)
        arguments << QStringLiteral("-skip_frame") << QStringLiteral("nokey");
    arguments << QStringLiteral("-i") << job.source << QStringLiteral("-vf") << filter << QStringLiteral("-frames:v")
              << QStringLiteral("1") << QStringLiteral("-update") << QStringLiteral("1") << job.target;
    return arguments;
}

} // namespace vvs
