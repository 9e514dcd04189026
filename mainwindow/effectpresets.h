#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace vvs {

// One effect the Effects menu and the effects room both offer. The menu
// shows `menuText` (an English or Japanese literal to translate), the room
// `tileText` (Japanese, to translate). A LUT preset has no parameters and
// asks for its file instead.
struct EffectPreset
{
    const char *menuText;
    const char *tileText;
    QString type;
    QMap<QString, double> parameters;

    bool isLut() const { return type == QLatin1String("color.lut"); }
};

// The presets in menu order.
const QList<EffectPreset> &effectPresets();

} // namespace vvs
