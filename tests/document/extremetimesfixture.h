#pragma once

#include "document/clipjson.h"
#include "document/model.h"
#include "document/project.h"
#include "document/tickmath.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTest>

#include <algorithm>
#include <limits>

// Project files with one time at or beyond the ends of the range the reader
// keeps, shared by the file tests and the render graph tests. Each file has
// an asset, one video track with two clips that take the extreme time (one
// at the slowest speed, one ramped) and one ordinary clip, and two timeline
// markers (one of them ordinary).
namespace extremetimes {

using vvs::Tick;

constexpr Tick Largest = std::numeric_limits<Tick>::max();
constexpr Tick Smallest = std::numeric_limits<Tick>::min();
constexpr double FrameRate = 25; // one frame is 40,000 ticks

inline QString text(Tick ticks) { return QString::number(ticks); }

// Where a row stores its time: "clip:<key>" in both extreme clips,
// "asset:duration", "marker:time", "keyframe:time" (a key of the extreme
// clips' volume) or "clipMarker:offset".
inline void addRows()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Tick>("read"); // before a clip marker's own bound

    const Tick limit = vvs::TickLimit;
    const auto row = [](const char *name, const char *place, const QString &stored, Tick read) {
        QTest::newRow(name) << QString::fromLatin1(place) << stored << read;
    };
    row("start at the 64-bit maximum", "clip:timelineStart", text(Largest), limit);
    row("start at the 64-bit minimum", "clip:timelineStart", text(Smallest), -limit);
    row("start at the bound", "clip:timelineStart", text(limit), limit);
    row("start just past the bound", "clip:timelineStart", text(limit + 1), limit);
    row("start at the negative bound", "clip:timelineStart", text(-limit), -limit);
    row("start just below the negative bound", "clip:timelineStart", text(-limit - 1), -limit);
    row("start beyond 64 bits", "clip:timelineStart", QStringLiteral("9223372036854775808"), 0);
    row("source in at the minimum", "clip:sourceIn", text(Smallest), -limit);
    row("source in at the maximum", "clip:sourceIn", text(Largest), limit);
    row("source out at the maximum", "clip:sourceOut", text(Largest), limit);
    row("source out at the minimum", "clip:sourceOut", text(Smallest), -limit);
    row("fade in at the maximum", "clip:audioFadeIn", text(Largest), limit);
    row("fade out at the minimum", "clip:audioFadeOut", text(Smallest), 0);
    row("freeze point at the maximum", "clip:freezeFrameAt", text(Largest), limit);
    row("freeze length at the maximum", "clip:freezeDuration", text(Largest), limit);
    row("freeze length at the minimum", "clip:freezeDuration", text(Smallest), 40000);
    row("transition at the maximum", "clip:transitionInDuration", text(Largest), limit);
    row("transition at the minimum", "clip:transitionOutDuration", text(Smallest), 0);
    row("text animation at the maximum", "clip:textAnimationDuration", text(Largest), 30000000);
    row("analysed range at the maximum", "clip:stabilizeSourceOut", text(Largest), limit);
    row("asset length at the maximum", "asset:duration", text(Largest), limit);
    row("asset length at the minimum", "asset:duration", text(Smallest), -limit);
    row("marker at the minimum", "marker:time", text(Smallest), -limit);
    row("marker just inside the negative bound", "marker:time", text(-limit + 1), -limit + 1);
    row("key at the maximum", "keyframe:time", text(Largest), limit);
    row("key at the minimum", "keyframe:time", text(Smallest), -limit);
    row("clip marker at the maximum", "clipMarker:offset", text(Largest), limit);
    row("clip marker at the minimum", "clipMarker:offset", text(Smallest), -limit);
}

// A clip of 2 s of source at speed 1, with a volume key and a clip marker.
inline vvs::Clip ordinaryClip(const QUuid &assetId, Tick start)
{
    vvs::Clip clip;
    clip.assetId = assetId;
    clip.name = QStringLiteral("ordinary");
    clip.timelineStart = start;
    clip.sourceIn = 1000000;
    clip.sourceOut = 3000000;
    clip.audioFadeIn = 250000;
    clip.volume.keyframes = {{500000, 0.5, vvs::Interpolation::EaseIn}};
    vvs::Marker marker;
    marker.time = 750000;
    marker.name = QStringLiteral("beat");
    clip.clipMarkers = {marker};
    return clip;
}

