#pragma once

// A small project for the cutting and trimming tests: one video track, one
// audio track, a 10-second video asset with sound, an audio asset, an image
// and a video without sound, at 30 frames per second (one frame 33,333 ticks).

#include "document/project.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

namespace vvs::testing {

constexpr Tick Second = 1000000;
constexpr Tick Frame30 = 33333;

struct EditFixture
{
    Project project;
    QUuid video;     // 10 s video with sound
    QUuid silent;    // 10 s video without sound
    QUuid sound;     // 10 s audio
    QUuid image;     // still picture
    QUuid videoTrack;
    QUuid audioTrack;

    EditFixture()
    {
        video = addAsset(QStringLiteral("/nonexistent/edits/video.mp4"), MediaKind::Video, 10 * Second, true);
        silent = addAsset(QStringLiteral("/nonexistent/edits/silent.mp4"), MediaKind::Video, 10 * Second, false);
        sound = addAsset(QStringLiteral("/nonexistent/edits/sound.wav"), MediaKind::Audio, 10 * Second, true);
        image = addAsset(QStringLiteral("/nonexistent/edits/still.png"), MediaKind::Image, 0, false);
        videoTrack = project.tracks.at(0).id;
        audioTrack = project.tracks.at(1).id;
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

    // A media clip of the given source range placed directly on the track.
    Clip clip(Tick start, Tick in, Tick out, double speed = 1.0, bool reverse = false) const
    {
        Clip c;
        c.assetId = video;
        c.name = QStringLiteral("clip");
        c.timelineStart = start;
        c.sourceIn = in;
        c.sourceOut = out;
        c.speed = speed;
        c.reverse = reverse;
        return c;
    }

    QUuid place(const QUuid &trackId, const Clip &c)
    {
        project.track(trackId)->clips.append(c);
        return c.id;
    }

    const Clip &at(const QUuid &clipId)
    {
        const Clip *c = project.findClip(clipId);
        if (!c)
            qFatal("clip not found");
        return *c;
    }

    // The clips of a track ordered by start (the list itself is in
    // insertion order).
    QList<Clip> byStart(const QUuid &trackId)
    {
        QList<Clip> clips = project.track(trackId)->clips;
        std::stable_sort(clips.begin(), clips.end(),
                         [](const Clip &a, const Clip &b) { return a.timelineStart < b.timelineStart; });
        return clips;
    }

    // Runs an edit that must be refused: nothing may change and nothing may
    // be signalled.
    void expectRefused(const std::function<bool()> &edit)
    {
        const QList<Track> tracksBefore = project.tracks;
        const QList<MediaAsset> assetsBefore = project.assets;
        const QList<Marker> markersBefore = project.markers;
        const QDateTime modifiedBefore = project.modifiedUtc;
        QSignalSpy changed(&project, &Project::changed);
        QSignalSpy structure(&project, &Project::structureChanged);
        QVERIFY(!edit());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(structure.count(), 0);
        QVERIFY(project.tracks == tracksBefore);
        QVERIFY(project.assets == assetsBefore);
        QVERIFY(project.markers == markersBefore);
        QCOMPARE(project.modifiedUtc, modifiedBefore);
    }
};

inline Marker clipMarker(Tick offset, const QString &name)
{
    Marker m;
    m.time = offset;
    m.name = name;
    return m;
}

inline QList<Tick> markerTimes(const Clip &clip)
{
    QList<Tick> times;
    for (const Marker &m : clip.clipMarkers)
        times.append(m.time);
    return times;
}

inline QList<Tick> keyTimes(const AnimatedValue &value)
{
    QList<Tick> times;
    for (const Keyframe &k : value.keyframes)
        times.append(k.time);
    return times;
}

} // namespace vvs::testing
