#pragma once

#include "document/model.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace vvs {

class Project;

// Where the clips go when `removed` is deleted with ripple: on each unlocked
// track the clips after a removed one close its gap, and a grouped clip that
// moves takes the other members of its group with it, wherever they are.
struct RipplePlan
{
    QHash<QUuid, Tick> starts; // new timelineStart of every clip that moves
    bool refused = false;      // a partner cannot follow (locked, before 0, onto another clip)
};

RipplePlan planRippleDelete(const Project &project, const QSet<QUuid> &removed);

} // namespace vvs
