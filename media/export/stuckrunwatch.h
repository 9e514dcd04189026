#pragma once

#include <QObject>
#include <QTimer>

class QProcess;

namespace vvs {

class FfmpegLogScanner;

// Ends an ffmpeg child that is stuck on an input it cannot decode: one that
// keeps repeating the same decode error, or that went silent after an error
// while opening its inputs. Either would run, and grow, until stopped. The
// scanner is fed by the owner (or, with readErrorOutput, by the watch from
// the child's error channel, so that output never piles up unread); its
// stuckInput() then names the file.
class StuckRunWatch : public QObject
{
    Q_OBJECT

public:
    StuckRunWatch(QProcess *process, FfmpegLogScanner *scan, bool readErrorOutput, QObject *parent = nullptr);

    // Kills the child when the scanner now knows it is stuck.
    void check();

private:
    QProcess *process;
    FfmpegLogScanner *scan;
    QTimer silenceTimer;
};

} // namespace vvs
