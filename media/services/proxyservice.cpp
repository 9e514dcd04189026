#include "media/services/proxyservice.h"

#include "document/project.h"
#include "media/export/outputcommit.h"
#include "media/export/stuckrunwatch.h"
#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/mediacache.h"
#include "media/services/toollocator.h"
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
    // Error output is read as it comes, keeping a few lines, rather than
    // gathered until the run ends.
    new StuckRunWatch(process, &errorScan, true, this);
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
    if (process->state() != QProcess::NotRunning || !queue.isEmpty())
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
        // at is made again; a job that cannot run is dropped quietly, so
        // the queue drains fast and ends with finished(false).
        if (job.step == ProxyJob::Step::CheckExisting) {
            job.step = ProxyJob::Step::Make;
            continue;
        }
        finishJob(JobEnd::NoProxy);
    }
}

bool ProxyService::startStep(const ProxyJob &job)
{
    QString program = toolExecutable(QStringLiteral("ffprobe"));
    QStringList arguments;
    switch (job.step) {
    case ProxyJob::Step::CheckExisting:
        arguments = wholeVideoProbeArguments(job.target);
        break;
    case ProxyJob::Step::Make:
        workFolder->ensure();
        runningPartial = QDir(workFolder->path()).filePath(QFileInfo(job.target).fileName());
        program = ffmpegExecutable();
        arguments = proxyArguments(job.source, runningPartial);
        break;
    case ProxyJob::Step::CheckMade:
        arguments = wholeVideoProbeArguments(runningPartial);
        break;
    }
    // With no input named, errors never stop a run: it reads past a
    // damaged stretch to the source's end, with no output time to show it
    // is moving on.
    errorScan.startRun({});
    process->start(program, arguments);
    stepRunning = process->waitForStarted(2000);
    return stepRunning;
}

void ProxyService::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!std::exchange(stepRunning, false))
        return; // the failed start already handled this step
    const QByteArray output = process->readAllStandardOutput();
    if (queue.isEmpty()) { // cancelled
        finishJob(JobEnd::NoProxy);
        runNext();
        return;
    }
    ProxyJob &job = queue.first();
    const bool clean = exitStatus == QProcess::NormalExit && exitCode == 0;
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
            finishJob(JobEnd::NoProxy);
        break;
    case ProxyJob::Step::CheckMade:
        // A source replaced while it was read gave a proxy of neither file.
        finishJob(clean && probeSaysWholeVideo(output, job.duration) && isProxyOf(job.target, job.source)
                          && commitPartialFile(runningPartial, job.target)
                      ? JobEnd::Made
                      : JobEnd::NoProxy);
        break;
    }
    runNext();
}

void ProxyService::finishJob(JobEnd end)
{
    if (!runningPartial.isEmpty())
        QFile::remove(runningPartial);
    runningPartial.clear();
    if (queue.isEmpty())
        return;
    const ProxyJob job = queue.takeFirst();
    if (end == JobEnd::NoProxy)
        return;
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
    if (process->state() != QProcess::NotRunning)
        process->kill();
}

} // namespace vvs
