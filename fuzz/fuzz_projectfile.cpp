// A project file as it may come from another version, another machine, a
// hand edit or a damaged disk, loaded by Project::load. A project that loads
// must then survive what the editor does with every project: saving and
// loading it again, taking and restoring an undo snapshot, and building the
// render graph of the whole timeline, of its sound alone and of single
// frames.

#include "document/project.h"
#include "document/snapshotundo.h"
#include "document/tickmath.h"
#include "fuzz/fuzzcheck.h"
#include "media/render/rendergraph.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstddef>
#include <cstdint>

namespace {

using vvs::Project;
using vvs::Tick;

QJsonObject parsedObject(const QByteArray &text, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    *ok = error.error == QJsonParseError::NoError && document.isObject();
    return document.object();
}

// Both texts go to the log when they differ, so a failure shows where.
void requireSameText(const QByteArray &actual, const QByteArray &expected)
{
    if (actual != expected)
        std::fprintf(stderr, "expected:\n%s\nactual:\n%s\n", expected.constData(), actual.constData());
    FUZZ_REQUIRE(actual == expected);
}

// Every time a loaded project holds is within the reader's bound.
void requireBoundedTimes(const Project &project)
{
    for (const vvs::MediaAsset &asset : project.assets)
        FUZZ_REQUIRE(vvs::boundedTick(asset.duration) == asset.duration);
    for (const vvs::Marker &marker : project.markers)
        FUZZ_REQUIRE(vvs::boundedTick(marker.time) == marker.time);
    for (const vvs::Track &track : project.tracks) {
        for (const vvs::Clip &clip : track.clips) {
            for (const Tick t : {clip.timelineStart, clip.sourceIn, clip.sourceOut, clip.audioFadeIn,
                                 clip.audioFadeOut, clip.stabilizeSourceIn, clip.stabilizeSourceOut,
                                 clip.freezeFrameAt, clip.freezeDuration, clip.transitionInDuration,
                                 clip.transitionOutDuration, clip.textAnimationDuration})
                FUZZ_REQUIRE(vvs::boundedTick(t) == t);
            FUZZ_REQUIRE(vvs::clipDuration(clip) >= 0);
        }
    }
}

// Saving writes the indented text of toJson; `into` loads it.
void saveAndLoad(const Project &project, Project &into)
{
    const QByteArray saved = QJsonDocument(project.toJson()).toJson(QJsonDocument::Indented);
    bool ok = false;
    const QJsonObject object = parsedObject(saved, &ok);
    FUZZ_REQUIRE(ok);
    FUZZ_REQUIRE(into.fromJson(object));
}

// Undoing into another project makes it this one, and the snapshot text
// holds exactly the file object without its modification time.
void checkUndoSnapshot(const Project &project, const QByteArray &snapshot)
{
    bool ok = false;
    QJsonObject fromSnapshot = parsedObject(snapshot, &ok);
    FUZZ_REQUIRE(ok);
    QJsonObject expected = project.toJson();
    QJsonObject settings = expected.value(QLatin1String("project")).toObject();
    settings.remove(QLatin1String("modifiedUtc"));
    expected.insert(QLatin1String("project"), settings);
    FUZZ_REQUIRE(fromSnapshot == expected);

    Project other;
    vvs::ProjectSnapshotCommand command(&other, snapshot, vvs::projectSnapshot(other), -1, QString());
    command.undo();
    requireSameText(vvs::projectSnapshot(other), snapshot);
}

void buildGraphs(const Project &project)
{
    vvs::RenderGraph graph;
    QString error;
    if (vvs::buildRenderGraph(project, graph, &error, -1, false, false))
        FUZZ_REQUIRE(graph.duration >= vvs::TicksPerSecond);
    vvs::buildRenderGraph(project, graph, &error, -1, true, false);

    // Single frames at the start, in the middle and at the first clip.
    QList<Tick> instants{0, project.duration() / 2};
    for (const vvs::Track &track : project.tracks) {
        if (!track.clips.isEmpty() && track.clips.first().timelineStart >= 0) {
            instants << track.clips.first().timelineStart;
            break;
        }
    }
    for (const Tick at : instants) {
        if (vvs::buildRenderGraph(project, graph, &error, at, false, false))
            FUZZ_REQUIRE(graph.duration >= 1 && !graph.videoLabel.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = fuzzInputFile(data, size, QStringLiteral(".vvp"));
    Project project;
    const QByteArray before = vvs::projectSnapshot(project);
    QString error;
    const bool loaded = project.load(path, &error);
    QFile::remove(path);
    if (!loaded) {
        // A refused file leaves the project as it was and says why.
        FUZZ_REQUIRE(!error.isEmpty());
        FUZZ_REQUIRE(project.filePath.isEmpty());
        FUZZ_REQUIRE(vvs::projectSnapshot(project) == before);
        return 0;
    }
    FUZZ_REQUIRE(project.filePath == path);

    requireBoundedTimes(project);
    buildGraphs(project);

    // The first save may still settle a value: a freezeDuration left out of
    // the file reads as 3 s, which once written is held to at least one
    // frame at very slow frame rates. From then on nothing may change.
    Project settled;
    saveAndLoad(project, settled);
    const QByteArray snapshot = vvs::projectSnapshot(settled);
    Project reloaded;
    saveAndLoad(settled, reloaded);
    requireSameText(vvs::projectSnapshot(reloaded), snapshot);
    checkUndoSnapshot(settled, snapshot);
    return 0;
}
