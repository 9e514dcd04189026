// TimelineWidget: construction, view state, time/pixel geometry, hit
// testing, snapping and wheel zoom.

#include "views/timeline/timelinewidget.h"

#include "document/project.h"
#include "document/snapshotundo.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vvs {

namespace {

// Zoom is in pixels per second: at the minimum a second is 8 pixels wide, at the maximum 1200.
constexpr double MinimumZoom = 8.0;
constexpr double MaximumZoom = 1200.0;
constexpr int EdgeZone = 6;          // pixels from a clip edge that trim
constexpr int SnapDistancePixels = 8; // see snapTime
constexpr int ClipInset = 4;         // gap above and below a clip in its row
// Keeps a very short clip visible and within reach of the pointer at low zoom.
constexpr int MinimumClipWidth = 4;

} // namespace

TimelineWidget::TimelineWidget(Project *project, QUndoStack *undoStack, QWidget *parent)
    : QWidget(parent)
    , m_project(project)
    , m_undoStack(undoStack)
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Move events then arrive with no button held as well.
    setMouseTracking(true);
    setMinimumHeight(220);
    connect(m_project, &Project::structureChanged, this, &TimelineWidget::onProjectStructureChanged);
}

TimelineWidget::~TimelineWidget() = default;

// ---- State -------------------------------------------------------------------

void TimelineWidget::setPlayhead(Tick t)
{
    // Negative times become 0. The time is not rounded to a frame here, and the signal goes out
    // even when the playhead stays where it was.
    m_playhead = std::max<Tick>(0, t);
    emit playheadChanged(m_playhead);
    update();
}

// Sets the start of the range on a frame boundary. An end point that no longer lies after it is
// dropped, so a set end is later than the start.
void TimelineWidget::setInPoint(Tick t)
{
    m_inPoint = snapToFrame(std::max<Tick>(0, t), m_project->frameRate);
    if (m_outPoint <= m_inPoint)
        m_outPoint = -1;
    update();
}

// Needs an in point and a time after it once both are on frames; otherwise it returns false and
// changes nothing. With 30 frames a second and the in point at 1000000, a time of 1010000 rounds
// back to 1000000 and is refused.
bool TimelineWidget::setOutPoint(Tick t)
{
    const Tick value = snapToFrame(std::max<Tick>(0, t), m_project->frameRate);
    if (m_inPoint < 0 || value <= m_inPoint)
        return false;
    m_outPoint = value;
    update();
    return true;
}

void TimelineWidget::clearInOut()
{
    // -1 stands for a point that is not set; 0 is a valid time.
    m_inPoint = -1;
    m_outPoint = -1;
    update();
}

double TimelineWidget::clampedZoom(double pps) const
{
    // NaN fails this comparison and falls through to the next test, which turns it into the
    // minimum.
    if (pps > MaximumZoom)
        pps = MaximumZoom;
    if (!(pps >= MinimumZoom)) // also catches NaN
        pps = MinimumZoom;
    return pps;
}

void TimelineWidget::setPixelsPerSecond(double pps)
{
    const double zoom = clampedZoom(pps);
    // At either zoom limit further steps end here, without a new layout or a signal.
    if (zoom == m_pixelsPerSecond)
        return;
    m_pixelsPerSecond = zoom;
    // The size hint depends on the zoom, so the surrounding layout has to ask for it again.
    updateGeometry();
    update();
    emit zoomChanged(zoom);
}

void TimelineWidget::setSnappingEnabled(bool on)
{
    m_snappingEnabled = on;
}

void TimelineWidget::setRippleDelete(bool on)
{
    m_rippleDelete = on;
}

void TimelineWidget::selectTrack(const QUuid &trackId)
{
    // Stops repeated signals when the selected track is chosen again, as makeSoleSelection() does
    // on each successful preset drop.
    if (trackId == m_selectedTrackId)
        return;
    m_selectedTrackId = trackId;
    emit trackSelectionChanged(trackId);
    update();
}

