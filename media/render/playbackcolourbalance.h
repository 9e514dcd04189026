#pragma once

#include "document/model.h"

#include <QString>
#include <QStringList>

namespace vvs {

// The three-way colour balance for playback. FFmpeg's colorbalance works
// out every pixel in floating point, which costs more than decoding the
// source; its result depends only on a channel's own level and on the
// pixel's lightness (the sum of its largest and smallest channel), so two
// lookup tables give the same levels at a fraction of the cost.
//
// `chain` ends with the picture to balance (planar RGB, or any picture
// without alpha, which is converted into it first). Its text so far is
// moved into `statements` under labels that begin with `labels`, and
// `chain` then continues from the balanced picture. A balance of all zeros
// leaves both alone.
void appendPlaybackColourBalance(const Effect &effect, const QString &labels, QStringList &statements,
                                 QString &chain);

} // namespace vvs
