#include "media/services/filmstripservice.h"

#include "media/render/filternumbers.h"
#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace vvs {

FilmstripService::FilmstripService(QObject *parent) : QObject(parent), process(new QProcess(this))
{
    endWithThisProgram(*process);
    connect(process, &QProcess::finished, this, &FilmstripService::onProcessFinished);
}

FilmstripService::~FilmstripService()
{
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
}

QString FilmstripService::stripPathFor(const QUuid &assetId, const QString &folder)
{
    return QDir(folder).filePath(assetId.toString(QUuid::WithoutBraces) + QStringLiteral(".strip.png"));
}

void FilmstripService::request(const MediaAsset &asset, const QString &folder)
{
    if (asset.kind != MediaKind::Video || asset.missing || asset.path.isEmpty())
        return;
    const QString target = stripPathFor(asset.id, folder);
    if (QFileInfo::exists(target) || current.assetId == asset.id)
        return;
    if (std::any_of(queue.cbegin(), queue.cend(), [&](const FilmstripJob &job) { return job.assetId == asset.id; }))
        return;
    QDir().mkpath(folder);
    queue.append({asset.id, asset.path, target, asset.duration});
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

QStringList filmstripArguments(const FilmstripJob &job)
{
    const double seconds = double(job.duration) / TicksPerSecond;
    const double rate = seconds > 0.01 ? FilmstripTileCount / seconds : double(FilmstripTileCount);
    const bool keyFramesOnly = seconds / FilmstripTileCount >= FilmstripKeyFramesFromSecondsPerTile;
    // Key frames end the stream before the last slot's instant; passing the
    // last frame on at the end keeps the last tile from staying black.
    const QString rateStep = keyFramesOnly ? QStringLiteral("fps=%1:eof_action=pass") : QStringLiteral("fps=%1");
    const QString filter =
        (rateStep + QStringLiteral(",scale=%2:%3:force_original_aspect_ratio=decrease,"
                                   "pad=%2:%3:(ow-iw)/2:(oh-ih)/2:color=black,tile=%4x1"))
            .arg(fixedNumber(rate, 6), QString::number(FilmstripTileWidth), QString::number(FilmstripTileHeight),
                 QString::number(FilmstripTileCount));

    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-y")};
    if (keyFramesOnly)
        arguments << QStringLiteral("-skip_frame") << QStringLiteral("nokey");
    arguments << QStringLiteral("-i") << job.source << QStringLiteral("-vf") << filter << QStringLiteral("-frames:v")
              << QStringLiteral("1") << QStringLiteral("-update") << QStringLiteral("1") << job.target;
    return arguments;
}

} // namespace vvs
