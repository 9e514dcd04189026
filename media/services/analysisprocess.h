#pragma once

#include "document/model.h"
#include "media/services/processrunner.h"

#include <QString>
#include <QStringList>

namespace vvs {

// What the clip analysis services share about running ffmpeg.

// A runner owned by the service, its end delivered to the service's handler.
template <typename Service>
ProcessRunner *makeAnalysisRunner(Service *owner, void (Service::*onFinished)(bool, const QString &))
{
    auto *runner = new ProcessRunner(owner);
    QObject::connect(runner, &ProcessRunner::finished, owner, onFinished);
    return runner;
}

// Writes a refused start's reason where the caller asked for it; false.
bool refuseStart(QString *error, const QString &message);

// Starts ffmpeg with the arguments; false when it did not start.
bool startAnalysisProcess(ProcessRunner *runner, const QStringList &arguments);

// Ends a running analysis at once, its end handled before this returns: the
// window counts on a stopped analysis being over (a killed child is only
// reaped, which takes a moment).
void stopAnalysisProcess(ProcessRunner *runner);

// Ticks as seconds with six decimals, for -ss and -t.
QString secondsArgument(Tick ticks);

// The input arguments that read `length` of a source from `from`. A source
// whose seek is not exact is read from earlier, as the render reads it, so
// that decoding starts at a key frame before the cut; *lead receives how much
// earlier, which the run's filters drop first (prerollPictureStep).
QStringList sourceRangeInput(const MediaAsset &asset, Tick from, Tick length, Tick *lead);

} // namespace vvs
