#pragma once

#include "media/export/exportsettings.h"
#include "media/export/unfinishedexports.h"

#include <QString>

#include <functional>

namespace vvs {

// Where one export writes and how its result goes into place: a partial
// file next to the destination (or a hidden folder of frames for a PNG
// sequence, and a hidden folder of work files for a windowed export), moved
// to the destination only once the run succeeded. Every other end removes
// them; the destination is never touched by a failed or stopped run.
class ExportOutput
{
public:
    using NextFreeName = std::function<QString(const QString &takenPath)>;

    ~ExportOutput() { removeAll(); }

    // Makes the partial target of an export to `destination`; *target
    // receives what ffmpeg writes (a file name pattern for a sequence).
    bool prepare(const QString &destination, const ExportSettings &settings, QString *target, QString *error);
    // A hidden work folder beside the destination for a windowed export.
    bool makeWindowsFolder(QString *error);

    // Puts the result in place. With `nextFreeName`, a file at the
    // destination is never replaced: another name is asked for instead.
    bool commit(const NextFreeName &nextFreeName, QString *error);
    void removeAll();

    QString destination() const { return outputPath; }
    // The partial file ffmpeg writes (empty for a sequence).
    QString partialFile() const { return partialPath; }
    QString windowsFolder() const { return windowsDir; }

private:
    QString outputPath;
    QString partialPath;
    QString partialFramesDir;
    QString windowsDir;
    // Names the partial files above, for the next start after a kill.
    UnfinishedExportNote unfinishedNote;
};

} // namespace vvs
