#pragma once

#include "document/model.h"
#include "media/export/exportsettings.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSettings;
class QSpinBox;
class QWidget;

namespace vvs {

class Project;

// What the export settings dialog hands back; accepted is false when the user
// stepped out anywhere (dialog, save dialog, overwrite question).
struct ExportDialogResult
{
    ExportSettings settings;
    QString outputPath; // for an image sequence the numbered pattern
    bool accepted = false;
};

// The controls of the export settings dialog that its reactions work on.
struct ExportDialogControls
{
    QCheckBox *rangeCheck = nullptr; // null without a timeline range
    QComboBox *destination = nullptr;
    QLabel *description = nullptr;
    QComboBox *format = nullptr;
    QComboBox *encoder = nullptr;
    QComboBox *frameRate = nullptr;
    QComboBox *rateMode = nullptr;
    QSpinBox *quality = nullptr;
    QDoubleSpinBox *bitrate = nullptr;
    QComboBox *audioRate = nullptr;
    QLabel *hardwareNote = nullptr;
    QStringList encoderBaseTexts; // the encoder items' texts before any availability mark
};

// Asks for the export's settings and destination file, remembering the last
// choices. Modal over parent.
ExportDialogResult exportSettingsDialog(QWidget *parent, const Project &project, bool hasRange, Tick rangeStart,
                                        Tick rangeEnd);

// Enables the encoders the chosen format can use on this machine and resets
// the quality to the format's default.
void updateEncoderAvailability(ExportDialogControls &controls);
// The encoder items and the note as the encoder tests have answered so far;
// the encoders not yet tested are tested in the background and offered.
void showEncoderAnswers(ExportDialogControls &controls);
// Shows the chosen destination preset: its description, format and quality.
void applyExportPreset(ExportDialogControls &controls);
// Selects the item whose data equals the stored value (the stored value is
// converted to the item data's type first: INI files give strings back).
// Disabled items are never selected.
void restoreComboFromSettings(QSettings &settings, QComboBox *combo, const QString &key);

} // namespace vvs
