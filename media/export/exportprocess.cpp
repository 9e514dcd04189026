#include "media/export/exportprocess.h"

#include "media/export/exportprogress.h"
#include "media/export/filtergraphfile.h"
#include "media/export/startfailure.h"
#include "media/export/stuckrunwatch.h"
#include "media/services/childlifetime.h"
#include "media/services/ffmpegprogram.h"

#include <QFile>

namespace vvs {

namespace {

constexpr int StartTimeoutMs = 3000;

} // namespace

ExportProcess::ExportProcess(QObject *parent)
    : QObject(parent)
    , process(new QProcess(this))
{
    endWithThisProgram(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, &ExportProcess::readOutput);
    connect(process, &QProcess::finished, this, &ExportProcess::complete);
    stuckWatch = new StuckRunWatch(process, &logScan, false, this);
}

ExportProcess::~ExportProcess()
{
    abandon(0);
}

bool ExportProcess::isRunning() const
{
    return process->state() != QProcess::NotRunning;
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

    outputDecoder.resetState();
    logScan.startRun(FfmpegLogScanner::inputPaths(run.inputArgs));
    startFailure.clear();
    process->start(program, args);
    if (!process->waitForStarted(StartTimeoutMs)) {
        startFailure = ffmpegStartFailureMessage(*process, args);
        emit logText(process->errorString());
        abandon(-1);
        return false;
    }
    return true;
}

void ExportProcess::stop(int graceMs)
{
    if (!isRunning())
        return;
    process->terminate();
    if (!process->waitForFinished(graceMs))
        process->kill();
}

void ExportProcess::abandon(int waitMs)
{
    if (isRunning()) {
        const QSignalBlocker quiet(process);
        process->kill();
        process->waitForFinished(waitMs);
    }
    removeGraphFile();
}

void ExportProcess::readOutput()
{
    const QString chunk = outputDecoder.decode(process->readAllStandardOutput());
    logScan.add(chunk);
    // ffmpeg would go on repeating the error for as long as it is let.
    stuckWatch->check();
    if (!logScan.stuckInput().isEmpty())
        return;
    const QString trimmed = chunk.trimmed();
    if (!trimmed.isEmpty())
        emit logText(trimmed);
    const Tick runTime = exportProgressTime(chunk);
    if (runTime >= 0)
        emit progressed(runTime);
}

void ExportProcess::complete(int exitCode, QProcess::ExitStatus exitStatus)
{
    removeGraphFile();
    emit finished(exitStatus == QProcess::NormalExit && exitCode == 0, exitCode);
}

void ExportProcess::removeGraphFile()
{
    if (!graphFilePath.isEmpty())
        QFile::remove(graphFilePath);
    graphFilePath.clear();
}

} // namespace vvs
