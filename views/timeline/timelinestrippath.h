#pragma once

#include <QString>
#include <QUuid>

namespace vvs {

// Where the filmstrip service writes an asset's strip image: the folder
// joined with the asset id without braces and ".strip.png".
QString timelineStripPath(const QUuid &assetId, const QString &folder);

} // namespace vvs
