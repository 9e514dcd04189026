#pragma once

#include <QString>
#include <QStringList>

namespace vvs {

// Input options that make ffmpeg and ffprobe open a picture file by its very
// name. A path holding "%" (a name like "100%d.png", or a folder like
// "50%done") would otherwise be read by the image2 reader as a numbered
// sequence pattern and not found. Empty for every other path, which keeps
// ffmpeg's detection of the picture's format from its content.
QStringList literalImageNameOptions(const QString &path);

} // namespace vvs
