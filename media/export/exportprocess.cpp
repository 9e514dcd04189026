#include "media/export/exportprocess.h"

#include "media/export/exportprogress.h"
#include "media/export/filtergraphfile.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/processrunner.h"

#include <QFile>

namespace vvs {

ExportProcess::ExportProcess(QObject *parent) : QObject(parent), runner(new ProcessRunner(this))
{
    runner->setStallLimit(StallLimitMs);
    connect(runner, &ProcessRunner::progressLine, this, &ExportProcess::progressLine);
    connect(runner, &ProcessRunner::logLine, this, &ExportProcess::logText);
    connect(runner, &ProcessRunner::finished, this, [this](bool ok) { complete(ok); });
}

ExportProcess::~ExportProcess()
{
    abandon();
}

void ExportProcess::setStallLimit(int ms)
{
    runner->setStallLimit(ms);
}

bool ExportProcess::isRunning() const
{
    return runner->isRunning();
}

QString ExportProcess::startFailureMessage() const
{
    return runner->startFailureMessage();
}

const FfmpegLogScanner &ExportProcess::scan() const
{
    return runner->scan();
}

void ExportProcess::clearScan()
{
    runner->clearScan();
}

QString ExportProcess::outputFailure() const
{
    return runner->failureReasonOr(QString());
}

bool ExportProcess::start(const ExportRun &run)
{
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-y")};
    args << run.inputArgs;
    removeGraphFile();
    if (!run.filterGraph.isEmpty())
        args << filterGraphArguments(run.filterGraph, &graphFilePath);
    // The target is the last output argument; progress options go before it.
    args << run.outputArgs.mid(0, run.outputArgs.size() - 1);
    args << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-nostats")
         << run.outputArgs.last();

    const QString program = ffmpegExecutable();
    emit logText(QStringLiteral("$ %1 %2").arg(program, args.join(QLatin1Char(' '))));
    if (!graphFilePath.isEmpty())
        emit logText(QStringLiteral("filter_complex (%1 chars) -> %2").arg(run.filterGraph.size()).arg(graphFilePath));

    runner->setWatchedInputs(FfmpegLogScanner::inputPaths(run.inputArgs));
    runner->setCheckedOutput(run.checkedOutput);
    runner->setStallWatchAfterFirstProgress(run.readsWholeInputFirst);
    runner->setWrittenFile(run.outputArgs.last());
    if (!runner->start(program, args)) {
        emit logText(runner->startFailureMessage());
        removeGraphFile();
        return false;
    }
    return true;
}

void ExportProcess::stop()
{
    // The window counts on a stopped export being over when cancel returns;
    // a killed child is only reaped, which takes a moment.
    runner->stopNow();
}

void ExportProcess::abandon()
{
    runner->abandon();
    removeGraphFile();
}

void ExportProcess::progressLine(const QString &line)
{
    // A run stuck on an input repeats its error for as long as it is let:
    // that is left out of the log.
    if (!runner->scan().stuckInput().isEmpty())
        return;
    emit logText(line);
    const Tick runTime = exportProgressTime(line);
    if (runTime >= 0)
        emit progressed(runTime);
}

void ExportProcess::complete(bool ok)
{
    removeGraphFile();
    emit finished(ok, runner->exitCode());
}

void ExportProcess::removeGraphFile()
{
    if (!graphFilePath.isEmpty())
        QFile::remove(graphFilePath);
    graphFilePath.clear();
}

} // namespace vvs
