#pragma once

#include "media/export/exportsettings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace vvs {

class ExportService;
class Project;
class SourceCheck;
class SourceRecheck;
struct ExportPreset;

enum class BatchJobStatus : std::int32_t { Queued = 0, Running = 1, Done = 2, Failed = 3 };

// One saved project of a batch, the file name it is written under and its
// destination preset.
struct BatchJob
{
    QString projectPath;
    QString outputName;      // base name without folder or extension; cleaned before use
    std::int32_t presetIndex = 0; // row of exportPresets()
    QString outputPath;      // set when the batch starts
    BatchJobStatus status = BatchJobStatus::Queued;
    QString message;         // the last result or error text
};

// Exports a queue of saved projects one after another into one folder, each
// through the service's own ExportService, under names that no file of the
// folder and no earlier job already has.
class BatchExportService : public QObject
{
    Q_OBJECT

public:
    explicit BatchExportService(QObject *parent = nullptr);
    ~BatchExportService() override;

    // True when the batch began; jobs whose start was refused are already
    // Failed then, and a batch of only such jobs has already finished.
    // False runs nothing, with the reason in *error.
    bool start(const QList<BatchJob> &jobs, const QString &folder, QString *error = nullptr);
    // Ends the batch: the current job is cancelled, later ones stay Queued.
    void stop();
    bool isRunning() const;

    const QList<BatchJob> &jobs() const { return queue; }

signals:
    void jobChanged(int index);
    void progress(int percent);
    void finished(int done, int failed, bool stopped);

private:
    bool prepareJobs(const QString &folder, QString *error);
    void runNextJob();
    // The loaded project's sources are read again first, without waiting:
    // true when that began, and its end starts the export.
    bool readSources();
    void onSourcesRead();
    // Starts the export of the loaded project; false (the job Failed) when
    // a source is unusable or the export was refused.
    bool startLoadedExport();
    QString withOfflineNote(const QString &message) const;
    void jobProgress(int percent);
    void jobFinished(bool ok, const QString &message);
    void finishStopped();
    int countJobs(BatchJobStatus status) const;
    void setJob(BatchJobStatus status, const QString &message);

    QList<BatchJob> queue;
    ExportService *exporter;
    SourceRecheck *sourceRecheck;
    // The current job's project while its sources are read.
    std::unique_ptr<Project> loaded;
    QPointer<SourceCheck> sourceCheck;
    // What the read found of the current job's sources.
    QStringList unusableSources;
    QString offlineNote;
    int currentIndex = -1;
    bool stopRequested = false;
};

// A file name with the characters no file name may hold turned into "_",
// white space trimmed and trailing dots removed; "untitled" when empty.
QString cleanedFileName(const QString &name);

// The first free output path in the folder for the name and preset:
// "stem", then "stem (2)" up to "stem (1000)", with "_%05d" before the
// extension for PNG sequences. Free means not in `taken` and no file of that
// name (for a sequence: no frame of that pattern) in the folder. Empty when
// none is free. presetIndex must be a row of exportPresets().
QString batchOutputPath(const QString &folder, const QString &name, int presetIndex, const QStringList &taken);

// The export settings of a batch job: the preset's format, size, rate and
// quality on the CPU, whole timeline.
ExportSettings batchExportSettings(const ExportPreset &preset);

// "2 sources offline: a.mp4, b.mp4" for the offline sources the timeline
// uses (rendered as black or silence); empty when there are none.
QString offlineSourcesNote(const Project &project);

// Overall percent while job `index` of `count` is at `jobPercent`.
int batchPercent(int jobPercent, int index, int count);

} // namespace vvs
