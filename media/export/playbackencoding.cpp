#include "media/export/playbackencoding.h"

#include "media/export/encoderargs.h"
#include "media/export/exportsettings.h"
#include "media/render/colorspace.h"
#include "media/render/rendergraph.h"

#include <algorithm>

namespace vvs {

int previewHeight(int canvasHeight)
{
    return std::clamp(canvasHeight / 2, 360, 720);
}

QString previewSoundStep()
{
    // FFmpeg's AAC encoder took five times as long on the mix's full
    // floating-point samples as on the same sound in 16 bits, which it
    // cannot tell apart at the preview's bitrate: two minutes of a
    // crossfaded mix took 10 s, longer than the pictures.
    return QStringLiteral("aformat=sample_fmts=s16");
}

namespace {

QString withPreviewSound(const RenderGraph &graph, const QString &filterGraph)
{
    if (graph.audioLabel.isEmpty())
        return filterGraph;
    return filterGraph + QStringLiteral(";[%1]%2[pa]").arg(graph.audioLabel, previewSoundStep());
}

} // namespace

QString previewFilterGraph(const RenderGraph &graph, int height)
{
    // The player draws BT.709 video with a wrong matrix in Qt 6.4 (greens and
    // reds shift by up to 50 levels; BT.601 is drawn right), so the preview
    // is made in BT.601 and tagged so, converted from the canvas's matrix.
    // A change of matrix goes through RGB inside the scaler, which needs its
    // exact rounding and full chroma to stay within a level. A graph
    // composed at this height keeps its size.
    const QString canvasMatrix = graph.colorMatrix.isEmpty() ? QStringLiteral("auto") : graph.colorMatrix;
    const int lines = std::clamp(height, 180, 1080);
    const QString tag = colorTagFilter(QStringLiteral("bt601"));
    QString steps;
    if (graph.composedHeight == lines && canvasMatrix == QLatin1String("bt601")) {
        // A playback graph composes in BT.601 at the preview's own size...
        steps = tag;
    } else if (graph.composedHeight == lines && canvasMatrix == QLatin1String("bt709")) {
        // ...or in the canvas's BT.709 for effects that work on YUV pictures.
        steps = bt709ToBt601Step() + QLatin1Char(',') + tag;
    } else {
        const QString flags = canvasMatrix == QLatin1String("bt601") || canvasMatrix == QLatin1String("auto")
                                  ? QStringLiteral("fast_bilinear")
                                  : QStringLiteral("fast_bilinear+accurate_rnd+full_chroma_int");
        steps = QStringLiteral("scale=w=-2:h=%1:flags=%2:in_color_matrix=%3:in_range=tv"
                               ":out_color_matrix=bt601:out_range=tv,%4")
                    .arg(QString::number(lines), flags, canvasMatrix, tag);
    }
    return withPreviewSound(graph, graph.filterGraph + QStringLiteral(";[%1]%2[pv]").arg(graph.videoLabel, steps));
}

QStringList previewVideoEncoderArgs()
{
    return {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
            QStringLiteral("-crf"),  QStringLiteral("28"),      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
}

QStringList previewAudioEncoderArgs()
{
    return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k")};
}

QStringList previewRenderArguments(const RenderGraph &graph, int height, const QString &outputPath,
                                   const QString &graphFile)
{
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-y")};
    args << graph.inputArgs;
    if (graphFile.isEmpty())
        args << QStringLiteral("-filter_complex") << previewFilterGraph(graph, height);
    else
        args << QStringLiteral("-filter_complex_script") << graphFile;
    args << QStringLiteral("-map") << QStringLiteral("[pv]");
    if (!graph.audioLabel.isEmpty())
        args << QStringLiteral("-map") << QStringLiteral("[pa]") << previewAudioEncoderArgs();
    args << previewVideoEncoderArgs() << QStringLiteral("-movflags") << QStringLiteral("+faststart")
         << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << outputPath;
    return args;
}

void shapeRunOutput(RenderGraph &graph, const ExportSettings &settings, int playbackHeight)
{
    if (playbackHeight <= 0) {
        graph.applyOutputShape(settings);
        return;
    }
    if (graph.videoLabel.isEmpty())
        return;
    graph.filterGraph = previewFilterGraph(graph, playbackHeight);
    graph.videoLabel = QStringLiteral("pv");
    if (!graph.audioLabel.isEmpty())
        graph.audioLabel = QStringLiteral("pa");
}

QStringList runEncoderArgs(const ExportSettings &settings, bool withAudio, int playbackHeight)
{
    if (playbackHeight <= 0)
        return videoEncoderArgs(settings, withAudio);
    QStringList args = previewVideoEncoderArgs();
    if (withAudio)
        args << previewAudioEncoderArgs();
    return args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
}

} // namespace vvs
