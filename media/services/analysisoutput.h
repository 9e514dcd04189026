#pragma once

#include <QString>
#include <QStringView>

namespace vvs {

class ProcessRunner;

// What an analysis run prints, read as it comes on either channel. Only the
// lines its readers use (the filters' "lavfi." and "silence_" results) are
// kept; everything else only passes through the runner, which keeps a few
// lines. A run stuck repeating one decode error of the analysed file is
// stopped by the runner, so a damaged source neither runs nor grows the log
// without end.
class AnalysisOutput
{
public:
    explicit AnalysisOutput(ProcessRunner *runner);

    // A new run reading this file.
    void start(const QString &inputPath);
    // The kept lines; clears them.
    QString take();
    // The file the run was stopped for, or empty.
    QString stuckInput() const;

private:
    void keep(QStringView line);

    ProcessRunner *runner;
    QString kept;
};

} // namespace vvs
