/*
 * Polls the log scanner once a second while the child runs, and optionally feeds it the child's
 * error output; either path ends in check(), which kills the child once the scanner names a stuck
 * input.
 */
#include "media/export/stuckrunwatch.h"

#include "media/export/ffmpeglogscan.h"

#include <QProcess>

namespace vvs {

StuckRunWatch::StuckRunWatch(QProcess *process, FfmpegLogScanner *scan, bool readErrorOutput, QObject *parent)
    : QObject(parent)
    , process(process)
    , scan(scan)
{
    silenceTimer.setInterval(1000);
    connect(&silenceTimer, &QTimer::timeout, this, [this] {
        if (this->scan->checkSilence(FfmpegLogScanner::StuckSilenceMs))
            check();
    });
    // The timer starts on this signal, so the watch has to be made before the process is started.
    connect(process, &QProcess::started, &silenceTimer, qOverload<>(&QTimer::start));
    connect(process, &QProcess::finished, &silenceTimer, &QTimer::stop);
    if (readErrorOutput) {
        connect(process, &QProcess::readyReadStandardError, this, [this] {
            // Decoded per chunk: a split character costs at most a glyph of
            // a line that is only searched.
            this->scan->add(QString::fromUtf8(this->process->readAllStandardError()));
            check();
        });
    }
}

void StuckRunWatch::check()
{
    if (!scan->stuckInput().isEmpty() && process->state() == QProcess::Running)
        process->kill();
}

} // namespace vvs
