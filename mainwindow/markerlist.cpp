/*
 * Turns the project's timeline and clip markers into one time-sorted list and shows it in a modal
 * table whose buttons seek to, rename or delete the current row. The hidden data of column 0 ties
 * a table row back to its marker: it holds the marker id, the clip id and the exact time. Handlers
 * read that data, act on the project and, when the project reports a change, refill the whole
 * table from it. They share one MarkerListDialog that lives on the stack of markerListDialog, so
 * it is valid only while that dialog runs.
 */
#include "mainwindow/markerlist.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"
#include "mainwindow/timecode.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vvs {

// A clip marker's time counts from the start of its clip, so it is moved onto the timeline before
// sorting. With timelineStart 5000 and a marker at 200, the row gets time 5200. Timeline markers
// are already absolute and keep a null clip id.
QList<MarkerListRow> markerListRows(const Project &project)
{
    QList<MarkerListRow> rows;
    for (const Marker &marker : project.markers)
        rows.append({marker.id, QUuid(), marker.time, tr("タイムライン"), marker.name, QString()});
    for (const Track &track : project.tracks)
        for (const Clip &clip : track.clips)
            for (const Marker &marker : clip.clipMarkers)
                rows.append({marker.id, clip.id, clip.timelineStart + marker.time, tr("クリップ"), marker.name,
                             clip.name});
    std::sort(rows.begin(), rows.end(),
              [](const MarkerListRow &a, const MarkerListRow &b) { return a.time < b.time; });
    return rows;
}

// Rebuilds all rows from the project. setItem makes the table own the new item and delete the one
// it replaces, so no item pointer taken before this call may be used after it.
void refreshMarkerTable(MarkerListDialog &list)
{
    const QList<MarkerListRow> rows = markerListRows(*list.project);
    QTableWidget *table = list.table;
    // The rows must exist before the loop, because setItem ignores a cell outside the table.
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const MarkerListRow &row = rows.at(i);
        auto *kind = new QTableWidgetItem(row.kindText);
        kind->setData(Qt::UserRole, row.markerId.toString(QUuid::WithoutBraces));
        // A null clip id is written as an all-zero UUID, which QUuid::fromString reads back as
        // null, so a timeline marker is still recognisable when the row is used.
        kind->setData(Qt::UserRole + 1, row.clipId.toString(QUuid::WithoutBraces));
        // The raw ticks are kept as decimal text because the visible timecode has gone through
        // milliseconds and the frame rate and need not give back the exact time.
        kind->setData(Qt::UserRole + 2, QString::number(row.time));
        table->setItem(i, 0, kind);
        table->setItem(i, 1, new QTableWidgetItem(row.name));
        table->setItem(i, 2, new QTableWidgetItem(formatTimecode(ticksToMs(row.time), list.project->frameRate)));
        table->setItem(i, 3, new QTableWidgetItem(row.clipName));
    }
    // These actions need a row to work on; the close button is not in rowActions and stays usable
    // on an empty list.
    for (QPushButton *button : std::as_const(list.rowActions))
        button->setEnabled(!rows.isEmpty());
    // Selecting a row also makes it current, which is what the handlers look at. After a rename or
    // delete the selection therefore returns to the top row.
    if (!rows.isEmpty())
        table->selectRow(0);
}

namespace {

// Gives the column 0 item that carries the row's keys, or null when there is no current row. The
// table keeps ownership.
QTableWidgetItem *selectedKeyItem(const MarkerListDialog &list)
{
    const int row = list.table->currentRow();
    return row >= 0 ? list.table->item(row, 0) : nullptr;
}

} // namespace

// Serves both the button and a double click on any cell. An empty seek function is skipped, since
// calling one would throw. The dialog stays open afterwards.
void goToSelectedMarker(MarkerListDialog &list)
{
    const QTableWidgetItem *key = selectedKeyItem(list);
    if (!key || !list.seek)
        return;
    const QUuid clipId = QUuid::fromString(key->data(Qt::UserRole + 1).toString());
    const Tick time = key->data(Qt::UserRole + 2).toString().toLongLong();
    list.seek(clipId, time);
}

void renameSelectedMarker(MarkerListDialog &list)
{
    ProjectEditScope scope(list.project, list.undo, tr("マーカー名を変更"));
    const QTableWidgetItem *key = selectedKeyItem(list);
    if (!key)
        return;
    const QTableWidgetItem *nameItem = list.table->item(key->row(), 1);
    bool ok = false;
    // The ok flag tells a cancelled prompt from an accepted empty name; the latter is still handed
    // to renameMarker.
    const QString name = QInputDialog::getText(list.dialog, tr("マーカー名を変更"), tr("名前:"), QLineEdit::Normal,
                                               nameItem ? nameItem->text() : QString(), &ok);
    if (!ok)
        return;
    if (list.project->renameMarker(QUuid::fromString(key->data(Qt::UserRole).toString()), name))
        refreshMarkerTable(list);
}

void deleteSelectedMarker(MarkerListDialog &list)
{
    ProjectEditScope scope(list.project, list.undo, tr("マーカーを削除"));
    const QTableWidgetItem *key = selectedKeyItem(list);
    if (!key)
        return;
    // The id is copied out of the item here, so nothing below depends on the table item any more.
    const QUuid markerId = QUuid::fromString(key->data(Qt::UserRole).toString());
    // Only an explicit Yes goes on; closing the box or pressing Escape counts as No.
    if (QMessageBox::question(list.dialog, tr("マーカーを削除"), tr("選択したマーカーを削除しますか？"),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (list.project->removeMarker(markerId))
        refreshMarkerTable(list);
}

// The dialog is a local object that owns the table and buttons as children, so everything is
// destroyed on return.
void markerListDialog(QWidget *parent, Project *project, QUndoStack *undo, MarkerSeek seek)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(tr("マーカー一覧"));
    dialog.resize(760, 430);

    auto *table = new QTableWidget(0, 4, &dialog);
    table->setHorizontalHeaderLabels({tr("種類"), tr("名前"), tr("位置"), tr("所属クリップ")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells can't be edited in place: a typed name would change only the table, while
    // renameSelectedMarker changes the project.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::Stretch);

    auto *goTo = new QPushButton(tr("位置へ移動"), &dialog);
    auto *rename = new QPushButton(tr("名前変更"), &dialog);
    auto *remove = new QPushButton(tr("削除"), &dialog);
    auto *close = new QPushButton(tr("閉じる"), &dialog);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(goTo);
    buttons->addWidget(rename);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);

    // The lambdas below hold this object by reference. That works because exec blocks until the
    // dialog closes, so no click arrives after it has gone.
    MarkerListDialog list{&dialog, table, {goTo, rename, remove}, project, undo, std::move(seek)};
    QObject::connect(goTo, &QPushButton::clicked, &dialog, [&list] { goToSelectedMarker(list); });
    QObject::connect(table, &QTableWidget::cellDoubleClicked, &dialog, [&list] { goToSelectedMarker(list); });
    QObject::connect(rename, &QPushButton::clicked, &dialog, [&list] { renameSelectedMarker(list); });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&list] { deleteSelectedMarker(list); });
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);

    refreshMarkerTable(list);
    dialog.exec();
}

} // namespace vvs
