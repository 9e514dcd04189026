#pragma once

// Shared by the export tests: running ffmpeg to make test media, and one
// whole export through the service with everything it reported.

#include "document/project.h"
#include "media/export/exportservice.h"
#include "media/export/exportsettings.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

namespace vvs::testing {

inline bool runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                                       QStringLiteral("error"), QStringLiteral("-y")}
                                               + args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

struct ExportOutcome
{
    bool started = false;
    QString startError;
    bool ok = false;
    QString message;
    QList<int> progress;
    QStringList log;
};

// Starts the export on `service` and waits for it to finish (or waitMs).
inline ExportOutcome runExport(ExportService &service, const Project &project, const QString &destination,
                               const ExportSettings &settings, int waitMs)
{
    QSignalSpy progress(&service, &ExportService::progress);
    QSignalSpy log(&service, &ExportService::logLine);
    QSignalSpy finished(&service, &ExportService::finished);
    ExportOutcome outcome;
    outcome.started = service.start(project, destination, &outcome.startError, settings);
    if (outcome.started) {
        if (!finished.wait(waitMs))
            return outcome;
        outcome.ok = finished.first().at(0).toBool();
        outcome.message = finished.first().at(1).toString();
    }
    for (const QList<QVariant> &args : progress)
        outcome.progress << args.first().toInt();
    for (const QList<QVariant> &args : log)
        outcome.log << args.first().toString();
    return outcome;
}

} // namespace vvs::testing
