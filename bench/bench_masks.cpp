// Rendering speed of masks, transitions and effects through the render
// graph, against plain ffmpeg commands that do the same picture work on the
// same 1080p clip. Pictures go to the null muxer: encoding is left out so
// that the graph's own cost shows. Every case runs once; wall time counts.
// Run by hand: ./bench/bench_masks [--benchmark_filter=...]
#include "benchmain.h"

#include "document/project.h"
#include "media/render/rendergraph.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

using namespace vvs;

namespace {

// Tick counts for whole seconds, used for the length of the asset and of its clip.
constexpr Tick Second = TicksPerSecond;
// The test clip, the asset, the graph's clip and the plain canvases all take their length from
// here. The fade-out in BM_PlainFades spells out its start as 4.5, which is 5 - 0.5, so a new
// length has to be carried over there by hand.
constexpr int SourceSeconds = 5;

// main passes the addresses of both to runWithTestClip. The cases read sourceClip when they run,
// so it must hold the clip's path by then.
QTemporaryDir *workDir = nullptr;
QString sourceClip;

// Both the graph and the plain cases end up here, so they share the same process start, log level
// and output. `args` brings inputs, filters and maps but no output, because the null output is
// appended last.
void runFfmpeg(benchmark::State &state, const QStringList &args)
{
    const QStringList all = QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")}
                            + args + QStringList{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), all);
        // Ten minutes in milliseconds. Qt's default wait of 30 s could end before a slow graph
        // does.
        ffmpeg.waitForFinished(600000);
        if (ffmpeg.exitCode() != 0)
            state.SkipWithError(ffmpeg.readAllStandardError().constData());
    }
}

