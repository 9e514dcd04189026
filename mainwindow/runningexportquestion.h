#pragma once

class QWidget;

namespace vvs {

class ExportService;

enum class RunningExportAnswer {
    Stop,  // stop the export and go on closing
    Keep,  // keep exporting; do not close
    Ended, // the export ended while the question was up: nothing to stop
};

// Asks whether to stop the running export and quit. The question closes by
// itself when the export ends meanwhile, so it never asks about a finished one.
RunningExportAnswer askAboutRunningExport(QWidget *parent, ExportService &service);

} // namespace vvs
