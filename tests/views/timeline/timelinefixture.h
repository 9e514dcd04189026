#pragma once

// A timeline on a small real project: a video track and an audio track of
// 58 pixels, a 10-second video with sound, a silent video, a 10-second
// sound and an image, at 30 frames per second and a zoom of 100 pixels per
// second (one pixel = 10,000 ticks, clip rows from y 32 and y 90).
// Pointer input is sent straight to the widget, so nothing depends on a
// window manager or on double-click timing.

#include "document/project.h"
#include "document/snapshotundo.h"
#include "views/timeline/timelinewidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

namespace vvs {

// Reaches the widget's private geometry helpers.
class TimelineWidgetTestAccess
{
public:
    static TimelineHit hitTest(const TimelineWidget &w, QPoint p) { return w.hitTest(p); }
    static QRect clipRect(const TimelineWidget &w, int track, const Clip &clip) { return w.clipRect(track, clip); }
    static int trackAt(const TimelineWidget &w, int y) { return w.trackAt(y); }
    static Tick snapToFrame(Tick t, double fps) { return TimelineWidget::snapToFrame(t, fps); }
    static Tick snapTime(const TimelineWidget &w, Tick t, const QUuid &exclude)
    {
        return w.snapTime(t, exclude.isNull() ? QSet<QUuid>() : QSet<QUuid>{exclude}, true);
    }
    static Tick xToTime(const TimelineWidget &w, int x, bool playheadIsCandidate = true)
    {
        return w.xToTime(x, playheadIsCandidate);
    }
};

namespace testing {

constexpr Tick Second = 1000000;
constexpr Tick Frame = 33333; // one frame at 30 fps
constexpr Tick Pixel = 10000; // one pixel at 100 pixels per second
constexpr int VideoRowY = 50; // inside the clips of the first row
constexpr int AudioRowY = 108;

struct TimelineFixture
{
    Project project;
    QUndoStack undo;
    TimelineWidget widget{&project, &undo};
    QUuid video; // 10 s with sound
    QUuid silent; // 10 s without sound
    QUuid sound; // 10 s audio
    QUuid image;
    QUuid videoTrack;
    QUuid audioTrack;

    TimelineFixture()
    {
        video = addAsset(QStringLiteral("/nonexistent/tl/video.mp4"), MediaKind::Video, 10 * Second, true);
        silent = addAsset(QStringLiteral("/nonexistent/tl/silent.mp4"), MediaKind::Video, 10 * Second, false);
        sound = addAsset(QStringLiteral("/nonexistent/tl/sound.wav"), MediaKind::Audio, 10 * Second, true);
        image = addAsset(QStringLiteral("/nonexistent/tl/still.png"), MediaKind::Image, 0, false);
        videoTrack = project.tracks.at(0).id;
        audioTrack = project.tracks.at(1).id;
        widget.setPixelsPerSecond(100);
        widget.resize(1200, 400);
    }

    QUuid addAsset(const QString &path, MediaKind kind, Tick duration, bool hasAudio)
    {
        MediaAsset a;
        a.path = path;
        a.kind = kind;
        a.duration = duration;
        a.hasAudio = hasAudio;
        a.frameRate = 30.0;
        project.addAsset(a);
        return a.id;
    }

    // A clip written straight into the track (no undo step).
    QUuid place(const QUuid &trackId, Tick start, Tick in, Tick out, const QUuid &assetId = {})
    {
        Clip c;
        Track *track = project.track(trackId);
        c.assetId = assetId.isNull() ? (track->kind == TrackKind::Audio ? sound : video) : assetId;
        c.name = QStringLiteral("clip");
        c.timelineStart = start;
        c.sourceIn = in;
        c.sourceOut = out;
        track->clips.append(c);
        return c.id;
    }

    Clip &clip(const QUuid &id)
    {
        Clip *c = project.findClip(id);
        if (!c)
            qFatal("clip not found");
        return *c;
    }

    // x of a timeline time at 100 pixels per second.
    static int x(Tick t) { return 140 + int(t / Pixel); }

    void send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(pos), QPointF(widget.mapToGlobal(pos)), button, buttons, modifiers);
        QApplication::sendEvent(&widget, &event);
    }
    void press(QPoint p, Qt::KeyboardModifiers m = {}) { send(QEvent::MouseButtonPress, p, Qt::LeftButton, m); }
    void move(QPoint p) { send(QEvent::MouseMove, p, Qt::LeftButton); }
    void release(QPoint p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton); }
    void doubleClick(QPoint p) { send(QEvent::MouseButtonDblClick, p, Qt::LeftButton); }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {})
    {
        press(from, m);
        move(to);
        release(to);
    }

    QByteArray snapshot() const { return projectSnapshot(project); }
};

} // namespace testing
} // namespace vvs
