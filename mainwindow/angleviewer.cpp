/*
 * Shows one tile for each usable video clip that overlaps the playhead and makes the pressed clip
 * the visible one as a single edit. Playhead moves and project changes both start one delayed
 * refresh, which matches the tiles to the project and queues a picture for each. One process
 * runner works through that queue: the end of a run puts its picture on the matching tile and
 * starts the next. The clip id ties tiles, jobs and cached files together, so tiles may be rebuilt
 * while a run is still going.
 */
#include "mainwindow/angleviewer.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"
#include "media/services/ffmpegprogram.h"
#include "media/services/processrunner.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

constexpr int kThumbnailHeight = 150;

QLabel *hint(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sectionHint"));
    label->setWordWrap(true);
    // An ignored width lets a long hint wrap to the window instead of forcing the window to be
    // wide.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// Ticks are microseconds here. At constant speed the offset is elapsed time times speed: 2 s into
// a clip at speed 1.5 with sourceIn at 1 s gives 4 s. A t before the clip's start gives a negative
// offset, so the caller clamps the result.
double angleSourceSeconds(const Clip &clip, Tick t)
{
    const double elapsed = double(t - clip.timelineStart) / 1000000.0;
    const double sourceLength = double(std::max<Tick>(0, clip.sourceOut - clip.sourceIn)) / 1000000.0;
    double position = elapsed * clip.speed;
    if (!clip.freezeFrame && clip.speed > 0.0 && clip.speedEnd > 0.0
        && std::abs(clip.speedEnd - clip.speed) > 0.000001 && sourceLength > 0.0) {
        // The speed changes linearly with the position in the source, so the position grows
        // exponentially with time. From speed 1 to 2 over 10 s of source, k is 0.1, and 2 s in the
        // position is (e^0.2 - 1) / 0.1, about 2.214 s. Nearly equal speeds are kept out above
        // because k would approach zero and is a divisor.
        const double k = (clip.speedEnd - clip.speed) / sourceLength;
        position = (std::exp(k * elapsed) - 1.0) * clip.speed / k;
    }
    return position + double(clip.sourceIn) / 1000000.0;
}

// There is one file per clip, not per position, so a later playhead position overwrites the clip's
// earlier picture.
QString angleThumbnailPath(const QUuid &clipId)
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Angles/")
           + clipId.toString(QUuid::WithoutBraces) + QStringLiteral(".png");
}

AngleViewer::AngleViewer(Project *project, QUndoStack *undoStack, QWidget *parent)
    : QDialog(parent)
    , project(project)
    , undoStack(undoStack)
{
    setWindowTitle(tr("アングル一覧"));
    setModal(false);
    resize(760, 380);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        hint(tr("再生位置で重なっているクリップです。押すと、そこから先はそのクリップになります。"), this));
    emptyLabel = hint(tr("再生位置に重なっているクリップがありません。\n同じ場面の別テイクを上下のビデオレイヤーに重ねて"
                         "ください。"),
                      this);
    emptyLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(emptyLabel, 1);
    tileArea = new QWidget(this);
    grid = new QGridLayout(tileArea);
    layout->addWidget(tileArea, 1);

    refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    // Each start() begins the 250 ms anew, so a burst of playhead moves or edits ends in one
    // refresh after the last of them.
    refreshTimer->setInterval(250);
    connect(refreshTimer, &QTimer::timeout, this, &AngleViewer::refreshTiles);
    connect(project, &Project::structureChanged, refreshTimer, qOverload<>(&QTimer::start));
    runner = new ProcessRunner(this);
    connect(runner, &ProcessRunner::finished, this, &AngleViewer::onThumbnailFinished);
    // This must come after the runner is made, because the refresh ends by asking it whether it is
    // running.
    refreshTiles();
}

AngleViewer::~AngleViewer()
{
    // A run still going must not start the next job or report into a
    // half-destroyed viewer.
    thumbnailQueue.clear();
    // Cancelled, and deleted once its child has ended: nobody waits for it.
    releaseRunner(runner);
}

void AngleViewer::setPlayhead(Tick t)
{
    if (t == playhead)
        return;
    playhead = t;
    refreshTimer->start();
}

