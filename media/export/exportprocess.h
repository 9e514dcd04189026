#pragma once

#include "document/model.h"
#include "media/export/ffmpeglogscan.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace vvs {

class StuckRunWatch;

// One ffmpeg run of an export: the arguments before and after the graph
// (none for a run without one) and the length of output it writes.
struct ExportRun
{
    QStringList inputArgs;
    QString filterGraph;
    QStringList outputArgs;
    Tick duration = 0;
};

// One ffmpeg child of an export at a time: starts a run (a long graph goes
// through a script file, removed when the run ends), passes its output on as
// log text and progress, and keeps reading it for why a run failed and for
// damaged inputs across all the runs it makes.
class ExportProcess : public QObject
{
    Q_OBJECT

public:
    explicit ExportProcess(QObject *parent = nullptr);
    ~ExportProcess() override;

    // False when ffmpeg could not be started; nothing is left running then,
    // and startFailureMessage() says why.
    bool start(const ExportRun &run);
    QString startFailureMessage() const { return startFailure; }
    bool isRunning() const;
    // Ends the run: asks first, then kills. finished() still arrives.
    void stop(int graceMs);
    // Ends the run at once without a finished(), as when the export itself goes.
    void abandon(int waitMs);

    // Read across every run since the last clearScan().
    const FfmpegLogScanner &scan() const { return logScan; }
    void clearScan() { logScan = FfmpegLogScanner(); }

signals:
    // The command line as it was started, then the output as it comes.
    void logText(const QString &text);
    // How far the run has written, in its own output time.
    void progressed(Tick runTime);
    void finished(bool ok, int exitCode);

private:
    void readOutput();
    void complete(int exitCode, QProcess::ExitStatus exitStatus);
    void removeGraphFile();

    QProcess *process = nullptr;
    QString graphFilePath;
    QString startFailure;
    QStringDecoder outputDecoder{QStringDecoder::Utf8};
    FfmpegLogScanner logScan;
    StuckRunWatch *stuckWatch = nullptr;
};

} // namespace vvs
