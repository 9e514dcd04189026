/*
 * Starts and stops ffmpeg for the analysis services and builds the input arguments that limit a
 * run to one stretch of a source.
 */
#include "media/services/analysisprocess.h"

#include "media/render/filternumbers.h"
#include "media/render/sourcepreroll.h"
#include "media/services/ffmpegprogram.h"

namespace vvs {

bool startAnalysisProcess(ProcessRunner *runner, const QStringList &arguments)
{
    return runner->start(ffmpegExecutable(), arguments);
}

void stopAnalysisProcess(ProcessRunner *runner)
{
    runner->stopNow();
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
    // The length grows by the lead, so the end stays put: 4 s from 10 s with a 2 s lead becomes
    // -ss 8 and -t 6.
    return {QStringLiteral("-ss"), secondsArgument(from - *lead), QStringLiteral("-t"),
            secondsArgument(length + *lead), QStringLiteral("-i"), asset.path};
}

} // namespace vvs
