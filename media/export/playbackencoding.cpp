#include "media/export/playbackencoding.h"

#include "media/render/colorspace.h"
#include "media/render/rendergraph.h"

#include <algorithm>

namespace vvs {

int previewHeight(int canvasHeight)
{
    return std::clamp(canvasHeight / 2, 360, 720);
}

QString previewFilterGraph(const RenderGraph &graph, int height)
{
    // The player draws BT.709 video with a wrong matrix in Qt 6.4 (greens and
    // reds shift by up to 50 levels; BT.601 is drawn right), so the preview
    // is made in BT.601 and tagged so; the scale reads the graph's own tags
    // for the conversion. A graph composed at this height keeps its size.
    return graph.filterGraph
           + QStringLiteral(";[%1]scale=w=-2:h=%2:flags=fast_bilinear:out_color_matrix=bt601:out_range=tv,%3[pv]")
                 .arg(graph.videoLabel)
                 .arg(std::clamp(height, 180, 1080))
                 .arg(colorTagFilter(QStringLiteral("bt601")));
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
        args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.audioLabel) << previewAudioEncoderArgs();
    args << previewVideoEncoderArgs() << QStringLiteral("-movflags") << QStringLiteral("+faststart")
         << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << outputPath;
    return args;
}

} // namespace vvs
