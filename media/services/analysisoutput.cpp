#include "media/services/analysisoutput.h"

#include "media/export/stuckrunwatch.h"

#include <QProcess>

#include <utility>

namespace vvs {

namespace {

// A line longer than any result line is cut here until its end comes.
constexpr qsizetype LongestLine = 4096;

bool isResultLine(QStringView line)
{
    return line.contains(QLatin1String("lavfi.")) || line.contains(QLatin1String("silence_"));
}

} // namespace

AnalysisOutput::AnalysisOutput(QProcess *process)
    : process(process), watch(new StuckRunWatch(process, &scan, false, process))
{
}

void AnalysisOutput::start(const QString &inputPath)
{
    scan.startRun({inputPath});
    kept.clear();
    partial.clear();
}

void AnalysisOutput::read()
{
    const QString text = QString::fromUtf8(process->readAllStandardOutput());
    if (text.isEmpty())
        return;
    scan.add(text);
    partial += text;
    qsizetype from = 0;
    for (qsizetype end = partial.indexOf(QLatin1Char('\n')); end >= 0;
         end = partial.indexOf(QLatin1Char('\n'), from)) {
        keep(QStringView(partial).mid(from, end - from + 1));
        from = end + 1;
    }
    partial.remove(0, from);
    if (partial.size() > LongestLine)
        partial.truncate(LongestLine);
    watch->check();
}

QString AnalysisOutput::take()
{
    keep(partial);
    partial.clear();
    return std::exchange(kept, QString());
}

void AnalysisOutput::keep(QStringView line)
{
    if (isResultLine(line))
        kept += line;
}

} // namespace vvs
