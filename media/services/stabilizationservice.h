#pragma once

#include "document/model.h"

#include <QObject>
#include <QString>
#include <QUuid>

namespace vvs {

class Project;
class ProcessRunner;

// Runs ffmpeg's camera-shake detection over a clip's source range, keeps the
// motion data in the user cache and writes its path and range into the
// clip. The analysis writes to a temporary file beside the data file and
// replaces it only on success, so a clip already using that data file keeps
// it when a re-analysis fails or is cancelled.
class StabilizationService : public QObject
{
    Q_OBJECT

public:
    StabilizationService(Project *project, QObject *parent = nullptr);
    ~StabilizationService() override;

    bool analyze(const QUuid &clipId, QString *error = nullptr);
    void cancel();
    bool isBusy() const;

    // The data file of an asset's source range in the "Stabilize" cache.
    static QString dataPathFor(const QString &assetPath, Tick sourceIn, Tick sourceOut);
    // Where the analysis of `dataPath` writes until it succeeds.
    static QString workPathFor(const QString &dataPath);

signals:
    void started(const QString &clipName);
    void progress(int percent);
    void finished(const QUuid &clipId);
    void failed(const QString &message);

private:
    void onProgressLine(const QString &line);
    void onRunFinished(bool ok, const QString &reason);

    Project *project = nullptr;
    ProcessRunner *runner = nullptr;
    QUuid clipId;
    QString dataPath;
    Tick rangeIn = 0;
    Tick rangeOut = 0;
    Tick rangeDuration = 0;
};

} // namespace vvs
