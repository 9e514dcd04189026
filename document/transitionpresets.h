#pragma once

#include <QList>
#include <QString>

namespace vvs {

struct TransitionPreset
{
    QString id;
    QString label;            // translated when the table is built
    bool closingOnly = false; // applied as a clip's transitionOut, not its transitionIn
};

// The fixed table of transitions, built on first use.
const QList<TransitionPreset> &transitionPresets();

// Id of the first row whose label equals `label` exactly; "none" when none does.
QString transitionIdForLabel(const QString &label);

} // namespace vvs
