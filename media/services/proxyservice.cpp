#include "media/services/proxyservice.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/outputcommit.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/mediacache.h"
#include "media/services/processrunner.h"
#include "media/services/toollocator.h"
#include "media/services/wholevideo.h"
#include "media/services/workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace vvs {

ProxyService::ProxyService(Project *project, QObject *parent)
    : QObject(parent), project(project), runner(new ProcessRunner(this))
{
    connect(runner, &ProcessRunner::finished, this, &ProxyService::onStepFinished);
}

ProxyService::~ProxyService()
{
    // A proxy cut short must not be left where a later start could find it.
    runner->disconnect(this);
    runner->abandon();
    if (!runningPartial.isEmpty())
        QFile::remove(runningPartial);
}

QStringList ProxyService::proxyArguments(const QString &source, const QString &output)
{
    // 720 lines, or the source's own height when that is less: a proxy never
    // holds more pixels than its source. Even, as 4:2:0 H.264 needs.
    return {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-i"), source,
            QStringLiteral("-vf"), QStringLiteral("scale=-2:'trunc(min(720,ih)/2)*2'"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
            QStringLiteral("-crf"), QStringLiteral("25"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-movflags"),
            QStringLiteral("+faststart"), output};
}

QString ProxyService::proxyPathFor(const QString &source, const QString &folder)
{
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return QString();
    return QDir(folder).filePath(derivedFileName(source, QStringLiteral("proxy"), QStringLiteral(".mp4")));
}

bool ProxyService::isProxyOf(const QString &proxy, const QString &source)
{
    if (proxy.isEmpty())
        return false;
    const QFileInfo info(proxy);
    return proxyPathFor(source, info.path()) == QDir(info.path()).filePath(info.fileName());
}

void ProxyService::start(const QString &folder)
{
    if (runner->isRunning() || !queue.isEmpty())
        return;
    QDir().mkpath(folder);
    if (!workFolder || QFileInfo(workFolder->path()).dir() != QDir(folder))
        workFolder = std::make_unique<WorkFolder>(folder);
    cancelled = false;
    queue.clear();

    if (project) {
        for (const MediaAsset &asset : std::as_const(project->assets)) {
            if (asset.kind != MediaKind::Video || asset.missing)
                continue;
            const QString target = proxyPathFor(asset.path, folder);
            if (target.isEmpty())
                continue;
            // A file there may be cut short or written by two runs at once.
            const ProxyJob::Step step =
                QFileInfo::exists(target) ? ProxyJob::Step::CheckExisting : ProxyJob::Step::Make;
            queue.append({asset.id, asset.path, target, asset.duration, step, false});
        }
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
        ProxyJob &job = queue.first();
        if (!job.announced) {
            job.announced = true;
            emit progress(total - int(queue.size()), total, QFileInfo(job.source).fileName());
        }
        if (startStep(job))
            return;
        // Not started (no ffprobe or ffmpeg): a file that cannot be looked
        // at is made again; a job that cannot run fails with the reason, so
        // the queue drains fast and ends with finished(false).
        if (job.step == ProxyJob::Step::CheckExisting) {
            job.step = ProxyJob::Step::Make;
            continue;
        }
        finishJob(JobEnd::NoProxy, runner->startFailureMessage());
    }
}

bool ProxyService::startStep(const ProxyJob &job)
{
    QString program = ffprobeExecutable();
    QStringList arguments;
    runner->setOutputMode(ProcessRunner::OutputMode::Keep);
    runner->setWrittenFile(QString());
    switch (job.step) {
    case ProxyJob::Step::CheckExisting:
        arguments = wholeVideoProbeArguments(job.target);
        break;
    case ProxyJob::Step::Make:
        workFolder->ensure();
        runningPartial = QDir(workFolder->path()).filePath(QFileInfo(job.target).fileName());
        program = ffmpegExecutable();
        arguments = proxyArguments(job.source, runningPartial);
        runner->setOutputMode(ProcessRunner::OutputMode::Lines);
        runner->setWrittenFile(runningPartial);
        break;
    case ProxyJob::Step::CheckMade:
        arguments = wholeVideoProbeArguments(runningPartial);
        break;
    }
    // No input is watched: errors never stop a run, which reads past a
    // damaged stretch to the source's end.
    stepRunning = runner->start(program, arguments);
    return stepRunning;
}

void ProxyService::onStepFinished(bool clean, const QString &reason)
{
    if (!std::exchange(stepRunning, false))
        return; // the failed start already handled this step
    const QByteArray output = runner->output();
    if (queue.isEmpty()) { // cancelled
        finishJob(JobEnd::NoProxy);
        runNext();
        return;
    }
    ProxyJob &job = queue.first();
    QString commitError;
    switch (job.step) {
    case ProxyJob::Step::CheckExisting:
        if (clean && probeSaysWholeVideo(output, job.duration)) {
            finishJob(JobEnd::FoundWhole);
            break;
        }
        QFile::remove(job.target);
        job.step = ProxyJob::Step::Make;
        break;
    case ProxyJob::Step::Make:
        if (clean)
            job.step = ProxyJob::Step::CheckMade;
        else
            finishJob(JobEnd::NoProxy, reason);
        break;
    case ProxyJob::Step::CheckMade:
        if (!clean || !probeSaysWholeVideo(output, job.duration))
            finishJob(JobEnd::NoProxy, tr("作ったプロキシが元の長さの動画になっていません"));
        else if (!isProxyOf(job.target, job.source))
            finishJob(JobEnd::NoProxy); // the source was replaced while it was read: a proxy of neither file
        else if (!commitPartialFile(runningPartial, job.target, &commitError))
            finishJob(JobEnd::NoProxy, commitError);
        else
            finishJob(JobEnd::Made);
        break;
    }
    runNext();
}

void ProxyService::finishJob(JobEnd end, const QString &reason)
{
    if (!runningPartial.isEmpty())
        QFile::remove(runningPartial);
    runningPartial.clear();
    if (queue.isEmpty())
        return;
    const ProxyJob job = queue.takeFirst();
    if (end == JobEnd::NoProxy) {
        if (!cancelled && !reason.isEmpty())
            emit failed(job.assetId, QFileInfo(job.source).fileName(), reason);
        return;
    }
    // Writing proxy paths is bookkeeping, not an edit: no undo step.
    MediaAsset *asset = project ? project->asset(job.assetId) : nullptr;
    if (asset && asset->path == job.source && asset->proxyPath != job.target) {
        asset->proxyPath = job.target;
        project->markModified();
        emit project->structureChanged();
    }
    if (end == JobEnd::Made)
        emit assetReady(job.assetId, job.target); // also for an asset removed meanwhile
}

void ProxyService::cancel()
{
    cancelled = true;
    queue.clear();
    runner->cancel();
}

} // namespace vvs