void TimelineWidget::onProjectStructureChanged()
{
    // The selected track may have been removed. Its id is cleared and listeners are told, so that
    // nobody goes on using a track that is gone.
    if (!m_selectedTrackId.isNull() && !m_project->track(m_selectedTrackId)) {
        m_selectedTrackId = QUuid();
        emit trackSelectionChanged(QUuid());
    }
    updateGeometry();
    update();
}

void TimelineWidget::setFilmstripDirectory(const QString &folder)
{
    m_filmstrips.setDirectory(folder);
    update();
}

void TimelineWidget::invalidateFilmstrip(const QUuid &assetId)
{
    m_filmstrips.invalidate(assetId);
    update();
}

qint64 TimelineWidget::thumbnailCacheBytes() const
{
    return m_filmstrips.bytes() + m_waveforms.bytes();
}

// ---- Geometry ----------------------------------------------------------------

int TimelineWidget::timeToX(Tick t) const
{
    // The fraction of a pixel is cut off: 1500000 ticks at 100 pixels per second lie 150 pixels
    // right of the header.
    return m_headerWidth + int(double(t) / 1e6 * m_pixelsPerSecond);
}

// Sums the heights of the rows above. An index past the last track gives the bottom of the rows.
int TimelineWidget::trackTop(int trackIndex) const
{
    int top = m_rulerHeight;
    for (int i = 0; i < trackIndex && i < m_project->tracks.size(); ++i)
        top += m_project->tracks.at(i).height;
    return top;
}

// Rows include their top pixel but not the one after their bottom, so a border belongs to the
// lower row. The ruler and the space below the last row give -1.
int TimelineWidget::trackAt(int y) const
{
    int top = m_rulerHeight;
    if (y < top)
        return -1;
    for (int i = 0; i < m_project->tracks.size(); ++i) {
        const int height = m_project->tracks.at(i).height;
        if (y < top + height)
            return i;
        top += height;
    }
    return -1;
}

QRect TimelineWidget::clipRectInRow(int rowTop, int rowHeight, const Clip &clip) const
{
    // Both edges are converted from time, rather than adding a rounded width, so a clip starting
    // where another ends begins on the very next pixel.
    const int left = timeToX(clip.timelineStart);
    const int right = timeToX(clip.timelineStart + clipDuration(clip));
    return QRect(left, rowTop + ClipInset, std::max(MinimumClipWidth, right - left), rowHeight - 2 * ClipInset);
}

// The index must be valid, as it is not checked. Loops that already know the row's top call
// clipRectInRow() and spare the summing in trackTop().
QRect TimelineWidget::clipRect(int trackIndex, const Clip &clip) const
{
    return clipRectInRow(trackTop(trackIndex), m_project->tracks.at(trackIndex).height, clip);
}

// Finds the clip under a point and what a press there would do. The ruler means scrubbing across
// its whole width, and a point on no clip returns the default hit. Where clips overlap, the first
// in the track's list wins.
TimelineHit TimelineWidget::hitTest(QPoint p) const
{
    TimelineHit hit;
    if (p.y() < m_rulerHeight) {
        hit.zone = TimelineDragMode::Scrub;
        return hit;
    }
    int top = m_rulerHeight;
    for (int i = 0; i < m_project->tracks.size(); ++i) {
        const Track &track = m_project->tracks.at(i);
        // Only the row under the point can hold a clip containing it.
        if (p.y() >= top && p.y() < top + track.height) {
            for (const Clip &clip : track.clips) {
                const QRect r = clipRectInRow(top, track.height, clip);
                if (!r.contains(p))
                    continue;
                hit.clipId = clip.id;
                hit.trackIndex = i;
                // The start is tested first, so it wins on narrow clips. A clip 10 pixels wide has
                // 7 that trim the start, 3 that trim the end and none that move it; moving takes
                // at least 15.
                if (p.x() - r.left() <= EdgeZone)
                    hit.zone = TimelineDragMode::TrimStart;
                else if (r.right() - p.x() <= EdgeZone)
                    hit.zone = TimelineDragMode::TrimEnd;
                else
                    hit.zone = TimelineDragMode::Move;
                return hit;
            }
        }
        top += track.height;
    }
    return hit;
}

