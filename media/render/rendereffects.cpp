/*
 * Turns a clip's effects into the text of FFmpeg filters strung onto its picture chain. The export
 * and playback walks both skip disabled effects and ask effectFilter for the text, which picks a
 * filter by the type string and reads stored values with a default for each missing key. Playback
 * differs in sending some colour balances to a separate builder that may split the chain into
 * further statements. Two further functions classify the same types by whether they work on YUV
 * pictures, so a new type has to be considered in those lists as well as in effectFilter.
 */
#include "media/render/rendereffects.h"

#include "media/render/cubelut.h"
#include "media/render/filterescape.h"
#include "media/render/filternumbers.h"
#include "media/render/playbackcolourbalance.h"
#include "media/render/renderbuildstate.h"

#include <QDir>
#include <QList>
#include <QPointF>

#include <algorithm>
#include <cmath>

// The effect stack of a clip picture: one filter per enabled effect, in
// list order, each appended to the picture's chain.

namespace vvs {

namespace {

constexpr int MaxCurvePoints = 12;

// NaN passes through unchanged, since both comparisons with it are false.
double clamped(double value, double low, double high)
{
    return std::max(std::min(value, high), low);
}

// Whole number, halves away from zero; NaN counts as `low`.
long long roundedWithin(double value, double low, double high)
{
    // llround has no defined result for NaN, and clamping would not have removed it.
    if (std::isnan(value))
        return std::llround(low);
    return std::llround(clamped(value, low, high));
}

// Gives RRGGBB, two hex digits a channel, with pure green (00FF00) when nothing is stored. A
// stored 300 is held to 255 and written FF; a 5 is padded to 05 so that the digits keep their
// places.
QString chromaKeyColour(const Effect &effect)
{
    QString hex;
    for (const auto &[key, fallback] : {std::pair{"keyRed", 0.0}, {"keyGreen", 255.0}, {"keyBlue", 0.0}}) {
        const long long level = roundedWithin(effectParameter(effect, QLatin1String(key), fallback), 0, 255);
        hex += QStringLiteral("%1").arg(level, 2, 16, QLatin1Char('0')).toUpper();
    }
    return hex;
}

QString parameterShort(const Effect &effect, const char *key, double fallback)
{
    return shortNumber(effectParameter(effect, QLatin1String(key), fallback));
}

// The two arrays are parallel: keys[i] supplies the value of options[i], so they must be changed
// together. A missing parameter gives 0, which leaves that tonal range's channel as it is.
QString threeWayFilter(const Effect &effect)
{
    static const char *const keys[] = {"shadowRed",  "shadowGreen",  "shadowBlue",
                                       "midtoneRed", "midtoneGreen", "midtoneBlue",
                                       "highlightRed", "highlightGreen", "highlightBlue"};
    static const char *const options[] = {"rs", "gs", "bs", "rm", "gm", "bm", "rh", "gh", "bh"};
    QStringList values;
    for (std::size_t i = 0; i < std::size(keys); ++i)
        values << QStringLiteral("%1=%2").arg(QLatin1String(options[i]),
                                              fixedNumber(effectParameter(effect, QLatin1String(keys[i]), 0), 4));
    return QStringLiteral(",colorbalance=") + values.join(QLatin1Char(':'));
}

QString lutFilter(const Effect &effect)
{
    // Forward slashes come first because a backslash is an escape character in filter text; the
    // escaping then keeps characters such as a drive's colon from ending the option.
    return QStringLiteral(",lut3d=file=%1:interp=tetrahedral")
        .arg(escapeFilterValue(QDir::fromNativeSeparators(renderableCubeLutPath(effect.resourcePath))));
}

} // namespace

double effectParameter(const Effect &effect, const QString &key, double fallback)
{
    const auto found = effect.parameters.constFind(key);
    return found == effect.parameters.cend() ? fallback : found->value;
}

QString rgbCurvePoints(const Effect &effect, QChar channel, const QString &midKey)
{
    const QString prefix = QStringLiteral("curve") + channel;
    const long long count = roundedWithin(effectParameter(effect, prefix + QStringLiteral("Count"), 0), 0,
                                          MaxCurvePoints);
    QList<QPointF> points;
    for (long long i = 0; i < count; ++i) {
        const QString xKey = QStringLiteral("%1%2X").arg(prefix).arg(i);
        const QString yKey = QStringLiteral("%1%2Y").arg(prefix).arg(i);
        // A point lacking either coordinate is dropped whole, so the list can be shorter than the
        // stored count.
        if (!effect.parameters.contains(xKey) || !effect.parameters.contains(yKey))
            continue;
        points << QPointF(clamped(effect.parameters.value(xKey).value, 0, 1),
                          clamped(effect.parameters.value(yKey).value, 0, 1));
    }
    if (points.size() < 2)
        points = {QPointF(0, 0), QPointF(0.5, clamped(effectParameter(effect, midKey, 0.5), 0, 1)), QPointF(1, 1)};
    // Stable, so that of points sharing an x the one stored first also comes first and is the one
    // kept below.
    std::stable_sort(points.begin(), points.end(),
                     [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });

    // The curves filter refuses two points at one x: the first one stays.
    QStringList written;
    QString lastX;
    for (const QPointF &point : points) {
        // Compared as written text, not as doubles: 0.33331 and 0.33334 differ, yet both come out
        // as 0.3333 and would clash in the filter.
        const QString x = fixedNumber(point.x(), 4);
        if (!written.isEmpty() && x == lastX)
            continue;
        written << x + QLatin1Char('/') + fixedNumber(point.y(), 4);
        lastX = x;
    }
    return written.join(QLatin1Char(' '));
}

// Does not look at `enabled`; callers check it. An unknown type falls through to an empty string,
// which adds nothing to the chain.
QString effectFilter(const Effect &effect, double pixelScale)
{
    const QString &type = effect.type;
    if (type == QLatin1String("color.basic"))
        return QStringLiteral(",eq=brightness=%1:contrast=%2:saturation=%3")
            .arg(parameterShort(effect, "brightness", 0), parameterShort(effect, "contrast", 1),
                 parameterShort(effect, "saturation", 1));
    // The radius is in project pixels: the default 8 on a half-size canvas gives sigma 4, so the
    // blur looks equally wide.
    if (type == QLatin1String("blur.gaussian"))
        return QStringLiteral(",gblur=sigma=%1")
            .arg(shortNumber(effectParameter(effect, QStringLiteral("radius"), 8) * pixelScale));
    if (type == QLatin1String("key.chroma"))
        return QStringLiteral(",chromakey=0x%1:%2:%3")
            .arg(chromaKeyColour(effect), parameterShort(effect, "tolerance", 0.25),
                 parameterShort(effect, "feather", 0.05));
    if (type == QLatin1String("color.hue"))
        return QStringLiteral(",hue=h=%1").arg(parameterShort(effect, "degrees", 0));
    if (type == QLatin1String("color.temperature"))
        return QStringLiteral(",colortemperature=temperature=%1:pl=%2")
            .arg(fixedNumber(clamped(effectParameter(effect, QStringLiteral("kelvin"), 6500), 1000, 40000), 0),
                 fixedNumber(clamped(effectParameter(effect, QStringLiteral("preserve"), 0.5), 0, 1), 3));
    if (type == QLatin1String("color.gamma"))
        return QStringLiteral(",eq=gamma=%1").arg(parameterShort(effect, "gamma", 1));
    // The quotes keep each channel's space-separated points together as one value.
    if (type == QLatin1String("color.rgbcurve"))
        return QStringLiteral(",curves=r='%1':g='%2':b='%3'")
            .arg(rgbCurvePoints(effect, QLatin1Char('R'), QStringLiteral("redMid")),
                 rgbCurvePoints(effect, QLatin1Char('G'), QStringLiteral("greenMid")),
                 rgbCurvePoints(effect, QLatin1Char('B'), QStringLiteral("blueMid")));
    if (type == QLatin1String("color.threeway"))
        return threeWayFilter(effect);
    if (type == QLatin1String("color.lut"))
        return lutFilter(effect);
    // Sharpens luma over a 5 by 5 area; the closing 0 leaves chroma untouched.
    if (type == QLatin1String("detail.sharpen"))
        return QStringLiteral(",unsharp=5:5:%1:5:5:0").arg(parameterShort(effect, "amount", 1));
    // A smaller divisor means a wider angle and darker corners. Strength 0.5 gives 8 - 2.5 =
    // PI/5.5 and strength 1 gives PI/3; from 1.2 upwards the divisor stays at 2.
    if (type == QLatin1String("style.vignette"))
        return QStringLiteral(",vignette=PI/%1")
            .arg(shortNumber(std::max(8 - 5 * effectParameter(effect, QStringLiteral("strength"), 0.5), 2.0)));
    if (type == QLatin1String("style.noise"))
        return QStringLiteral(",noise=alls=%1:allf=t+u").arg(parameterShort(effect, "amount", 12));
    if (type == QLatin1String("style.grayscale"))
        return QStringLiteral(",hue=s=0");
    // Four shares per output channel, taken from red, green, blue and alpha; alpha adds nothing to
    // the colours.
    if (type == QLatin1String("style.sepia"))
        return QStringLiteral(",colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131");
    return {};
}

// Decides the matrix for playback: one enabled effect listed here, on a visible picture, keeps the
// canvas's own matrix instead of BT.601. A YUV filter left out would show other colours in
// playback than in the export.
bool worksInYuv(const Effect &effect)
{
    static const QStringList types{QStringLiteral("color.basic"),     QStringLiteral("color.gamma"),
                                   QStringLiteral("color.hue"),       QStringLiteral("style.grayscale"),
                                   QStringLiteral("key.chroma"),      QStringLiteral("detail.sharpen")};
    return types.contains(effect.type);
}

void appendEffectFilters(const Clip &clip, QString &chain, double pixelScale)
{
    for (const Effect &effect : clip.effects) {
        if (effect.enabled)
            chain += effectFilter(effect, pixelScale);
    }
}

void appendPlaybackEffectFilters(const QList<Effect> &effects, QString &chain, double pixelScale,
                                 QStringList &statements, const QString &labels)
{
    // A chroma key leaves an alpha plane, which the balance's lookups would
    // drop: after one, the filter keeps it.
    bool keyed = false;
    int balances = 0;
    for (const Effect &effect : effects) {
        if (!effect.enabled)
            continue;
        // The counter gives each replaced balance its own label prefix (cb0, cb1), as labels must
        // not repeat within a graph.
        if (effect.type == QLatin1String("color.threeway") && !keyed)
            appendPlaybackColourBalance(effect, labels + QStringLiteral("cb%1").arg(balances++), statements, chain);
        else
            chain += effectFilter(effect, pixelScale);
        // Set after the effect is handled, so a key affects only the balances that follow it; a
        // disabled key never gets here.
        keyed = keyed || effect.type == QLatin1String("key.chroma");
    }
}

// Scans back from the end. Disabled effects do not stop it: for blur, basic, a disabled LUT and
// gamma it returns 1. It accepts fewer types than worksInYuv, so a hue or chroma key ends the
// tail.
qsizetype yuvEffectTail(const QList<Effect> &effects)
{
    qsizetype tail = effects.size();
    while (tail > 0) {
        const Effect &effect = effects.at(tail - 1);
        const bool inYuv = effect.type == QLatin1String("color.basic") || effect.type == QLatin1String("color.gamma");
        if (effect.enabled && !inYuv)
            break;
        --tail;
    }
    return tail;
}

} // namespace vvs