void AngleViewer::refreshTiles()
{
    const QList<QUuid> ids = project->videoClipsAt(playhead);
    QList<QUuid> shown;
    for (const AngleTile &tile : tiles)
        shown << tile.clipId;
    // With the same clips in the same order the buttons stay, and keep their old pictures until
    // new ones arrive.
    if (shown != ids) {
        // A tile's own click may have led here: let its button outlive the signal.
        for (const AngleTile &tile : std::as_const(tiles)) {
            grid->removeWidget(tile.button);
            tile.button->hide();
            tile.button->deleteLater();
        }
        tiles.clear();
        for (const QUuid &id : ids) {
            const Clip *clip = project->findClip(id);
            if (!clip || !project->asset(clip->assetId))
                continue;
            auto *button = new QToolButton(tileArea);
            button->setObjectName(QStringLiteral("angleTile"));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setCheckable(true);
            button->setAutoExclusive(false);
            button->setMinimumHeight(190);
            const int n = int(tiles.size());
            // Three tiles to a row: the fifth tile has n = 4 and lands in row 1, column 1.
            grid->addWidget(button, n / 3, n % 3);
            connect(button, &QToolButton::clicked, this, [this, id] { switchToClip(id); });
            tiles.append({id, button});
        }
    }
    for (const AngleTile &tile : std::as_const(tiles)) {
        const Clip *clip = project->findClip(tile.clipId);
        const MediaAsset *asset = clip ? project->asset(clip->assetId) : nullptr;
        if (!asset)
            continue;
        // A click toggles a checkable button by itself, so the mark is set again from the clip's
        // hidden flag, which alone decides it.
        tile.button->setChecked(!clip->hidden);
        QString text = asset->displayName.isEmpty() ? QFileInfo(asset->path).fileName() : asset->displayName;
        if (!clip->hidden)
            text += QLatin1Char('\n') + tr("使用中");
        tile.button->setText(text);
    }
    emptyLabel->setVisible(tiles.isEmpty());
    tileArea->setVisible(!tiles.isEmpty());
    queueThumbnails();
}

// Jobs still waiting were made for an older playhead and are dropped. A run already going is left
// to finish, and its end then takes the first job of the new queue.
void AngleViewer::queueThumbnails()
{
    thumbnailQueue.clear();
    for (const AngleTile &tile : std::as_const(tiles)) {
        const Clip *clip = project->findClip(tile.clipId);
        const MediaAsset *asset = clip ? project->asset(clip->assetId) : nullptr;
        if (!asset || asset->missing || asset->path.isEmpty())
            continue;
        const QString outPath = angleThumbnailPath(tile.clipId);
        QDir().mkpath(QFileInfo(outPath).absolutePath());
        thumbnailQueue.append({tile.clipId, asset->path, angleSourceSeconds(*clip, playhead), outPath});
    }
    if (!runner->isRunning())
        runNext();
}

void AngleViewer::runNext()
{
    // Its end runs the next one; a program that cannot start ends nothing,
    // so the next picture is tried at once.
    while (!thumbnailQueue.isEmpty()) {
        currentJob = thumbnailQueue.takeFirst();
        // The thumbnail takes its name only when whole: a run cut short
        // leaves no broken picture in the cache.
        const QString partial = runner->setCommittedOutput(currentJob.outPath);
        // Placing -ss before -i seeks in the input rather than decoding up to the position. The -2
        // picks an even width that keeps the aspect ratio: a 1920x1080 source becomes 266x150.
        if (runner->start(ffmpegExecutable(),
                          {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-ss"),
                           QString::number(std::max(0.0, currentJob.seconds), 'f', 3), QStringLiteral("-i"),
                           currentJob.sourcePath, QStringLiteral("-frames:v"), QStringLiteral("1"),
                           QStringLiteral("-vf"), QStringLiteral("scale=-2:%1").arg(kThumbnailHeight), partial}))
            return;
        currentJob = {};
    }
}

void AngleViewer::onThumbnailFinished(bool ok)
{
    if (ok && QFileInfo::exists(currentJob.outPath)) {
        const QPixmap picture(currentJob.outPath);
        if (!picture.isNull()) {
            // The tiles may have changed during the run, so the picture is matched by clip id and
            // ignored if that clip has no tile any more.
            for (const AngleTile &tile : std::as_const(tiles)) {
                if (tile.clipId == currentJob.clipId && tile.button) {
                    tile.button->setIcon(QIcon(picture));
                    tile.button->setIconSize(picture.size());
                }
            }
        }
    }
    // Also reached after a failed run, so one bad picture does not hold up the rest.
    currentJob = {};
    runNext();
}

void AngleViewer::switchToClip(const QUuid &clipId)
{
    ProjectEditScope scope(project, undoStack, tr("アングルを切り替え"));
    if (!project->switchAngle(playhead, clipId))
        scope.dismiss();
    // Refreshed at once, not through the timer: the click has already toggled the button, and when
    // switchAngle returns false this is what restores its mark.
    refreshTiles();
}

} // namespace vvs
