#pragma once

#include "document/model.h"
#include "media/export/exportlog.h"
#include "media/export/ffmpeglogscan.h"
#include "media/export/exportsettings.h"
#include "media/export/filtergraphfile.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <vector>

namespace vvs {

class Project;
struct RenderGraph;

// Runs one export: checks the settings, builds the render graph, lets ffmpeg
// write a partial file (or a hidden work folder of PNG frames) next to the
// destination and, only when ffmpeg succeeded, moves the result into place.
// The destination is never touched by a failed or stopped run.
class ExportService : public QObject
{
    Q_OBJECT

public:
    explicit ExportService(QObject *parent = nullptr);
    ~ExportService() override;

    // True when ffmpeg was started; the outcome then arrives as finished().
    // False leaves no process and no files behind, with the reason in *error.
    bool start(const Project &project, const QString &outputPath, QString *error, const ExportSettings &settings);
    void cancel();
    bool isRunning() const;
    // Whether the last run was ended by cancel().
    bool wasCancelled() const { return cancelled; }

    // Graphs longer than this go to ffmpeg through a script file.
    static constexpr qsizetype MaxInlineGraphLength = MaxInlineFilterGraphLength;

    // ffmpeg keeps every input's decoder for the whole run (about 45 MB each
    // at 1080p). A video export that would open more inputs than this is
    // rendered in time windows that each open fewer, then joined.
    static constexpr int MaxInputsPerRun = 32;
    void setMaxInputsPerRun(int count) { maxInputsPerRun = count; }

signals:
    void progress(int percent);
    void logLine(const QString &line);
    void finished(bool ok, const QString &message);

private:
    // One ffmpeg run of an export: the arguments before and after the graph
    // (none for a run without one) and the length of output it writes.
    struct Run
    {
        QStringList inputArgs;
        QString filterGraph;
        QStringList outputArgs;
        Tick duration = 0;
    };

    bool planWindowedRuns(const Project &project, const ExportSettings &settings, const RenderGraph &whole,
                          const QString &target, QString *error);
    bool startRun(std::size_t index);
    void readProgress();
    void complete(int exitCode, QProcess::ExitStatus exitStatus);
    void log(const QString &line);
    bool prepareOutputTarget(const ExportSettings &settings, QString *target, QString *error);
    void removeRunFiles();

    QProcess *process = nullptr;
    std::vector<Run> runs;
    std::size_t runIndex = 0;
    Tick runsDone = 0;  // output length of the runs already finished
    Tick runsTotal = 0;
    int lastPercent = 0;
    int maxInputsPerRun = MaxInputsPerRun;
    QString windowsDir; // hidden work folder of a windowed export
    QString graphFilePath;
    QString outputPath;
    QString partialPath;
    QString partialFramesDir;
    bool cancelled = false;
    QString notice;
    QStringDecoder outputDecoder{QStringDecoder::Utf8};
    FfmpegLogScanner logScan;
    ExportLog exportLog;
};

// The image2 file pattern of a PNG sequence target: the last %d-style
// number pattern is kept and every other "%" doubled, so the files come out
// with exactly the chosen names.
QString pngSequencePattern(const QString &path);

// Inserts "-threads <count>" before every "-i" of an input argument list.
QStringList withDecoderThreads(const QStringList &inputArgs, int count);

} // namespace vvs
