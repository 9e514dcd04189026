#pragma once

#include <QString>

namespace vvs {

// The image2 file pattern of a PNG sequence target: the last %d-style
// number pattern is kept and every other "%" doubled, so the files come out
// with exactly the chosen names.
QString pngSequencePattern(const QString &path);

// Gives the frames in the work folder, named after the sequence `fromPath`,
// the names of the sequence `toPath` (same numbers). False when a move failed.
bool renameSequenceFrames(const QString &workFolder, const QString &fromPath, const QString &toPath);

} // namespace vvs
