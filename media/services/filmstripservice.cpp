#include "media/services/filmstripservice.h"

#include "media/export/stuckrunwatch.h"
#include "media/render/filternumbers.h"
#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/mediacache.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vvs {

FilmstripService::FilmstripService(QObject *parent) : QObject(parent), process(new QProcess(this))
{
    endWithThisProgram(*process);
    connect(process, &QProcess::finished, this, &FilmstripService::onProcessFinished);
    // Error output is read as it comes, keeping a few lines, rather than
    // gathered until the run ends. No input is named to it, so errors never
    // stop a run: it reads past a damaged stretch to the source's end.
    new StuckRunWatch(process, &errorScan, true, this);
}

FilmstripService::~FilmstripService()
{
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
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
    if (std::any_of(queue.cbegin(), queue.cend(), [&](const FilmstripJob &job) { return job.target == target; }))
        return;
    QDir().mkpath(folder);
    queue.append({asset.id, asset.path, target, asset.duration, asset.width, asset.height});
    if (process->state() == QProcess::NotRunning)
        runNext();
}

void FilmstripService::runNext()
{
    while (!queue.isEmpty()) {
        current = queue.takeFirst();
        process->start(ffmpegExecutable(), filmstripArguments(current));
        if (process->waitForStarted(2000))
            return;
        current = FilmstripJob();
    }
}

void FilmstripService::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const FilmstripJob job = std::exchange(current, FilmstripJob());
    if (!job.assetId.isNull() && exitStatus == QProcess::NormalExit && exitCode == 0
        && QFileInfo::exists(job.target))
        emit ready(job.assetId, job.target);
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
