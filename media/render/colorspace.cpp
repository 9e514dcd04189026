#include "media/render/colorspace.h"

namespace vvs {

QString canvasColorMatrix(int canvasHeight)
{
    return canvasHeight >= 720 ? QStringLiteral("bt709") : QStringLiteral("bt601");
}

QString toYuvWithAlphaStep(const QString &matrix)
{
    return QStringLiteral(",scale=out_color_matrix=%1:out_range=tv,format=yuva420p").arg(matrix);
}

QString colorTagFilter(const QString &matrix)
{
    // Standard-definition video is tagged with its SMPTE 170M names.
    const QString name = matrix == QLatin1String("bt709") ? matrix : QStringLiteral("smpte170m");
    return QStringLiteral("setparams=colorspace=%1:color_primaries=%1:color_trc=%1:range=tv").arg(name);
}

} // namespace vvs
