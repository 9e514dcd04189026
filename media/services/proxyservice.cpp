#include "media/services/proxyservice.h"

#include "document/project.h"
#include "media/export/outputcommit.h"
#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/wholevideo.h"
#include "media/services/workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace vvs {

ProxyService::ProxyService(Project *project, QObject *parent)
    : QObject(parent), project(project), process(new QProcess(this))
{
    endWithThisProgram(*process);
    connect(process, &QProcess::finished, this, &ProxyService::onProcessFinished);
}

ProxyService::~ProxyService()
{
    // A proxy cut short must not be left where a later start could find it.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
    if (!runningPartial.isEmpty())
        QFile::remove(runningPartial);
}

QStringList ProxyService::proxyArguments(const QString &source, const QString &output)
{
    return {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-i"), source,
            QStringLiteral("-vf"), QStringLiteral("scale=-2:720"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
            QStringLiteral("-crf"), QStringLiteral("25"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-movflags"),
            QStringLiteral("+faststart"), output};
}

bool ProxyService::adoptProxy(const QUuid &assetId, const QString &proxyPath)
{
    MediaAsset *asset = project ? project->asset(assetId) : nullptr;
    if (!asset || asset->proxyPath == proxyPath)
        return false;
    asset->proxyPath = proxyPath;
    return true;
}

void ProxyService::start(const QString &folder)
{
    if (process->state() != QProcess::NotRunning || !queue.isEmpty())
        return;
    QDir().mkpath(folder);
    if (!workFolder || QFileInfo(workFolder->path()).dir() != QDir(folder))
        workFolder = std::make_unique<WorkFolder>(folder);
    cancelled = false;
    queue.clear();

    bool changed = false;
    const QDir dir(folder);
    if (project) {
        for (const MediaAsset &asset : std::as_const(project->assets)) {
            if (asset.kind != MediaKind::Video || asset.missing)
                continue;
            const QString target = dir.filePath(asset.id.toString(QUuid::WithoutBraces) + QStringLiteral(".mp4"));
            // A file cut short or written by two runs at once is made again.
            if (QFileInfo::exists(target) && isWholeVideo(target, asset.duration)) {
                changed = adoptProxy(asset.id, target) || changed;
                continue;
            }
            QFile::remove(target);
            queue.append({asset.id, asset.path, target, asset.duration});
        }
    }
    // Writing proxy paths is bookkeeping, not an edit: no undo step.
    if (changed) {
        project->markModified();
        emit project->structureChanged();
    }
    total = int(queue.size());
    runNext();
}

void ProxyService::runNext()
{
    while (true) {
        if (cancelled || queue.isEmpty()) {
            emit finished(cancelled);
            return;
        }
        const ProxyJob job = queue.first();
        emit progress(total - int(queue.size()), total, QFileInfo(job.source).fileName());
        workFolder->ensure();
        runningPartial = QDir(workFolder->path()).filePath(QFileInfo(job.target).fileName());
        process->start(ffmpegExecutable(), proxyArguments(job.source, runningPartial));
        if (process->waitForStarted(2000))
            return;
        // Not started (no ffmpeg): drop the job quietly and go on, so the
        // queue drains fast and ends with finished(false).
        runningPartial.clear();
        if (!queue.isEmpty())
            queue.removeFirst();
    }
}

void ProxyService::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QString partial = std::exchange(runningPartial, QString());
    if (partial.isEmpty())
        return; // the failed start already handled this job
    if (queue.isEmpty()) {
        QFile::remove(partial); // cancelled
        runNext();
        return;
    }
    const ProxyJob job = queue.takeFirst();
    bool made = false;
    if (exitStatus == QProcess::NormalExit && exitCode == 0 && isWholeVideo(partial, job.duration))
        made = commitPartialFile(partial, job.target);
    QFile::remove(partial);
    if (made) {
        if (MediaAsset *asset = project ? project->asset(job.assetId) : nullptr) {
            asset->proxyPath = job.target;
            project->markModified();
            emit project->structureChanged();
        }
        emit assetReady(job.assetId, job.target); // also for an asset removed meanwhile
    }
    runNext();
}

void ProxyService::cancel()
{
    cancelled = true;
    queue.clear();
    if (process->state() != QProcess::NotRunning)
        process->kill();
}

} // namespace vvs
