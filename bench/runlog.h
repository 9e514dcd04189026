#pragma once

// Counts the ffmpeg runs of an export and, with VVS_BENCH_LOG=1, shows when
// each starts, to see where the time goes; VVS_BENCH_LOG=2 shows each whole
// command.
#include "media/export/exportservice.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdio>
#include <memory>

namespace benchlog {

// The number of runs the service started so far; valid while it lives.
inline std::shared_ptr<int> countRuns(vvs::ExportService &service)
{
    auto runs = std::make_shared<int>(0);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(&service, &vvs::ExportService::logLine, [runs, clock](const QString &line) {
        if (!line.startsWith(QLatin1String("$ ")))
            return;
        ++*runs;
        if (qEnvironmentVariableIsSet("VVS_BENCH_LOG")) {
            const bool whole = qEnvironmentVariableIntValue("VVS_BENCH_LOG") > 1;
            std::fprintf(stderr, "%8lld ms %s\n", clock->elapsed(), qPrintable(whole ? line : line.left(300)));
        }
    });
    return runs;
}

} // namespace benchlog