QSize TimelineWidget::minimumSizeHint() const
{
    int rows = m_rulerHeight;
    for (const Track &track : m_project->tracks)
        rows += track.height;
    // The extra 200 pixels leave room to drop behind the last clip.
    const int width = m_headerWidth + int(double(m_project->duration()) / 1e6 * m_pixelsPerSecond) + 200;
    return QSize(std::max(700, width), std::max(220, rows));
}

// ---- Snapping ----------------------------------------------------------------

Tick TimelineWidget::snapToFrame(Tick t, double fps)
{
    // Without a usable frame rate there is no grid, and the division below would fail.
    if (fps <= 0)
        return t;
    // Rounds to the nearest frame number, then back to ticks: at 30 frames a second 1010000 is
    // frame 30.3, so 30, and gives 1000000.
    const long long n = std::llround(double(t) / 1e6 * fps);
    return std::llround(double(n) / fps * 1e6);
}

// Pulls a time to the nearest of the timeline's start, the playhead, the project markers and clip
// edges on any track. With nothing in reach it comes back unchanged.
Tick TimelineWidget::snapTime(Tick t, const QSet<QUuid> &movingClips, bool playheadIsCandidate) const
{
    // The reach is fixed on screen, so it shrinks in time as the zoom grows: 80000 ticks at 100
    // pixels per second, 8000 at 1000.
    const Tick threshold = std::llround(SnapDistancePixels / m_pixelsPerSecond * 1e6);
    Tick best = threshold + 1;
    Tick result = t;
    auto consider = [&](Tick candidate) {
        const Tick distance = std::llabs(t - candidate);
        // Of two candidates equally far away, the one considered first stays.
        if (distance <= threshold && distance < best) {
            best = distance;
            result = candidate;
        }
    };
    consider(0);
    // The playhead does not pull itself while it is the thing moving.
    if (playheadIsCandidate)
        consider(m_playhead);
    for (const Marker &marker : m_project->markers)
        consider(marker.time);
    for (const Track &track : m_project->tracks) {
        for (const Clip &clip : track.clips) {
            // Clips moving along would pull the drag toward where they are going.
            if (movingClips.contains(clip.id))
                continue;
            consider(clip.timelineStart);
            consider(clip.timelineStart + clipDuration(clip));
        }
    }
    return result;
}

Tick TimelineWidget::xToTime(int x, bool playheadIsCandidate) const
{
    // Positions over the header count as time 0.
    Tick t = std::llround(std::max(0, x - m_headerWidth) / m_pixelsPerSecond * 1e6);
    t = snapToFrame(t, m_project->frameRate);
    // Snapping comes after the frame rounding, so the exact time of a marker or clip edge wins
    // over the frame grid.
    if (m_snappingEnabled)
        t = snapTime(t, {}, playheadIsCandidate);
    return t;
}

// ---- Wheel zoom --------------------------------------------------------------

void TimelineWidget::wheelEvent(QWheelEvent *event)
{
    // A plain wheel turn is left to the base class, which lets a surrounding scroll area have it.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    // Touchpads open and close each gesture with an empty event; counting
    // those would zoom out one extra step per gesture.
    const bool gestureEdge = event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd;
    if (gestureEdge && event->angleDelta().isNull()) {
        event->accept();
        return;
    }
    // The two factors nearly cancel: 100 goes to 115 and back to 100.05.
    const double factor = event->angleDelta().y() > 0 ? 1.15 : 0.87;
    setPixelsPerSecond(m_pixelsPerSecond * factor);
    event->accept();
}

} // namespace vvs
