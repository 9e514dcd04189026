/*
 * Runs one ffmpeg detection at a time over a clip's source range and turns the printed times into
 * sorted timeline times. A request is checked, its clip id, mode and threshold are stored, and the
 * process is started; the rest happens when the runner reports the end. The handler then takes the
 * kept lines, parses them with the stored threshold and emits ranges, times or a failure. Only the
 * id is kept between the two, never a clip pointer, since the project can change while ffmpeg
 * works.
 */
#include "media/services/analysisservice.h"

#include "document/project.h"
#include "media/render/filternumbers.h"
#include "media/render/sourcepreroll.h"
#include "media/services/analysislog.h"
#include "media/services/analysisprocess.h"

#include <algorithm>
#include <utility>

namespace vvs {

// Members are initialised in declaration order, so runner is set before output is built from it;
// swapping the two in the class would hand output an unset pointer.
AnalysisService::AnalysisService(Project *project, QObject *parent)
    : QObject(parent), project(project),
      runner(makeAnalysisRunner(this, &AnalysisService::onRunFinished))
{
}

AnalysisService::~AnalysisService()
{
    // Disconnected first: stopping handles the run's end before it returns, and onRunFinished
    // would then emit from an object being destroyed.
    runner->disconnect(this);
    stopAnalysisProcess(runner);
}

bool AnalysisService::isBusy() const
{
    return runner->isRunning();
}

QStringList detectionArguments(const Clip &clip, const MediaAsset &asset, int mode, double level, double minSilence)
{
    // Times are read from the cut on, so a lead read before it is dropped first.
    Tick lead = 0;
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("info")};
    arguments << sourceRangeInput(asset, clip.sourceIn, std::max<Tick>(0, clip.sourceOut - clip.sourceIn), &lead);
    if (mode == int(AnalysisMode::Silence)) {
        // The picture is not decoded. A minSilence of 0.01 is raised to 0.05 for ffmpeg, while the
        // parser later gets the value as asked.
        arguments << QStringLiteral("-vn") << QStringLiteral("-af")
                  << prerollSoundStep(lead)
                         + QStringLiteral("silencedetect=noise=%1dB:d=%2")
                               .arg(fixedNumber(level, 1), fixedNumber(std::max(minSilence, 0.05), 3));
    } else {
        // The threshold is kept low here and the wanted score is applied to the log afterwards:
        // with level 10, ffmpeg also prints scores of 1 to 10 and parseSceneTimes is given the 10.
        arguments << QStringLiteral("-an") << QStringLiteral("-vf")
                  << prerollPictureStep(lead) + QStringLiteral("scale=320:-2,scdet=threshold=1");
    }
    // Output times let a run that reads past damage be told from a stuck one.
    arguments << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-f") << QStringLiteral("null")
              << QStringLiteral("-");
    return arguments;
}

bool AnalysisService::analyze(const QUuid &id, int analysisMode, double level, double minSilence, QString *error)
{
    const auto refuse = [error](const QString &message) { return refuseStart(error, message); };
    if (isBusy())
        return refuse(tr("An analysis is already running."));
    // A null project, an unknown clip and an unknown asset all fall through to the same refusal.
    const Clip *clip = project ? project->findClip(id) : nullptr;
    const MediaAsset *asset = clip ? project->asset(clip->assetId) : nullptr;
    if (!asset || asset->missing)
        return refuse(tr("Choose a clip first."));
    if (analysisMode == int(AnalysisMode::Silence) && !asset->hasAudio && asset->kind != MediaKind::Audio)
        return refuse(tr("This clip has no sound to look through."));
    if (analysisMode != int(AnalysisMode::Silence) && asset->kind == MediaKind::Audio)
        return refuse(tr("This clip has no picture to look through."));

    clipId = id;
    const bool silence = analysisMode == int(AnalysisMode::Silence);
    mode = int(silence ? AnalysisMode::Silence : AnalysisMode::SceneChanges);
    parameter = silence ? minSilence : level;
    output.start(asset->path);
    emit started(clip->name);
    if (!startAnalysisProcess(runner, detectionArguments(*clip, *asset, mode, level, minSilence))) {
        clipId = QUuid();
        return refuse(tr("FFmpeg could not be started."));
    }
    return true;
}

void AnalysisService::onRunFinished(bool ok, const QString &)
{
    // Cleared before the outcome is looked at, so a failed run leaves neither its clip nor its
    // lines to the next one.
    const QUuid id = std::exchange(clipId, QUuid());
    const QString text = output.take();
    if (!ok) {
        emit failed(runner->failureReasonOr(tr("The analysis did not finish.")));
        return;
    }
    const Clip *clip = project ? project->findClip(id) : nullptr;
    if (!clip)
        return; // removed meanwhile: nothing left to cut or split
    if (mode == int(AnalysisMode::Silence)) {
        QList<std::pair<Tick, Tick>> ranges;
        for (const auto &[from, to] : parseSilenceRanges(text, parameter)) {
            const Tick a = sourceSecondsToTimeline(*clip, from);
            const Tick b = sourceSecondsToTimeline(*clip, to);
            ranges.append({std::min(a, b), std::max(a, b)}); // a reversed clip meets them end first
        }
        // The log follows source time, which runs backwards on the timeline for a reversed clip.
        std::sort(ranges.begin(), ranges.end());
        emit silenceFound(id, ranges);
    } else {
        QList<Tick> times;
        for (double seconds : parseSceneTimes(text, parameter))
            times.append(sourceSecondsToTimeline(*clip, seconds));
        std::sort(times.begin(), times.end());
        emit scenesFound(id, times);
    }
}

void AnalysisService::cancel()
{
    stopAnalysisProcess(runner);
    // Taken only after the stop, so that lines printed up to the end are dropped too.
    output.take();
    clipId = QUuid();
}

} // namespace vvs
