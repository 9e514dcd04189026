#pragma once

#include "document/model.h"
#include "document/project.h"
#include "media/render/rendergraph.h"

#include <QMap>
#include <QString>

#include <cmath>

// Projects for the render graph tests, built in code.
namespace renderfixture {

// Picture-only unless asked: these projects test the picture and map no sound.
inline vvs::MediaAsset asset(vvs::MediaKind kind, const QString &path, int width = 1280, int height = 720,
                             bool hasAudio = false)
{
    vvs::MediaAsset a;
    a.path = path;
    a.displayName = path.section(QLatin1Char('/'), -1);
    a.kind = kind;
    a.duration = 60 * vvs::TicksPerSecond;
    a.width = kind == vvs::MediaKind::Audio ? 0 : width;
    a.height = kind == vvs::MediaKind::Audio ? 0 : height;
    a.frameRate = 30;
    a.hasAudio = hasAudio;
    return a;
}

inline vvs::Clip clip(const vvs::MediaAsset &a, vvs::Tick start, vvs::Tick in = 0, vvs::Tick out = 5000000)
{
    vvs::Clip c;
    c.assetId = a.id;
    c.name = a.displayName;
    c.timelineStart = start;
    c.sourceIn = in;
    c.sourceOut = out;
    return c;
}

inline vvs::Keyframe keyframe(double seconds, double value,
                              vvs::Interpolation interpolation = vvs::Interpolation::Linear)
{
    return vvs::Keyframe{static_cast<vvs::Tick>(std::llround(seconds * vvs::TicksPerSecond)), value, interpolation};
}

// An enabled effect of `type` with constant parameters.
inline vvs::Effect effectOf(const QString &type, const QMap<QString, double> &parameters = {})
{
    vvs::Effect effect;
    effect.type = type;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        effect.parameters.insert(it.key(), vvs::AnimatedValue(it.value()));
    return effect;
}

// The first video track (index 0) and audio track (index 1) of a new project.
inline void setCanvas(vvs::Project &project, int width, int height, double rate = 30)
{
    project.width = width;
    project.height = height;
    project.frameRate = rate;
}

inline vvs::RenderGraph build(const vvs::Project &project, vvs::Tick atTick = -1, bool audioOnly = false,
                              bool noAudio = false, bool *ok = nullptr, QString *error = nullptr)
{
    vvs::RenderGraph graph;
    const bool built = vvs::buildRenderGraph(project, graph, error, atTick, audioOnly, noAudio);
    if (ok)
        *ok = built;
    return graph;
}

// Every picture ends in one closing statement that tags its colours. These
// split it off.
inline QString closingStatement(const vvs::RenderGraph &graph)
{
    return graph.filterGraph.section(QLatin1Char(';'), -1);
}

// The label of the picture before the closing statement.
inline QString pictureBeforeClose(const vvs::RenderGraph &graph)
{
    const QString closing = closingStatement(graph);
    return closing.mid(1, closing.indexOf(QLatin1Char(']')) - 1);
}

// The graph text without its closing statement.
inline QString graphBeforeClose(const vvs::RenderGraph &graph)
{
    const qsizetype last = graph.filterGraph.lastIndexOf(QLatin1Char(';'));
    return last < 0 ? graph.filterGraph : graph.filterGraph.left(last);
}

} // namespace renderfixture
