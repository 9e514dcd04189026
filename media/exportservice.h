#pragma once

#include "document/model.h"
#include "media/exportlog.h"
#include "media/exportsettings.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace vvs {

class Project;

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

    // Graphs longer than this go to ffmpeg through a script file.
    static constexpr qsizetype MaxInlineGraphLength = 24000;

signals:
    void progress(int percent);
    void logLine(const QString &line);
    void finished(bool ok, const QString &message);

private:
    void readProgress();
    void complete(int exitCode, QProcess::ExitStatus exitStatus);
    void log(const QString &line);
    bool prepareOutputTarget(const ExportSettings &settings, QString *target, QString *error);
    QString writeGraphFile(const QString &graph) const;
    void removeRunFiles();

    QProcess *process = nullptr;
    Tick durationUs = 0;
    QString graphFilePath;
    QString outputPath;
    QString partialPath;
    QString partialFramesDir;
    bool cancelled = false;
    QString notice;
    QStringDecoder outputDecoder{QStringDecoder::Utf8};
    ExportLog exportLog;
};

// The image2 file pattern of a PNG sequence target: the last %d-style
// number pattern is kept and every other "%" doubled, so the files come out
// with exactly the chosen names.
QString pngSequencePattern(const QString &path);

// Inserts "-threads <count>" before every "-i" of an input argument list.
QStringList withDecoderThreads(const QStringList &inputArgs, int count);

} // namespace vvs
