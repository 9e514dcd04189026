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
      process(makeAnalysisProcess(this, &StabilizationService::onOutput, &StabilizationService::onProcessFinished))
{
}

StabilizationService::~StabilizationService()
{
    process->disconnect(this);
    if (isBusy()) {
        stopAnalysisProcess(process);
        QFile::remove(workPathFor(dataPath));
    }
}

QString StabilizationService::dataPathFor(const QString &assetPath, Tick sourceIn, Tick sourceOut)
{
    const QString key = assetPath + QLatin1Char('|') + QString::number(sourceIn) + QLatin1Char('|')
                        + QString::number(sourceOut);
    return cacheFolder(QStringLiteral("Stabilize")) + QLatin1Char('/') + cacheFileKey(key) + QStringLiteral(".trf");
}

QString StabilizationService::workPathFor(const QString &dataPath)
{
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

    dataPath = dataPathFor(asset->path, clip->sourceIn, clip->sourceOut);
    clipId = id;
    rangeIn = clip->sourceIn;
    rangeOut = clip->sourceOut;
    rangeDuration = std::max<Tick>(0, rangeOut - rangeIn);

    const QString result = escapeFilterValue(QDir::fromNativeSeparators(workPathFor(dataPath)));
    // The motion data holds one entry per picture, matched to the clip's
    // pictures in order: it must start at the cut, as the render does.
    Tick lead = 0;
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-y")};
    arguments << sourceRangeInput(*asset, rangeIn, rangeDuration, &lead) << QStringLiteral("-vf")
              << prerollPictureStep(lead) + QStringLiteral("vidstabdetect=shakiness=6:accuracy=15:result=%1").arg(result)
              << QStringLiteral("-an") << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-progress")
              << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << QStringLiteral("-");
    emit started(clip->name);
    if (!startAnalysisProcess(process, arguments)) {
        clipId = QUuid();
        return refuse(vvs::tr("FFmpegを起動できません。ffmpegが実行フォルダーにあるか確認してください。"));
    }
    return true;
}

void StabilizationService::onOutput()
{
    static const QRegularExpression pattern(QStringLiteral("out_time_us=(\\d+)"));
    const QString text = QString::fromUtf8(process->readAllStandardOutput());
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || rangeDuration <= 0)
        return;
    const qint64 percent = match.captured(1).toLongLong() * 100 / rangeDuration;
    emit progress(int(std::clamp<qint64>(percent, 0, 100)));
}

void StabilizationService::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QUuid id = std::exchange(clipId, QUuid());
    const QString work = workPathFor(dataPath);
    bool ok = exitStatus == QProcess::NormalExit && exitCode == 0 && QFileInfo::exists(work);
    if (ok)
        ok = commitPartialFile(work, dataPath);
    if (!ok) {
        QFile::remove(work);
        emit failed(vvs::tr("手ぶれ補正の解析に失敗しました"));
        return;
    }
    // Bookkeeping written past the undo history, like proxy paths.
    if (Clip *clip = project ? project->findClip(id) : nullptr) {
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
    stopAnalysisProcess(process);
    QFile::remove(workPathFor(dataPath));
    clipId = QUuid();
}

} // namespace vvs
