#include "media/services/blockingrun.h"

#include "media/export/ffmpeglogscan.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

namespace vvs {

namespace {

constexpr int KillWaitMs = 2000;
// waitForReadyRead wakes only for the current read channel; the other one is
// read into QProcess's buffer meanwhile. Short waits keep that to a sliver.
constexpr qint64 SliceMs = 20;

} // namespace

bool waitReadingOutput(QProcess &process, FfmpegLogScanner &scan, int timeoutMs,
                       const std::function<void(const QByteArray &)> &readOutput)
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto drain = [&] {
        if (readOutput) {
            const QByteArray output = process.readAllStandardOutput();
            if (!output.isEmpty())
                readOutput(output);
        }
        const QByteArray errors = process.readAllStandardError();
        if (!errors.isEmpty())
            scan.add(QString::fromUtf8(errors));
    };
    // Error output is the one that can pile up without end: wake for it.
    process.setReadChannel(QProcess::StandardError);
    for (;;) {
        drain();
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired() || !scan.stuckInput().isEmpty()) {
            process.kill();
            process.waitForFinished(KillWaitMs);
            drain();
            return false;
        }
        const int slice = int(std::clamp<qint64>(deadline.remainingTime(), 1, SliceMs));
        // False at once when the error channel has closed: wait on the end itself.
        if (!process.waitForReadyRead(slice) && process.state() != QProcess::NotRunning)
            process.waitForFinished(slice);
    }
    drain();
    return process.error() != QProcess::FailedToStart;
}

} // namespace vvs
