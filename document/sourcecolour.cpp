/*
 * Settles how a source's pictures are read, one colour property at a time: a usable probed tag
 * wins, and the picture's height or the asset's kind fills the gap. Each property falls back on
 * its own, so a partly tagged file can get a mix of tagged and assumed values. The helpers keep no
 * state, so the result depends on the asset alone.
 */
#include "document/sourcecolour.h"

namespace vvs {

namespace {

bool isHighDefinition(const MediaAsset &asset)
{
    return asset.height >= 720;
}

// ffprobe's matrix names as the scale filter knows them; empty for none
// it can name (unknown, reserved, RGB).
QString scaleMatrixName(const QString &colorSpace)
{
    if (colorSpace == QLatin1String("bt709"))
        return QStringLiteral("bt709");
    if (colorSpace == QLatin1String("smpte170m") || colorSpace == QLatin1String("bt470bg"))
        return QStringLiteral("bt601");
    if (colorSpace == QLatin1String("bt2020nc") || colorSpace == QLatin1String("bt2020c"))
        return QStringLiteral("bt2020");
    if (colorSpace == QLatin1String("smpte240m") || colorSpace == QLatin1String("fcc"))
        return colorSpace;
    return {};
}

bool isTag(const QString &value)
{
    return !value.isEmpty() && value != QLatin1String("unknown") && value != QLatin1String("reserved");
}

QString assumedPrimaries(const MediaAsset &asset)
{
    if (isHighDefinition(asset))
        return QStringLiteral("bt709");
    // Strictly above 480: 576 lines give bt470bg, while 480 lines, or an unknown height of 0, give
    // smpte170m.
    return asset.height > 480 ? QStringLiteral("bt470bg") : QStringLiteral("smpte170m");
}

} // namespace

SourceColour sourceColour(const MediaAsset &asset)
{
    SourceColour colour;
    // A name the mapping does not list, such as "gbr", counts as a missing tag: at 1080 lines it
    // ends as bt709, at 480 as bt601.
    colour.matrix = scaleMatrixName(asset.colorMatrix);
    // A picture whose size the probe did not find is read as its frames say.
    if (colour.matrix.isEmpty() && asset.height <= 0)
        colour.matrix = QStringLiteral("auto");
    else if (colour.matrix.isEmpty())
        colour.matrix = isHighDefinition(asset) ? QStringLiteral("bt709") : QStringLiteral("bt601");
    if (asset.colorRange == QLatin1String("pc"))
        colour.fullRange = true;
    else if (asset.colorRange == QLatin1String("tv"))
        colour.fullRange = false;
    else
        colour.fullRange = asset.kind == MediaKind::Image;
    // Unlike the matrix, primaries and transfer tags pass through in the probe's own spelling.
    colour.primaries = isTag(asset.colorPrimaries) ? asset.colorPrimaries : assumedPrimaries(asset);
    colour.transfer = isTag(asset.colorTransfer) ? asset.colorTransfer
                                                 : (isHighDefinition(asset) ? QStringLiteral("bt709")
                                                                            : QStringLiteral("smpte170m"));
    colour.bitDepth = asset.bitDepth > 0 ? asset.bitDepth : 8;
    return colour;
}

} // namespace vvs
