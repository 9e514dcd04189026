/*
 * Checks the assets' paths on disk, and builds a byte key from the flags that check leaves.
 */
#include "document/sourcepresence.h"

#include "document/project.h"

#include <QFileInfo>

namespace vvs {

bool refreshSourcePresence(Project &project)
{
    bool changed = false;
    for (MediaAsset &asset : project.assets) {
        const bool missing = !QFileInfo::exists(asset.path);
        if (missing != asset.missing) {
            asset.missing = missing;
            changed = true;
        }
    }
    // Emitted once, after the loop, so listeners find all flags already up to date.
    if (changed)
        emit project.structureChanged();
    return changed;
}

QByteArray offlineAssetKey(const Project &project)
{
    // Sixteen bytes per missing asset, in asset order; empty when none is missing.
    QByteArray key;
    for (const MediaAsset &asset : project.assets) {
        if (asset.missing)
            key += asset.id.toRfc4122();
    }
    return key;
}

} // namespace vvs
