/*
 * Exports a list of projects one after another through a single exporter. start() checks the whole
 * list and gives each job a free output path; then each project is loaded, its source files are
 * read again, and the export is started. Reading and exporting end in slots, onSourcesRead() and
 * jobFinished(), which move the batch on. currentIndex ties these steps together: it is the row
 * being worked on, and -1 once a batch has ended. A stop is a flag that the steps look at, so a
 * batch can end between jobs as well as within one.
 */
#include "media/export/batchexportservice.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "media/export/exportformats.h"
#include "media/export/exportservice.h"
#include "document/sourcefacts.h"
#include "media/services/sourcerecheck.h"

#include <QDir>
#include <QSet>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace vvs {

namespace {

// The highest number tried in "name (n)". When that is taken too, batchOutputPath() returns an
// empty path and prepareJobs() refuses the batch.
constexpr int LastNumber = 1000;

bool isPresetRow(int presetIndex)
{
    return presetIndex >= 0 && presetIndex < exportPresets().size();
}

const VideoExportFormat &presetFormat(const ExportPreset &preset)
{
    return videoExportFormats().at(preset.formatIndex);
}

// True when the folder holds a frame of the sequence "<base>_%05d<extension>".
bool holdsFrameOf(const QStringList &folderNames, const QString &base, const QString &extension)
{
    // "%05d" pads to five digits but does not cut longer numbers, so frame 100000 has six and the
    // pattern accepts five or more. Escaping keeps the brackets of a base such as "clip (2)"
    // literal.
    const QRegularExpression frame(QStringLiteral("^%1_\\d{5,}%2$")
                                       .arg(QRegularExpression::escape(base), QRegularExpression::escape(extension)));
    return std::any_of(folderNames.cbegin(), folderNames.cend(),
                       [&frame](const QString &name) { return frame.match(name).hasMatch(); });
}

} // namespace