inline QJsonObject markerObject(const QString &time)
{
    return {{QStringLiteral("id"), QStringLiteral("7f0e8d4c-1111-4222-8333-944455556666")},
            {QStringLiteral("time"), time},
            {QStringLiteral("name"), QStringLiteral("cue")},
            {QStringLiteral("color"), QStringLiteral("#ff8800")}};
}

// The project file of one row; the asset is the file at assetPath.
inline QJsonObject projectFile(const QString &assetPath, const QString &place, const QString &stored)
{
    const QUuid assetId = QUuid::createUuid();
    const QString key = place.section(QLatin1Char(':'), 1);

    QJsonObject asset{{QStringLiteral("id"), assetId.toString(QUuid::WithoutBraces)},
                      {QStringLiteral("path"), assetPath},
                      {QStringLiteral("kind"), QStringLiteral("video")},
                      {QStringLiteral("duration"), QStringLiteral("60000000")},
                      {QStringLiteral("width"), 160},
                      {QStringLiteral("height"), 90},
                      {QStringLiteral("frameRate"), FrameRate},
                      {QStringLiteral("hasAudio"), true}};
    if (place == QLatin1String("asset:duration"))
        asset.insert(key, stored);

    QJsonArray clips;
    for (const double speedEnd : {0.0, 0.2}) {
        vvs::Clip clip = ordinaryClip(assetId, 0);
        clip.name = QStringLiteral("extreme");
        clip.speed = 0.1;
        clip.speedEnd = speedEnd;
        QJsonObject object = vvs::clipToJson(clip);
        if (place.startsWith(QLatin1String("clip:"))) {
            object.insert(key, stored);
        } else if (place == QLatin1String("keyframe:time")) {
            QJsonObject volume = object.value(QStringLiteral("volume")).toObject();
            QJsonArray keys = volume.value(QStringLiteral("keyframes")).toArray();
            QJsonObject first = keys.at(0).toObject();
            first.insert(key, stored);
            keys.replace(0, first);
            volume.insert(QStringLiteral("keyframes"), keys);
            object.insert(QStringLiteral("volume"), volume);
        } else if (place == QLatin1String("clipMarker:offset")) {
            QJsonArray markers = object.value(QStringLiteral("clipMarkers")).toArray();
            QJsonObject first = markers.at(0).toObject();
            first.insert(key, stored);
            markers.replace(0, first);
            object.insert(QStringLiteral("clipMarkers"), markers);
        }
        clips.append(object);
    }
    clips.append(vvs::clipToJson(ordinaryClip(assetId, 40000000)));

    const QJsonObject track{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                            {QStringLiteral("kind"), QStringLiteral("video")},
                            {QStringLiteral("clips"), clips}};
    const QString markerTime = place == QLatin1String("marker:time") ? stored : QStringLiteral("1000000");
    return {{QStringLiteral("format"), QStringLiteral("velm-video-project")},
            {QStringLiteral("version"), 3},
            {QStringLiteral("project"),
             QJsonObject{{QStringLiteral("width"), 160}, {QStringLiteral("height"), 90},
                         {QStringLiteral("frameRate"), FrameRate}}},
            {QStringLiteral("assets"), QJsonArray{asset}},
            {QStringLiteral("tracks"), QJsonArray{track}},
            {QStringLiteral("markers"), QJsonArray{markerObject(markerTime), markerObject(QStringLiteral("2000000"))}}};
}

// The time a row stored, as the project now holds it in the extreme clip
// `clipIndex` (or the asset or the first timeline marker).
inline Tick readTime(const vvs::Project &project, const QString &place, int clipIndex)
{
    const vvs::Clip &clip = project.tracks.at(0).clips.at(clipIndex);
    if (place == QLatin1String("asset:duration"))
        return project.assets.at(0).duration;
    if (place == QLatin1String("marker:time"))
        return project.markers.at(0).time;
    if (place == QLatin1String("keyframe:time"))
        return clip.volume.keyframes.at(0).time;
    if (place == QLatin1String("clipMarker:offset"))
        return clip.clipMarkers.at(0).time;
    const QJsonObject object = vvs::clipToJson(clip);
    return object.value(place.section(QLatin1Char(':'), 1)).toString().toLongLong();
}

// What a row's time reads as in clip `clipIndex`: clip marker offsets are
// further held within the clip.
inline Tick expectedTime(const vvs::Project &project, const QString &place, int clipIndex, Tick read)
{
    if (place != QLatin1String("clipMarker:offset"))
        return read;
    return std::clamp<Tick>(read, 0, vvs::clipDuration(project.tracks.at(0).clips.at(clipIndex)));
}

} // namespace extremetimes
