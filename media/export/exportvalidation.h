#pragma once

#include "media/export/exportsettings.h"

#include <QString>

namespace vvs {

// Settings an export can run with, and what the user must hear of a change
// made to them (a GPU encoder this PC lacks is replaced by the CPU's).
struct CheckedExport
{
    ExportSettings settings;
    QString notice;
};

// Checks an export request before anything is built: a destination that is
// a folder, settings out of range. False with the reason in *error.
bool checkExportRequest(const QString &destination, const ExportSettings &requested, CheckedExport *checked,
                        QString *error);

bool isPngSequence(const ExportSettings &settings);
// Video exports that can be rendered in pieces and joined without re-encoding.
bool isWindowable(const ExportSettings &settings);

// Why no file can be written in the destination's folder, found by creating
// and deleting `probePath` there; empty when one can.
QString cannotCreateProblem(const QString &probePath, const QString &destinationFolder);

} // namespace vvs
