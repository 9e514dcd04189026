// The transport keys before anything plays: with no file in the player the
// keys move the timeline's playhead (the still of the new time follows), and
// forward shuttle starts the composed preview, rendering it first if needed.
#include "mainwindow/mainwindow.h"

#include "app/text/translation.h"
#include "document/cutrules.h"
#include "mainwindow/timecode.h"
#include "media/preview/previewrenderer.h"
#include "views/timeline/timelinewidget.h"

#include <QStatusBar>

#include <algorithm>
#include <cstdlib>

namespace vvs {

bool MainWindow::transportOnTimeline() const
{
    return !player->source().isValid();
}

void MainWindow::stepTimelinePlayhead(qint64 frames)
{
    if (!(project.frameRate > 0.0)) {
        const Tick step = oneFrameTicks(project.frameRate);
        timeline->setPlayhead(std::max<Tick>(0, timeline->playhead() + frames * step));
        return;
    }
    // Steps land on frame times counted from 0, so repeated steps never drift
    // from the frame grid.
    timeline->setPlayhead(steppedFrameTime(timeline->playhead(), frames, project.frameRate));
}

void MainWindow::shuttleOnTimeline()
{
    if (shuttleSpeed < 0) {
        stepTimelinePlayhead(shuttleSpeed);
        statusBar()->showMessage(vvs::tr("逆方向へ %1コマ（押すたびに増えます）").arg(std::abs(shuttleSpeed)), 1500);
        return;
    }
    // The rate holds for the file once it plays; the speed is named only
    // when playback has begun, not while the preview is still rendered.
    player->setPlaybackRate(shuttleSpeed);
    playComposedPreview();
    if (!transportOnTimeline())
        statusBar()->showMessage(vvs::tr("順方向 %1倍速").arg(shuttleSpeed), 1500);
}

} // namespace vvs
