/*
 * Builds a project, an undo stack and an inspector panel bound to both, so that a test can work
 * the panel's controls and then check the clip and the undo steps. A test first calls place, gives
 * the returned id to the panel's setClip, and reads the result back through clip. The two free
 * functions compare a clip before and after an edit by the JSON keys whose values differ.
 */
#pragma once

// A real project with one track of each kind used by the inspector, a 10 s
// video asset and a panel showing it.

#include "document/clipjson.h"
#include "document/project.h"
#include "views/inspector/inspectorwidget.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace vvs::testing {

// Ticks are microseconds here.
constexpr Tick Second = 1000000;

struct InspectorFixture
{
    Project project;
    QUndoStack undoStack;
    // Declared after the project and the undo stack, so it is destroyed before the two objects it
    // was given pointers to.
    std::unique_ptr<InspectorWidget> panel;
    QUuid videoAsset;
    QUuid videoTrack;
    QUuid audioTrack;
    QUuid titleTrack;
    QUuid subtitleTrack;

    explicit InspectorFixture(double frameRate = 30.0)
    {
        project.clear();
        project.frameRate = frameRate;
        MediaAsset asset;
        asset.path = QStringLiteral("/nonexistent/inspector/video.mp4");
        asset.kind = MediaKind::Video;
        asset.duration = 10 * Second;
        asset.hasAudio = true;
        asset.frameRate = frameRate;
        project.addAsset(asset);
        videoAsset = asset.id;
        // Relies on a cleared project already having a video track first and an audio track
        // second; only the other two are added.
        videoTrack = project.tracks.at(0).id;
        audioTrack = project.tracks.at(1).id;
        titleTrack = project.addTrack(TrackKind::Title);
        subtitleTrack = project.addTrack(TrackKind::Subtitle);
        panel = std::make_unique<InspectorWidget>(&project, &undoStack);
        // Tests count undo steps from zero, so whatever the setup pushed is dropped.
        undoStack.clear();
    }

    // A clip of the video asset placed directly on a track, without undo.
    QUuid place(const QUuid &trackId, Tick start, Tick in, Tick out, const QString &name = QStringLiteral("clip"))
    {
        Clip c;
        c.assetId = videoAsset;
        c.name = name;
        c.timelineStart = start;
        c.sourceIn = in;
        c.sourceOut = out;
        project.track(trackId)->clips.append(c);
        return c.id;
    }

    // The id must belong to a clip in the project, since the result is dereferenced at once.
    Clip &clip(const QUuid &id) { return *project.findClip(id); }

    template <typename T>
    T *control(const char *name)
    {
        // A misspelt name ends the test program here with the name in the message, instead of a
        // null pointer failing later.
        T *found = panel->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control named %s", name);
        return found;
    }

    template <typename T>
    T *withText(const QString &text)
    {
        for (T *candidate : panel->findChildren<T *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        qFatal("nothing shows %s", qPrintable(text));
        return nullptr;
    }
};

// The clip's project-file object as one flat text per top-level key.
inline QMap<QString, QString> clipFields(const Clip &clip)
{
    QMap<QString, QString> fields;
    const QJsonObject object = clipToJson(clip);
    // A JSON document needs an object or array at its top, so a plain value is wrapped: 5 becomes
    // {"v":5}.
    for (auto it = object.begin(); it != object.end(); ++it)
        fields.insert(it.key(), QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("v"), it.value()}})
                                                       .toJson(QJsonDocument::Compact)));
    return fields;
}

inline QStringList changedFields(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList changed;
    // Walks the later state, so an added key is reported while a key that has disappeared is not.
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (before.value(it.key()) != it.value())
            changed << it.key();
    }
    return changed;
}

} // namespace vvs::testing
