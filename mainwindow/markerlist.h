#pragma once

#include "document/model.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

class QDialog;
class QPushButton;
class QTableWidget;
class QUndoStack;
class QWidget;

namespace vvs {

class Project;

// One row of the marker list: a timeline marker or a clip marker, at its
// position on the timeline.
struct MarkerListRow
{
    QUuid markerId;
    QUuid clipId; // null for a timeline marker
    Tick time = 0;
    QString kindText;
    QString name;
    QString clipName;
};

// Every timeline marker, then every clip marker in track and clip order,
// sorted by time (rows of equal times in no defined order).
QList<MarkerListRow> markerListRows(const Project &project);

using MarkerSeek = std::function<void(const QUuid &clipId, Tick time)>;

// The parts of an open marker list its handlers work on.
struct MarkerListDialog
{
    QDialog *dialog = nullptr;
    QTableWidget *table = nullptr;
    QList<QPushButton *> rowActions; // go to, rename, delete
    Project *project = nullptr;
    QUndoStack *undo = nullptr;
    MarkerSeek seek;
};

// Lists the project's markers in a modal dialog that can go to, rename and
// delete them; returns when it is closed.
void markerListDialog(QWidget *parent, Project *project, QUndoStack *undo, MarkerSeek seek);

void refreshMarkerTable(MarkerListDialog &list);
void goToSelectedMarker(MarkerListDialog &list);
void renameSelectedMarker(MarkerListDialog &list);
void deleteSelectedMarker(MarkerListDialog &list);

} // namespace vvs
