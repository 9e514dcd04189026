#pragma once

#include "document/model.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vvs {

// What the clip analysis services share about running ffmpeg.

// A process owned by `owner` whose standard error is merged into its output.
QProcess *makeAnalysisProcess(QObject *owner);

// The same, with its output and end delivered to the service's handlers.
template <typename Service>
QProcess *makeAnalysisProcess(Service *owner, void (Service::*onOutput)(),
                              void (Service::*onFinished)(int, QProcess::ExitStatus))
{
    QProcess *process = makeAnalysisProcess(static_cast<QObject *>(owner));
    QObject::connect(process, &QProcess::readyReadStandardOutput, owner, onOutput);
    QObject::connect(process, &QProcess::finished, owner, onFinished);
    return process;
}

// Writes a refused start's reason where the caller asked for it; false.
bool refuseStart(QString *error, const QString &message);

// Starts ffmpeg with the arguments; false when it did not start in 3 s.
bool startAnalysisProcess(QProcess *process, const QStringList &arguments);

// Kills a running process and waits up to 2 s (its finished signal is
// delivered within that wait).
void stopAnalysisProcess(QProcess *process);

// Ticks as seconds with six decimals, for -ss and -t.
QString secondsArgument(Tick ticks);

// The input arguments that read `length` of a source from `from`. A source
// whose seek is not exact is read from earlier, as the render reads it, so
// that decoding starts at a key frame before the cut; *lead receives how much
// earlier, which the run's filters drop first (prerollPictureStep).
QStringList sourceRangeInput(const MediaAsset &asset, Tick from, Tick length, Tick *lead);

} // namespace vvs
