#pragma once

#include <QString>
#include <QStringList>

namespace vvs {

struct ExportSettings;
struct RenderGraph;

// How the editor's own playback files are made, whether in one ffmpeg run
// or in windows that are joined: small, fast H.264 and AAC in MP4, stored
// and tagged in BT.601 for the player.

// Lines of a composed preview: half the canvas height, 360..720.
int previewHeight(int canvasHeight);

// The composed preview's graph: the render graph (composed `height` lines
// high, or scaled to it here: 180..1080, even width following the aspect)
// in BT.601 as [pv], and its sound, if any, as [pa].
QString previewFilterGraph(const RenderGraph &graph, int height);

// The picture's encoder: fast H.264, 4:2:0.
QStringList previewVideoEncoderArgs();
// The sound's encoder.
QStringList previewAudioEncoderArgs();
// The step that readies the preview's mixed sound for its encoder.
QString previewSoundStep();

// The ffmpeg arguments of a composed preview into outputPath: fast H.264 and
// AAC in MP4. With graphFile set, the graph is read from that script file
// (which must hold previewFilterGraph of the same graph and height).
QStringList previewRenderArguments(const RenderGraph &graph, int height, const QString &outputPath,
                                   const QString &graphFile = QString());

// The output stage and the encoders of one run of an export: the export's
// own, or, with playbackHeight > 0, the playback file's (previewFilterGraph
// as [pv], the preview's encoders); the settings still give the container,
// the range and the sound's bitrate.
void shapeRunOutput(RenderGraph &graph, const ExportSettings &settings, int playbackHeight);
QStringList runEncoderArgs(const ExportSettings &settings, bool withAudio, int playbackHeight);

} // namespace vvs
