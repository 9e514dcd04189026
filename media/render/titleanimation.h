#pragma once

#include "document/model.h"

#include <QList>
#include <QString>

namespace vvs {

// Expressions of a title's entrance and exit; each is empty when the
// animation does not use it.
struct TitleAnimation
{
    QString alpha;     // factor multiplied into the title's opacity
    QString offsetX;   // pixels added to the horizontal centre
    QString offsetY;   // pixels added to the top edge
    QString fontScale; // factor multiplied into the font size
};

// One drawtext step of a title: what it shows, when (timeline seconds) and
// at which horizontal position expression.
struct TitleSegment
{
    QString text;
    double start = 0;
    double end = 0;
    QString x;
};

// The animation of a text clip, where `timeExpr` is the clip's own time in
// seconds (an expression or a number) and the canvas is width x height.
TitleAnimation titleAnimationExpression(const Clip &clip, const QString &timeExpr, int canvasWidth,
                                        int canvasHeight);

// The prefix lengths (UTF-16 units) a typewriter title shows one after the
// other: one per grapheme cluster, at most 120 spread evenly, the last the
// whole text. Empty unless the clip is a typewriter title with text.
QList<qsizetype> typewriterSteps(const Clip &clip);

} // namespace vvs