// One 1080p clip of the whole source on a 1080p canvas, shaped by `change`.
void runGraph(benchmark::State &state, const std::function<void(Clip &)> &change)
{
    Project project;
    project.width = 1920;
    project.height = 1080;
    project.frameRate = 30;
    MediaAsset asset;
    asset.path = sourceClip;
    asset.kind = MediaKind::Video;
    asset.duration = SourceSeconds * Second;
    asset.width = 1920;
    asset.height = 1080;
    asset.frameRate = 30;
    project.assets << asset;
    Clip clip;
    clip.assetId = asset.id;
    clip.sourceOut = SourceSeconds * Second;
    // This has to come before the clip is put on the track: the list stores a copy, so later
    // changes to `clip` would not reach the project.
    change(clip);
    project.tracks[0].clips << clip;

    RenderGraph graph;
    QString error;
    // The graph is built once, ahead of the timed loop, so the time covers ffmpeg's run and not
    // the building.
    if (!buildRenderGraph(project, graph, &error, -1, false, true)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    runFfmpeg(state, graph.inputArgs
                         + QStringList{QStringLiteral("-filter_complex"), graph.filterGraph, QStringLiteral("-map"),
                                       QStringLiteral("[%1]").arg(graph.videoLabel)});
}

// The canvas and the clip laid on it, as plain ffmpeg would write it, with
// `picture` between the two.
void runPlain(benchmark::State &state, const QString &picture, const QStringList &moreInputs = {})
{
    // `picture` is empty or starts with a comma, since it is glued straight onto format=rgba:
    // ",hue=h=0" gives "format=rgba,hue=h=0[pic]". The rgba format supplies the alpha that the
    // fades work on.
    const QString graph = QStringLiteral("color=c=black:s=1920x1080:r=30:d=%1[base];[0:v]format=rgba%2[pic];"
                                         "[base][pic]overlay=eof_action=pass[out]")
                              .arg(SourceSeconds)
                              .arg(picture);
    // Further inputs follow the source clip, which keeps index 0 for [0:v]; the next one would be
    // [1:v].
    runFfmpeg(state, QStringList{QStringLiteral("-i"), sourceClip} + moreInputs
                         + QStringList{QStringLiteral("-filter_complex"), graph, QStringLiteral("-map"),
                                       QStringLiteral("[out]")});
}

// Half of 1920x1080 is 960x540, the size of the box in BM_PlainRectangleMask. Size and feather
// must change together with that box, or the two cases no longer draw the same picture.
void rectangleMask(Clip &clip)
{
    clip.maskType = QStringLiteral("rectangle");
    clip.maskWidth = 0.5;
    clip.maskHeight = 0.5;
    clip.maskFeather = 0;
}

Effect effect(const QString &type)
{
    Effect e;
    e.type = type;
    return e;
}

// One filter for each effect type in BM_GraphEffectStack, in the same order. The neutral eq and
// hue settings leave the picture alone but still make ffmpeg run those filters.
const QString PlainEffects = QStringLiteral(",eq=brightness=0:contrast=1:saturation=1,gblur=sigma=8,hue=h=0,"
                                            "unsharp=5:5:1:5:5:0,vignette=PI/5.5");

void BM_GraphPlainClip(benchmark::State &state)
{
    runGraph(state, [](Clip &) {});
}

void BM_PlainPlainClip(benchmark::State &state)
{
    runPlain(state, QString());
}

void BM_GraphFades(benchmark::State &state)
{
    runGraph(state, [](Clip &c) {
        c.transitionIn = QStringLiteral("fade");
        c.transitionOut = QStringLiteral("fade");
    });
}

// The fade-out starts at 4.5 s and lasts 0.5 s, ending with the 5 s clip. With alpha=1 only the
// alpha changes, so the black canvas shows through.
void BM_PlainFades(benchmark::State &state)
{
    runPlain(state, QStringLiteral(",fade=t=in:st=0:d=0.5:alpha=1,fade=t=out:st=4.5:d=0.5:alpha=1"));
}

void BM_GraphRectangleMask(benchmark::State &state)
{
    runGraph(state, rectangleMask);
}

// The same rectangle drawn once as a box on a grey frame and merged.
void BM_PlainRectangleMask(benchmark::State &state)
{
    // The box is centred: (1920 - 960) / 2 = 480 and (1080 - 540) / 2 = 270. alphamerge takes the
    // grey frame as alpha, so white keeps the clip and black lets the canvas through. The one
    // arg() call fills both %1 places.
    runFfmpeg(state, {QStringLiteral("-i"), sourceClip, QStringLiteral("-filter_complex"),
                      QStringLiteral("color=c=black:s=1920x1080:r=30:d=%1[base];color=c=black:s=1920x1080:r=30:d=%1,"
                                     "format=gray,drawbox=x=480:y=270:w=960:h=540:color=white:t=fill[m];"
                                     "[0:v]format=rgba[p];[p][m]alphamerge[a];[base][a]overlay=eof_action=pass[out]")
                          .arg(SourceSeconds),
                      QStringLiteral("-map"), QStringLiteral("[out]")});
}

// Opacity climbs from 0 to 1 over the first second, on top of the mask, so the clip's alpha also
// depends on time.
void BM_GraphPerPixelMask(benchmark::State &state)
{
    runGraph(state, [](Clip &c) {
        rectangleMask(c);
        c.transform.opacity.keyframes = {Keyframe{0, 0.0, Interpolation::Linear}, Keyframe{Second, 1.0, Interpolation::Linear}};
    });
}

void BM_GraphWipeMaskIris(benchmark::State &state)
{
    runGraph(state, [](Clip &c) {
        rectangleMask(c);
        c.transitionIn = QStringLiteral("wipe-left");
        c.transitionOut = QStringLiteral("iris-out");
    });
}

void BM_GraphEffectStack(benchmark::State &state)
{
    // The order matters, as each effect works on the result of the one before; PlainEffects
    // follows it.
    runGraph(state, [](Clip &c) {
        for (const char *type : {"color.basic", "blur.gaussian", "color.hue", "detail.sharpen", "style.vignette"})
            c.effects << effect(QLatin1String(type));
    });
}

void BM_PlainEffectStack(benchmark::State &state)
{
    runPlain(state, PlainEffects);
}

} // namespace

// Real time is needed because the work happens in a child process, which the benchmark's own
// processor time would miss. One iteration is enough, as each is a whole ffmpeg run.
#define VVS_ONCE(name) BENCHMARK(name)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()
VVS_ONCE(BM_GraphPlainClip);
VVS_ONCE(BM_PlainPlainClip);
VVS_ONCE(BM_GraphFades);
VVS_ONCE(BM_PlainFades);
VVS_ONCE(BM_GraphRectangleMask);
VVS_ONCE(BM_PlainRectangleMask);
VVS_ONCE(BM_GraphPerPixelMask);
VVS_ONCE(BM_GraphWipeMaskIris);
VVS_ONCE(BM_GraphEffectStack);
VVS_ONCE(BM_PlainEffectStack);

int main(int argc, char **argv)
{
    return benchmedia::runWithTestClip(argc, argv, &workDir, &sourceClip, QStringLiteral("source-1080p.mp4"),
                                       SourceSeconds, false);
}
