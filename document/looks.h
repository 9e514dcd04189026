#pragma once

#include "document/model.h"

#include <QList>
#include <QString>

namespace vvs {

// A named colour look: the effects it adds to a clip, in order.
struct LookPreset
{
    QString id;
    QString label;       // translated when the table is built
    QString description; // translated when the table is built
    QList<Effect> effects;
};

// The fixed table of looks, built on first use.
const QList<LookPreset> &lookPresets();

// The look whose id equals `id` exactly, or nullptr.
const LookPreset *findLook(const QString &id);

} // namespace vvs
