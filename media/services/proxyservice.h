#pragma once

#include "document/model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>

namespace vvs {

class Project;
class ProcessRunner;
class WorkFolder;

struct ProxyJob
{
    // What the job's next run does: look at a file found at the proxy's
    // name, make the proxy, or look at what was made before it goes in place.
    enum class Step { CheckExisting, Make, CheckMade };

    QUuid assetId;
    QString source; // the asset's own file
    QString target; // the finished proxy
    Tick duration = 0; // the asset's length, which the proxy must have
    Step step = Step::Make;
    bool announced = false; // progress() was emitted for it
};

// Makes an H.264 proxy of at most 720 lines for every online video asset of
// the project, one ffmpeg run at a time, and writes each proxy's path into
// its asset. A proxy is named by its source's identity (path, size and
// modification time), so it stands only for the very file it was made from:
// a replaced source gets a new one, and a project and its copy share a proxy
// only when they use the same file.
// ffmpeg writes into this service's own work folder (two editors on one
// project, or on a copy that keeps its asset ids, never write one file) and
// the proxy is renamed into place only after a clean exit and once ffprobe
// finds it whole (a video of the asset's length). A file found at a proxy's
// name is adopted only after the same look; anything else there is made
// again. The looks run in the queue like the runs, so the window never
// waits for them.
class ProxyService : public QObject
{
    Q_OBJECT

public:
    ProxyService(Project *project, QObject *parent = nullptr);
    ~ProxyService() override;

    // Queues and runs; ignored while a run is going.
    void start(const QString &folder);
    void cancel();

    // The file ffmpeg writes for the running job; empty when none runs.
    QString runningPartialPath() const { return runningPartial; }
    // The 19 ffmpeg arguments that make a proxy of `source` at `output`.
    static QStringList proxyArguments(const QString &source, const QString &output);
    // Where the proxy of `source` as the file is now lives in `folder`;
    // empty when the source is not there.
    static QString proxyPathFor(const QString &source, const QString &folder);
    // True when `proxy` was made from `source` as the file is now, in
    // whatever folder it lies.
    static bool isProxyOf(const QString &proxy, const QString &source);

signals:
    void progress(int completed, int total, const QString &current);
    void assetReady(const QUuid &assetId, const QString &proxyPath);
    // No proxy was made for this asset; `reason` says why in words (a
    // full disk names the disk). Comes before finished().
    void failed(const QUuid &assetId, const QString &sourceName, const QString &reason);
    void finished(bool cancelled);

private:
    void runNext();
    bool startStep(const ProxyJob &job);
    void onStepFinished(bool ok, const QString &reason);
    // Ends the first job. A proxy found whole or made goes into its asset;
    // only a made one is announced by assetReady(), and a failed one by
    // failed() with `reason`.
    enum class JobEnd { NoProxy, FoundWhole, Made };
    void finishJob(JobEnd end, const QString &reason = QString());

    Project *project = nullptr;
    ProcessRunner *runner = nullptr;
    std::unique_ptr<WorkFolder> workFolder; // of the folder given to the last start
    QList<ProxyJob> queue; // the running job stays first until its process ends
    QString runningPartial; // partial file of the running job, empty when none
    bool stepRunning = false;
    int total = 0;
    bool cancelled = false;
};

} // namespace vvs