// Replaces forbidden and control characters by "_", trims, then drops dots at the end: "a/b?."
// becomes "a_b_." and then "a_b_". A name of dots or spaces alone ends up empty and becomes
// "untitled". The percent sign is replaced because a picture sequence's path is itself a pattern
// with "%05d" in it.
QString cleanedFileName(const QString &name)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*%");
    QString cleaned = name;
    for (QChar &c : cleaned) {
        if (c.unicode() < 32 || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    cleaned = cleaned.trimmed();
    while (cleaned.endsWith(QLatin1Char('.')))
        cleaned.chop(1);
    return cleaned.isEmpty() ? QStringLiteral("untitled") : cleaned;
}

// Tries "name", "name (2)", "name (3)" and so on until one is free both in `taken` and on disk.
// The preset index must have been checked before, as it is used here without a test.
QString batchOutputPath(const QString &folder, const QString &name, int presetIndex, const QStringList &taken)
{
    const VideoExportFormat &format = presetFormat(exportPresets().at(presetIndex));
    const bool frames = format.container == ExportContainer::PngSequence;
    const QString stem = cleanedFileName(name);
    // Read once for all the numbers tried. Hidden files are included because a name starting with
    // a dot gives hidden frames on Unix.
    const QStringList folderNames = frames ? QDir(folder).entryList(QDir::Files | QDir::Hidden) : QStringList();

    for (int number = 1; number <= LastNumber; ++number) {
        const QString base = number == 1 ? stem : QStringLiteral("%1 (%2)").arg(stem).arg(number);
        const QString candidate =
            folder + QLatin1Char('/') + base + (frames ? QStringLiteral("_%05d") : QString()) + format.extension;
        // Paths promised to other jobs are not on disk yet, so the file check below would miss
        // them.
        if (taken.contains(candidate))
            continue;
        // No file bears the pattern's own name, so a sequence counts as existing as soon as one of
        // its frames does.
        if (frames ? holdsFrameOf(folderNames, base, format.extension) : QFileInfo::exists(candidate))
            continue;
        return candidate;
    }
    return {};
}

ExportSettings batchExportSettings(const ExportPreset &preset)
{
    const VideoExportFormat &format = presetFormat(preset);
    ExportSettings settings;
    settings.codec = format.codec;
    settings.container = format.container;
    settings.encoder = EncoderVendor::Software; // batch jobs always use the CPU
    // A preset without a positive CRF leaves the quality to the format's default.
    settings.crf = preset.crf > 0 ? preset.crf : format.defaultCrf;
    settings.rangeStart = -1;
    settings.rangeEnd = -1;
    settings.audioOnly = false;
    settings.audioFormat = AudioExportKind::Aac;
    settings.width = preset.width;
    settings.height = preset.height;
    settings.fps = preset.fps;
    settings.videoBitrateKbps = 0;
    settings.audioBitrateKbps = 0;
    return settings;
}

// Names each missing file once, however many clips use it. Hidden clips and tracks other than
// video and audio do not count; the result is empty when nothing is missing.
QString offlineSourcesNote(const Project &project)
{
    QStringList names;
    QSet<QUuid> seen;
    for (const Track &track : project.tracks) {
        if (track.kind != TrackKind::Video && track.kind != TrackKind::Audio)
            continue;
        for (const Clip &clip : track.clips) {
            const MediaAsset *asset = project.asset(clip.assetId);
            if (!asset || !asset->missing || clip.hidden || seen.contains(asset->id))
                continue;
            seen.insert(asset->id);
            names << QFileInfo(asset->path).fileName();
        }
    }
    if (names.isEmpty())
        return {};
    const QString list = names.join(QStringLiteral(", "));
    if (names.size() == 1)
        return vvs::tr("オフラインの素材が1つあります: %1").arg(list);
    return vvs::tr("オフラインの素材が%1つあります: %2").arg(names.size()).arg(list);
}

// Each job fills an equal share of the bar. Job 1 of 4 (counted from 0) at 50 percent gives 12.5 +
// 25 = 37.5, truncated to 37.
int batchPercent(int jobPercent, int index, int count)
{
    if (count <= 0)
        return 0;
    const double share = 100.0 / count;
    return static_cast<int>(jobPercent * share / 100.0 + index * share);
}

BatchExportService::BatchExportService(QObject *parent)
    : QObject(parent)
    , exporter(new ExportService(this))
    , sourceRecheck(new SourceRecheck(this))
{
    // A batch shows no pictures; only the facts of the files count.
    sourceRecheck->setMakesPictures(false);
    connect(sourceRecheck, &SourceRecheck::probed, this, [this](const QUuid &assetId, const MediaAsset &fresh) {
        // `loaded` is null once the export has taken the project, and a result for another project
        // finds no asset here. The path is compared so that facts of one file are not given to an
        // asset that points to another.
        MediaAsset *asset = loaded ? loaded->asset(assetId) : nullptr;
        if (asset && asset->path == fresh.path)
            takeSourceFacts(*asset, fresh);
    });
    // A file replaced by one that is no medium any more is never exported
    // from its old record.
    connect(sourceRecheck, &SourceRecheck::unusable, this,
            [this](const QUuid &assetId, const QString &path, const QString &reason) {
                if (loaded && loaded->asset(assetId))
                    unusableSources << vvs::tr("「%1」は使えないファイルに差し替えられています: %2")
                                           .arg(QFileInfo(path).fileName(), reason);
            });
    connect(exporter, &ExportService::progress, this, &BatchExportService::jobProgress);
    connect(exporter, &ExportService::finished, this, &BatchExportService::jobFinished);
    // The names were free when the batch began; one taken meanwhile (by
    // another editor's batch into the same folder) is never replaced.
    exporter->setKeepExistingFiles([this](const QString &taken) {
        if (!isRunning())
            return QString();
        // Later jobs' paths are excluded as well, so the replacement name does not take one that
        // is still to be written.
        QStringList takenPaths{taken};
        for (const BatchJob &job : std::as_const(queue))
            takenPaths << job.outputPath;
        const BatchJob &job = queue.at(currentIndex);
        return batchOutputPath(QFileInfo(taken).absolutePath(), job.outputName, job.presetIndex, takenPaths);
    });
}

BatchExportService::~BatchExportService() = default;

bool BatchExportService::isRunning() const
{
    return currentIndex >= 0 && currentIndex < queue.size();
}

bool BatchExportService::start(const QList<BatchJob> &jobs, const QString &folder, QString *error)
{
    if (isRunning()) {
        if (error)
            *error = tr("まとめて書き出しはすでに動いています");
        return false;
    }
    queue = jobs;
    if (!prepareJobs(folder, error))
        return false;
    stopRequested = false;
    // The flag is cleared and the index set before the first signal, so a slot of progress(0) may
    // call stop() and runNextJob() then ends the batch. When every job fails at once, finished()
    // is emitted before start() returns.
    currentIndex = 0;
    emit progress(0);
    runNextJob();
    return true;
}

bool BatchExportService::prepareJobs(const QString &folder, QString *error)
{
    auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (queue.isEmpty())
        return refuse(tr("書き出すプロジェクトがひとつもありません"));
    if (folder.trimmed().isEmpty())
        return refuse(tr("保存先のフォルダーを選んでください"));
    if (!QDir().mkpath(folder))
        return refuse(tr("保存先のフォルダーを作れませんでした: %1").arg(folder));

    // Paths are made absolute so that they compare equal to those built later from the exporter's
    // own absolute path.
    const QString absoluteFolder = QDir(folder).absolutePath();
    QStringList taken;
    for (BatchJob &job : queue) {
        if (!isPresetRow(job.presetIndex))
            return refuse(tr("書き出し先の指定が壊れています"));
        if (!QFileInfo::exists(job.projectPath))
            return refuse(tr("見つかりません: %1").arg(job.projectPath));
        // Two jobs both called "clip" get "clip" and "clip (2)", because `taken` carries the names
        // given earlier in this loop.
        job.outputPath = batchOutputPath(absoluteFolder, job.outputName, job.presetIndex, taken);
        // Every name up to the last number is taken: never replace one.
        if (job.outputPath.isEmpty())
            return refuse(tr("「%1」の名前はすべて使われています。名前を変えるか、別のフォルダーを選んでください")
                              .arg(cleanedFileName(job.outputName)));
        taken << job.outputPath;
        job.status = BatchJobStatus::Queued;
        job.message.clear();
    }
    return true;
}

// Needs a current job. The signal runs its slots before this returns, so the batch may have been
// asked to stop by the time the caller goes on.
void BatchExportService::setJob(BatchJobStatus status, const QString &message)
{
    BatchJob &job = queue[currentIndex];
    job.status = status;
    job.message = message;
    emit jobChanged(currentIndex);
}

// Loops over jobs that fail at once and returns as soon as one has to wait. Going round here
// rather than calling itself keeps a long run of unreadable projects from deepening the stack.
void BatchExportService::runNextJob()
{
    while (currentIndex < queue.size()) {
        if (stopRequested) {
            finishStopped();
            return;
        }
        setJob(BatchJobStatus::Running, queue[currentIndex].message);
        // Stopped from a slot of that signal, before its export began.
        if (stopRequested) {
            setJob(BatchJobStatus::Failed, tr("中止しました"));
            finishStopped();
            return;
        }

        loaded = std::make_unique<Project>();
        QString loadError;
        if (!loaded->load(queue[currentIndex].projectPath, &loadError)) {
            loaded.reset();
            // The loop goes on after a failure: one project that does not open does not end the
            // batch.
            setJob(BatchJobStatus::Failed, tr("開けませんでした: %1").arg(loadError));
        } else if (readSources() || startLoadedExport()) {
            return; // the read's end, or the export's, continues the batch
        }
        ++currentIndex;
    }

    const int done = countJobs(BatchJobStatus::Done);
    // Reset before the signals, so isRunning() is already false in their slots. Every job has been
    // tried by now, which is why those not done count as failed.
    currentIndex = -1;
    emit progress(100);
    emit finished(done, static_cast<int>(queue.size()) - done, false);
}

bool BatchExportService::readSources()
{
    // A source replaced since the project was saved is rendered by what the
    // file is now; one that is no medium any more fails the job.
    unusableSources.clear();
    sourceRecheck->forget();
    // No check means there is nothing to wait for, and the caller starts the export straight away.
    // Otherwise onSourcesRead() takes over.
    SourceCheck *check = sourceRecheck->check(loaded->assets, this);
    if (!check)
        return false;
    sourceCheck = check;
    connect(check, &SourceCheck::finished, this, &BatchExportService::onSourcesRead);
    return true;
}

void BatchExportService::onSourcesRead()
{
    if (sourceCheck)
        sourceCheck->deleteLater();
    sourceCheck = nullptr;
    // stop() clears both, so a read that ends after it starts nothing.
    if (!isRunning() || !loaded)
        return;
    if (startLoadedExport())
        return;
    // The export was refused and the row already says why, so the batch moves on as the loop in
    // runNextJob() would.
    ++currentIndex;
    runNextJob();
}

QString BatchExportService::withOfflineNote(const QString &message) const
{
    if (offlineNote.isEmpty())
        return message;
    return message.isEmpty() ? offlineNote : message + QLatin1Char('\n') + offlineNote;
}

bool BatchExportService::startLoadedExport()
{
    // The export no longer needs the project once it has started.
    const std::unique_ptr<Project> project = std::move(loaded);
    if (!unusableSources.isEmpty()) {
        setJob(BatchJobStatus::Failed, unusableSources.join(QLatin1Char('\n')));
        return false;
    }
    // Made after the sources were read again and kept for jobFinished(), when the project is no
    // longer there to ask.
    offlineNote = offlineSourcesNote(*project);
    const BatchJob &job = queue[currentIndex];
    QString refusal;
    if (exporter->start(*project, job.outputPath, &refusal, batchExportSettings(exportPresets().at(job.presetIndex))))
        return true;
    setJob(BatchJobStatus::Failed, withOfflineNote(refusal));
    return false;
}

// Jobs never started stay Queued and count as neither.
void BatchExportService::finishStopped()
{
    // Idle before the signal, so that a slot of finished() may start the next batch.
    currentIndex = -1;
    emit finished(countJobs(BatchJobStatus::Done), countJobs(BatchJobStatus::Failed), true);
}

int BatchExportService::countJobs(BatchJobStatus status) const
{
    return static_cast<int>(
        std::count_if(queue.cbegin(), queue.cend(), [status](const BatchJob &job) { return job.status == status; }));
}

void BatchExportService::jobProgress(int percent)
{
    if (currentIndex < 0 || queue.isEmpty())
        return;
    emit progress(batchPercent(percent, currentIndex, static_cast<int>(queue.size())));
}

void BatchExportService::jobFinished(bool ok, const QString &message)
{
    if (!isRunning())
        return;
    QString result = stopRequested ? tr("中止しました") : message;
    BatchJob &job = queue[currentIndex];
    // The exporter may have moved to another name through the callback set in the constructor. The
    // row takes the real path, which also keeps later searches for a name off it.
    if (ok && exporter->destination() != job.outputPath) {
        job.outputPath = exporter->destination();
        result += QLatin1Char('\n')
                  + tr("書き出している間にほかのファイルが同じ名前を使ったため、「%1」として書き出しました")
                        .arg(QFileInfo(job.outputPath).fileName());
    }
    // Offline clips came out black: the row says which files were missing.
    if (!stopRequested)
        result = withOfflineNote(result);
    setJob(ok ? BatchJobStatus::Done : BatchJobStatus::Failed, result);
    ++currentIndex;
    // A stop ends the batch as stopped, also when it hit the last job.
    if (stopRequested) {
        finishStopped();
        return;
    }
    runNextJob();
}

// While sources are being read the batch ends right here; during an export it ends in
// jobFinished(), once the exporter has reported its end.
void BatchExportService::stop()
{
    if (!isRunning())
        return;
    // Set before anything is cancelled, so jobFinished() sees the stop even if the exporter
    // reports from within cancel().
    stopRequested = true;
    if (sourceCheck) {
        // Still reading the job's sources: nothing of it was written.
        sourceCheck->cancel();
        sourceCheck->deleteLater();
        sourceCheck = nullptr;
        loaded.reset();
        setJob(BatchJobStatus::Failed, tr("中止しました"));
        finishStopped();
        return;
    }
    exporter->cancel();
}

} // namespace vvs
