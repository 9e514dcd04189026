/*
 * Collects the filter result lines a process runner emits, from both its progress and log signals,
 * into one newline-separated text. Call start before each run to drop old lines, and take
 * afterwards, which hands over the text and leaves the store empty.
 */
#include "media/services/analysisoutput.h"

#include "media/services/processrunner.h"

#include <utility>

namespace vvs {

namespace {

bool isResultLine(QStringView line)
{
    return line.contains(QLatin1String("lavfi.")) || line.contains(QLatin1String("silence_"));
}

} // namespace

AnalysisOutput::AnalysisOutput(ProcessRunner *runner) : runner(runner)
{
    // The lambda holds this object's address and the connections last as long as runner, so this
    // object must stay in place while runner can emit.
    const auto keepLine = [this](const QString &line) { keep(line); };
    QObject::connect(runner, &ProcessRunner::progressLine, runner, keepLine);
    QObject::connect(runner, &ProcessRunner::logLine, runner, keepLine);
}

void AnalysisOutput::start(const QString &inputPath)
{
    runner->setWatchedInputs({inputPath});
    kept.clear();
}

QString AnalysisOutput::take()
{
    return std::exchange(kept, QString());
}

QString AnalysisOutput::stuckInput() const
{
    return runner->scan().stuckInput();
}

void AnalysisOutput::keep(QStringView line)
{
    if (isResultLine(line)) {
        kept += line;
        kept += QLatin1Char('\n');
    }
}

} // namespace vvs
