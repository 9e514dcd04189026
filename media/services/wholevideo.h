#pragma once

#include "document/model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vvs {

// The ffprobe arguments that state a file's first video stream and length,
// and what their output says: whether the file holds a video stream and
// lasts about as long as expected (within half a second or 2%; any length
// above zero when the expected length is 0 or less). The length is the
// container's, which holds the sound too: a source's video may stop before
// its sound, and so does its proxy's.
QStringList wholeVideoProbeArguments(const QString &path);
bool probeSaysWholeVideo(const QByteArray &ffprobeOutput, Tick expectedDuration);

// The ffmpeg arguments that decode a file's first picture and print one
// line for it, and whether their output holds that line. A file cut short
// can state a length in its header and still hold no picture that decodes.
QStringList firstPictureArguments(const QString &path);
bool decodedAPicture(const QByteArray &ffmpegOutput);

// The same with one blocking ffprobe run (not on the window's thread).
bool isWholeVideo(const QString &path, Tick expectedDuration);

// Seconds of the file's first video stream as ffprobe reads it (the
// container's length when the stream states none); -1 when there is no
// video stream or ffprobe fails. Blocks for one ffprobe run (not on the
// window's thread).
double videoStreamSeconds(const QString &path);

} // namespace vvs
