/*
 * Joins folder and asset id into the strip's path without touching the disk.
 */
#include "views/timeline/timelinestrippath.h"

#include <QDir>

namespace vvs {

QString timelineStripPath(const QUuid &assetId, const QString &folder)
{
    return QDir(folder).filePath(assetId.toString(QUuid::WithoutBraces) + QStringLiteral(".strip.png"));
}

} // namespace vvs
