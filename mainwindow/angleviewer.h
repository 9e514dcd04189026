#pragma once

#include "document/model.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QUuid>

class QGridLayout;
class QLabel;
class QTimer;
class QToolButton;
class QUndoStack;

namespace vvs {

class ProcessRunner;
class Project;

struct AngleTile
{
    QUuid clipId;
    QToolButton *button = nullptr;
};

struct AngleThumbJob
{
    QUuid clipId;
    QString sourcePath;
    double seconds = 0.0;
    QString outPath;
};

// Where in its media file a clip shows the picture of timeline time t,
// in seconds (speed ramps included).
double angleSourceSeconds(const Clip &clip, Tick t);
// The thumbnail file of a clip in the cache's "Angles" folder.
QString angleThumbnailPath(const QUuid &clipId);

// A window of the video clips playing at the playhead, one pressable tile
// with a thumbnail each; pressing one makes it the only visible take from
// the playhead on.
class AngleViewer : public QDialog
{
    Q_OBJECT

public:
    AngleViewer(Project *project, QUndoStack *undoStack, QWidget *parent);
    ~AngleViewer() override;

    void setPlayhead(Tick t);

private:
    void refreshTiles();
    void queueThumbnails();
    void runNext();
    void onThumbnailFinished(bool ok);
    void switchToClip(const QUuid &clipId);

    Project *project;
    QUndoStack *undoStack;
    QGridLayout *grid = nullptr;
    QLabel *emptyLabel = nullptr;
    QTimer *refreshTimer = nullptr;
    QList<AngleTile> tiles;
    QList<AngleThumbJob> thumbnailQueue;
    AngleThumbJob currentJob;
    ProcessRunner *runner = nullptr;
    Tick playhead = 0;
    QWidget *tileArea = nullptr;
};

} // namespace vvs
