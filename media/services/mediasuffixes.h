#pragma once

#include "document/model.h"

#include <QString>

namespace vvs {

// Whether the file name's suffix is one the importer accepts.
bool isSupportedMediaFile(const QString &path);

// Kind by lower-case suffix: image and audio suffixes by their tables,
// video for everything else (never Unknown).
MediaKind mediaKindForSuffix(const QString &suffix);

} // namespace vvs
