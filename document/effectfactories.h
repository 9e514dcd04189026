#pragma once

#include "document/model.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace vvs {

// Factories for colour effects with their parameters already set. Each
// effect gets a fresh id, is enabled and carries no preset tag.
Effect makeBasicColorEffect(double brightness, double contrast, double saturation);
Effect makeThreeWayColorEffect(double shadowRed, double shadowGreen, double shadowBlue,
                               double midtoneRed, double midtoneGreen, double midtoneBlue,
                               double highlightRed, double highlightGreen, double highlightBlue);
Effect makeGammaEffect(double gamma);
Effect makeRgbCurveEffect(const QList<QPointF> &red, const QList<QPointF> &green,
                          const QList<QPointF> &blue);
// An effect of any type without parameters; `label` is translated.
Effect makeEffect(const QString &type, const char *label);

// Writes one RGB-curve channel ('R', 'G' or 'B'): curve<C>Count, then
// curve<C><i>X and curve<C><i>Y per point. Other parameters stay.
void setCurvePoints(Effect &effect, QChar channel, const QList<QPointF> &points);

// Removes the effects added by a look or by automatic colour correction
// (every effect with a preset tag); returns how many went.
int removePresetEffects(QList<Effect> &effects);

} // namespace vvs
