#include "media/services/analysisprocess.h"

#include "media/render/filternumbers.h"
#include "media/render/sourcepreroll.h"
#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"

#include <QProcess>

namespace vvs {

QProcess *makeAnalysisProcess(QObject *owner)
{
    auto *process = new QProcess(owner);
    endWithThisProgram(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    return process;
}

bool startAnalysisProcess(QProcess *process, const QStringList &arguments)
{
    process->start(ffmpegExecutable(), arguments);
    return process->waitForStarted(3000);
}

void stopAnalysisProcess(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->kill();
    process->waitForFinished(2000);
}

bool refuseStart(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString secondsArgument(Tick ticks)
{
    return fixedNumber(double(ticks) / TicksPerSecond, 6);
}

QStringList sourceRangeInput(const MediaAsset &asset, Tick from, Tick length, Tick *lead)
{
    *lead = seekPreroll(asset, from);
    return {QStringLiteral("-ss"), secondsArgument(from - *lead), QStringLiteral("-t"),
            secondsArgument(length + *lead), QStringLiteral("-i"), asset.path};
}

} // namespace vvs
