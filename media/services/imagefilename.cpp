/*
 * Switches FFmpeg's image2 reader to literal names, but only for paths containing a percent sign.
 */
#include "media/services/imagefilename.h"

namespace vvs {

QStringList literalImageNameOptions(const QString &path)
{
    if (!path.contains(QLatin1Char('%')))
        return {};
    return {QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-pattern_type"), QStringLiteral("none")};
}

} // namespace vvs
