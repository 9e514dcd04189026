#pragma once

#include "document/model.h"
#include "media/services/analysisoutput.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <utility>

namespace vvs {

class Project;
class ProcessRunner;

// The `mode` of an analysis, passed as its int value.
enum class AnalysisMode : int { Silence = 0, SceneChanges = 1 };

// Finds silent stretches (silencedetect) or scene changes (scdet) in a
// clip's source range and reports them as timeline times.
class AnalysisService : public QObject
{
    Q_OBJECT

public:
    AnalysisService(Project *project, QObject *parent = nullptr);
    ~AnalysisService() override;

    // In mode Silence `level` is the noise floor in dB; otherwise it is the
    // minimum scene score (0 to 100) and minSilence is not used.
    bool analyze(const QUuid &clipId, int mode, double level, double minSilence, QString *error = nullptr);
    void cancel();
    bool isBusy() const;

signals:
    void started(const QString &clipName);
    void silenceFound(const QUuid &clipId, const QList<std::pair<vvs::Tick, vvs::Tick>> &ranges);
    void scenesFound(const QUuid &clipId, const QList<vvs::Tick> &times);
    void failed(const QString &message);

private:
    void onRunFinished(bool ok, const QString &reason);

    Project *project = nullptr;
    ProcessRunner *runner = nullptr;
    QUuid clipId;
    int mode = int(AnalysisMode::Silence);
    double parameter = 0.0; // minimum silence length, or minimum scene score
    AnalysisOutput output{runner};
};

// The ffmpeg arguments of one detection run over the clip's source range.
QStringList detectionArguments(const Clip &clip, const MediaAsset &asset, int mode, double level, double minSilence);

} // namespace vvs
