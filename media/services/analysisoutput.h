#pragma once

#include "media/export/ffmpeglogscan.h"

#include <QByteArray>
#include <QString>

class QProcess;

namespace vvs {

class StuckRunWatch;

// What an analysis run prints, read as it comes. Only the lines its readers
// use (the filters' "lavfi." and "silence_" results) are kept; everything
// else only passes through the scanner, which keeps a few lines. A run stuck
// repeating one decode error is stopped, so a damaged source neither runs
// nor grows the log without end.
class AnalysisOutput
{
public:
    explicit AnalysisOutput(QProcess *process);

    // A new run reading this file.
    void start(const QString &inputPath);
    // Reads what the child printed since the last call.
    void read();
    // The kept lines, with the run's last unfinished line; clears them.
    QString take();
    // The file the run was stopped for, or empty.
    QString stuckInput() const { return scan.stuckInput(); }

private:
    void keep(QStringView line);

    QProcess *process;
    FfmpegLogScanner scan;
    StuckRunWatch *watch;
    QString kept;
    QString partial;
};

} // namespace vvs
