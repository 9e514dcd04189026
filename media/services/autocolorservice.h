#pragma once

#include "document/colormeasurement.h"
#include "media/services/analysisoutput.h"

#include <QObject>
#include <QString>
#include <QUuid>

namespace vvs {

class Project;
class ProcessRunner;

// Measures a clip's levels and colour cast with ffmpeg's signalstats (two
// frames a second at 320 pixels wide) for the automatic colour correction.
class AutoColorService : public QObject
{
    Q_OBJECT

public:
    AutoColorService(Project *project, QObject *parent = nullptr);
    ~AutoColorService() override;

    bool analyze(const QUuid &clipId, QString *error = nullptr);
    void cancel();
    bool isBusy() const;

    // The picture chain that prints every measured frame's statistics.
    // Every source is brought to 8-bit video levels first (deeper, full-range
    // and RGB pictures too), so the levels stay on the 0..255 scale with 16
    // as black, 235 as white and 128 as neutral chroma; the extremes of the
    // colour channels are on the picture's own 0..255 scale (0 is black).
    static QString measurementFilter();

signals:
    void started(const QString &clipName);
    void finished(const QUuid &clipId, const vvs::ColorMeasurement &measurement);
    void failed(const QString &message);

private:
    void onRunFinished(bool ok, const QString &reason);

    Project *project = nullptr;
    ProcessRunner *runner = nullptr;
    QUuid clipId;
    AnalysisOutput output{runner};
};

// The measurement that signalstats lines of a log give.
ColorMeasurement measurementFromLog(const QString &log);

} // namespace vvs
