/*
 * Builds the pieces of FFmpeg filter text that convert and tag colours. Pieces that begin with a
 * colon extend a scale filter already open, those that begin with a comma add to a chain, and the
 * bare ones need their separator from the caller.
 */
#include "media/render/colorspace.h"

#include "document/sourcecolour.h"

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
    // setparams only relabels frames and leaves their pixels alone, so the picture must already be
    // in this matrix and range.
    return QStringLiteral("setparams=colorspace=%1:color_primaries=%1:color_trc=%1:range=tv").arg(name);
}

QString bt709ToBt601Step()
{
    return QStringLiteral("colorspace=all=bt601-6-525:iall=bt709:range=tv:irange=tv:fast=1");
}

bool needsColourConversion(const SourceColour &source, const QString &canvasMatrix)
{
    // Full range converts even when the matrices agree, since the canvas is limited range; a
    // limited source marked "auto" passes as it is.
    return source.fullRange || (source.matrix != canvasMatrix && source.matrix != QLatin1String("auto"));
}

namespace {

QString inputSide(const SourceColour &source)
{
    return QStringLiteral(":in_color_matrix=%1:in_range=%2")
        .arg(source.matrix, source.fullRange ? QStringLiteral("pc") : QStringLiteral("tv"));
}

const QLatin1String ExactRounding(":flags=bicubic+accurate_rnd+full_chroma_int");

} // namespace

QString colourConversionOptions(const SourceColour &source, const QString &canvasMatrix)
{
    return inputSide(source) + QStringLiteral(":out_color_matrix=%1:out_range=tv").arg(canvasMatrix) + ExactRounding;
}

QString rgbEntryOptions(const SourceColour &source)
{
    // No output matrix is named, because the target is RGB.
    return inputSide(source) + ExactRounding;
}

QString rgbEntryFormat()
{
    return QStringLiteral(",format=rgba");
}

QString playbackRgbEntryOptions(const SourceColour &source)
{
    // Trades the bicubic scaler for a faster one but keeps the accurate rounding and full chroma.
    return inputSide(source) + QStringLiteral(":flags=fast_bilinear+accurate_rnd+full_chroma_int");
}

QString playbackRgbEntryFormat()
{
    return QStringLiteral(",format=gbrp");
}

QString playbackRgbAlphaFormat()
{
    return QStringLiteral(",format=gbrap");
}

} // namespace vvs
