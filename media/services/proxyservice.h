#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QUuid>

namespace vvs {

class Project;

struct ProxyJob
{
    QUuid assetId;
    QString source; // the asset's own file
    QString target; // the finished proxy
};

// Makes a 720-line H.264 proxy for every online video asset of the project,
// one ffmpeg run at a time, and writes each proxy's path into its asset.
// ffmpeg writes to a partial name beside the target that is renamed only
// after a clean exit, so a file at the target name is always a whole proxy
// and the next start may adopt it.
class ProxyService : public QObject
{
    Q_OBJECT

public:
    ProxyService(Project *project, QObject *parent = nullptr);
    ~ProxyService() override;

    // Queues and runs; ignored while a run is going.
    void start(const QString &folder);
    void cancel();

    // The file ffmpeg writes while making `target`.
    static QString partialPathFor(const QString &target);
    // The 19 ffmpeg arguments that make a proxy of `source` at `output`.
    static QStringList proxyArguments(const QString &source, const QString &output);

signals:
    void progress(int completed, int total, const QString &current);
    void assetReady(const QUuid &assetId, const QString &proxyPath);
    void finished(bool cancelled);

private:
    void runNext();
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    bool adoptProxy(const QUuid &assetId, const QString &proxyPath);

    Project *project = nullptr;
    QProcess *process = nullptr;
    QList<ProxyJob> queue; // the running job stays first until its process ends
    QString runningPartial; // partial file of the running job, empty when none
    int total = 0;
    bool cancelled = false;
};

} // namespace vvs
