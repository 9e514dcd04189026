/*
 * Builds and runs one ffmpeg vidstabdetect pass at a time over a clip's source range and records
 * the result in the clip. analyze() checks the clip, stores the range and data path in fields and
 * starts the process. onProgressLine() and onRunFinished() then work from those fields rather than
 * from the clip, which may be edited or deleted meanwhile. The run writes to a work path derived
 * from the data path, and a successful finish moves that file into place before the clip is
 * updated.
 */
#include "media/services/stabilizationservice.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/outputcommit.h"
#include "media/render/filterescape.h"
#include "media/render/sourcepreroll.h"
#include "media/services/analysisprocess.h"
#include "media/services/mediacache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace vvs {

StabilizationService::StabilizationService(Project *project, QObject *parent)
    : QObject(parent), project(project),
      runner(makeAnalysisRunner(this, &StabilizationService::onRunFinished))
{
    connect(runner, &ProcessRunner::progressLine, this, &StabilizationService::onProgressLine);
}

bool StabilizationService::isBusy() const
{
    return runner->isRunning();
}

StabilizationService::~StabilizationService()
{
    // Disconnected before the process is stopped, so that ending it cannot call back into an
    // object being destroyed.
    runner->disconnect(this);
    if (isBusy()) {
        stopAnalysisProcess(runner);
        QFile::remove(workPathFor(dataPath));
    }
}

QString StabilizationService::dataPathFor(const QString &assetPath, Tick sourceIn, Tick sourceOut)
{
    // The path and both cut points form the key: clips with the same cut of a file share its data,
    // and another trim gets its own file.
    const QString key = assetPath + QLatin1Char('|') + QString::number(sourceIn) + QLatin1Char('|')
                        + QString::number(sourceOut);
    return cacheFolder(QStringLiteral("Stabilize")) + QLatin1Char('/') + cacheFileKey(key) + QStringLiteral(".trf");
}

QString StabilizationService::workPathFor(const QString &dataPath)
{
    // Expects a name ending in ".trf": "a.trf" becomes "a.partial.trf" in the same folder.
    QString work = dataPath;
    work.chop(QStringLiteral(".trf").size());
    return work + QStringLiteral(".partial.trf");
}

bool StabilizationService::analyze(const QUuid &id, QString *error)
{
    const auto refuse = [error](const QString &message) { return refuseStart(error, message); };
    if (isBusy())
        return refuse(vvs::tr("すでに解析を実行中です"));
    const Clip *clip = project ? project->findClip(id) : nullptr;
    if (!clip)
        return refuse(vvs::tr("クリップを選択してください"));
    if (clip->freezeFrame)
        return refuse(vvs::tr("静止画クリップは補正できません"));
    const MediaAsset *asset = project->asset(clip->assetId);
    if (!asset || asset->kind != MediaKind::Video || asset->missing)
        return refuse(vvs::tr("動画素材のクリップを選択してください"));

    // Stored before the start because onRunFinished needs them. What reaches the clip later is the
    // range analysed here, even if the clip has been trimmed since.
    dataPath = dataPathFor(asset->path, clip->sourceIn, clip->sourceOut);
    clipId = id;
    rangeIn = clip->sourceIn;
    rangeOut = clip->sourceOut;
    rangeDuration = std::max<Tick>(0, rangeOut - rangeIn);

    // The path sits inside a filter string, where backslashes and colons have a meaning of their
    // own, hence forward slashes first and escaping after.
    const QString result = escapeFilterValue(QDir::fromNativeSeparators(workPathFor(dataPath)));
    // The motion data holds one entry per picture, matched to the clip's
    // pictures in order: it must start at the cut, as the render does.
    Tick lead = 0;
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-y")};
    // sourceRangeInput fills lead and prerollPictureStep reads it, so the input must stay ahead of
    // the filter in this chain. The null output discards the pictures, leaving standard output
    // free for the progress lines.
    arguments << sourceRangeInput(*asset, rangeIn, rangeDuration, &lead) << QStringLiteral("-vf")
              << prerollPictureStep(lead) + QStringLiteral("vidstabdetect=shakiness=6:accuracy=15:result=%1").arg(result)
              << QStringLiteral("-an") << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-progress")
              << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << QStringLiteral("-");
    runner->setWatchedInputs({asset->path});
    runner->setWrittenFile(workPathFor(dataPath));
    emit started(clip->name);
    if (!startAnalysisProcess(runner, arguments)) {
        clipId = QUuid();
        return refuse(vvs::tr("FFmpegを起動できません。ffmpegが実行フォルダーにあるか確認してください。"));
    }
    return true;
}

void StabilizationService::onProgressLine(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("out_time_us=(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch() || rangeDuration <= 0)
        return;
    // Ticks count as microseconds here: out_time_us=1000000 in a range of 4000000 gives 25. The
    // clamp covers a time reported beyond the range.
    const qint64 percent = match.captured(1).toLongLong() * 100 / rangeDuration;
    emit progress(int(std::clamp<qint64>(percent, 0, 100)));
}

void StabilizationService::onRunFinished(bool ok, const QString &)
{
    // Cleared before any signal goes out, so a slot that starts the next analysis from finished or
    // failed does not lose its new id.
    const QUuid id = std::exchange(clipId, QUuid());
    const QString work = workPathFor(dataPath);
    QString commitError;
    // The checks run in this order: a failed run or a missing work file never reaches the commit,
    // so the earlier data file stays as it was.
    if (!ok || !QFileInfo::exists(work) || !commitPartialFile(work, dataPath, &commitError)) {
        QFile::remove(work);
        emit failed(runner->failureReasonOr(ok && !commitError.isEmpty() ? commitError
                                                                         : vvs::tr("手ぶれ補正の解析に失敗しました")));
        return;
    }
    // Bookkeeping written past the undo history, like proxy paths.
    if (Clip *clip = project ? project->findClip(id) : nullptr) {
        // The clip is looked up again by id, since it may have been deleted during the run. In
        // that case the data stays in the cache and finished is still emitted.
        clip->stabilizeDataPath = dataPath;
        clip->stabilizeSourceIn = rangeIn;
        clip->stabilizeSourceOut = rangeOut;
        clip->stabilize = true;
        project->markModified();
        emit project->structureChanged();
    }
    emit progress(100);
    emit finished(id);
}

void StabilizationService::cancel()
{
    // Only a running analysis has a work file; the data file a clip refers
    // to is never touched here.
    if (!isBusy())
        return;
    // The process is stopped before its file is removed, as a running ffmpeg could still hold or
    // write it.
    stopAnalysisProcess(runner);
    QFile::remove(workPathFor(dataPath));
    clipId = QUuid();
}

} // namespace vvs
