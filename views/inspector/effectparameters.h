#pragma once

#include <QMap>
#include <QString>

namespace vvs {

// How the spin box of one effect parameter is set up.
struct EffectParameterSpin
{
    double minimum = -1000;
    double maximum = 1000;
    double step = 0.05;
    int decimals = 3;
    QString suffix;
    QString toolTip;
};

// The spin box of `key` in an effect of `effectType`: the key's general
// rule, narrowed to what the render's filter option accepts for that type
// so that the editor cannot store a value the render refuses.
EffectParameterSpin effectParameterSpin(const QString &effectType, const QString &key);

// Row labels of the known parameter keys, translated on first use.
const QMap<QString, QString> &effectParameterLabels();

// Keys drawn by the curve editor and the colour wheels rather than by a spin box.
bool isEditorOwnedParameter(const QString &key);

} // namespace vvs
