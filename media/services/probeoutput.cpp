#include "media/services/probeoutput.h"

#include "document/tickmath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace vvs {
namespace {

// Display rotation in degrees: the display matrix first, the legacy
// "rotate" tag otherwise.
double streamRotation(const QJsonObject &stream)
{
    const QJsonArray sideData = stream.value(QLatin1String("side_data_list")).toArray();
    for (const QJsonValue &entry : sideData) {
        const QJsonValue rotation = entry.toObject().value(QLatin1String("rotation"));
        if (rotation.isDouble())
            return rotation.toDouble();
    }
    bool ok = false;
    const double tag = stream.value(QLatin1String("tags")).toObject()
                           .value(QLatin1String("rotate")).toString().toDouble(&ok);
    return ok ? tag : 0.0;
}

// ffmpeg's autorotate transposes only within a degree of 90 or 270.
bool isQuarterTurn(double degrees)
{
    const double turn = std::fmod(std::fabs(degrees), 360.0);
    return std::fabs(turn - 90.0) < 1.0 || std::fabs(turn - 270.0) < 1.0;
}

// "num/den" or "num:den" as a number; 0 when absent or meaningless.
double ratio(const QString &text, QChar separator)
{
    const QStringList parts = text.split(separator);
    if (parts.size() != 2)
        return 0.0;
    const double numerator = parts.at(0).toDouble();
    const double denominator = parts.at(1).toDouble();
    const double value = denominator != 0.0 ? numerator / denominator : 0.0;
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

// The nominal rate, unless the real average says otherwise: a variable-rate
// phone clip reports its timebase-like nominal rate (60) while it averages
// 29.3 frames a second. Within a percent the nominal rate stays, since
// averages of constant-rate files carry container rounding.
double frameRateOf(const QJsonObject &stream)
{
    const double nominal = ratio(stream.value(QLatin1String("r_frame_rate")).toString(), QLatin1Char('/'));
    const double average = ratio(stream.value(QLatin1String("avg_frame_rate")).toString(), QLatin1Char('/'));
    if (average > 0.0 && (nominal <= 0.0 || std::fabs(average - nominal) > nominal * 0.01))
        return average;
    return nominal;
}

// Stored width shown with its pixel aspect, as players show it.
int displayWidth(const QJsonObject &stream, int width)
{
    const double aspect = ratio(stream.value(QLatin1String("sample_aspect_ratio")).toString(), QLatin1Char(':'));
    if (aspect <= 0.0 || std::fabs(aspect - 1.0) < 0.0001)
        return width;
    return static_cast<int>(std::llround(width * aspect));
}

bool isInterlaced(const QJsonObject &stream)
{
    static const QStringList fieldOrders{QStringLiteral("tt"), QStringLiteral("bb"), QStringLiteral("tb"),
                                         QStringLiteral("bt")};
    return fieldOrders.contains(stream.value(QLatin1String("field_order")).toString());
}

// Bits per component: the decoder's own count, or the pixel format's
// ("yuv420p10le" is 10); 8 for the plain formats.
int bitDepthOf(const QJsonObject &stream)
{
    bool ok = false;
    const int raw = stream.value(QLatin1String("bits_per_raw_sample")).toString().toInt(&ok);
    if (ok && raw > 0 && raw <= 32)
        return raw;
    const QString format = stream.value(QLatin1String("pix_fmt")).toString();
    if (format.isEmpty())
        return 0;
    static const QRegularExpression depth(QStringLiteral("[a-z](9|10|12|14|16)(?:le|be)?$"));
    static const QRegularExpression wideRgb(QStringLiteral("^(?:rgba?|bgra?)(?:48|64)"));
    const QRegularExpressionMatch match = depth.match(format);
    if (match.hasMatch())
        return match.captured(1).toInt();
    return wideRgb.match(format).hasMatch() ? 16 : 8;
}

// The colour tags as ffprobe names them, nothing for what it calls unknown.
QString colourTag(const QJsonObject &stream, QLatin1String key)
{
    const QString value = stream.value(key).toString();
    return value == QLatin1String("unknown") || value == QLatin1String("unspecified") ? QString() : value;
}

void applyColourDescription(MediaAsset &asset, const QJsonObject &stream)
{
    asset.colorMatrix = colourTag(stream, QLatin1String("color_space"));
    asset.colorPrimaries = colourTag(stream, QLatin1String("color_primaries"));
    asset.colorTransfer = colourTag(stream, QLatin1String("color_transfer"));
    asset.colorRange = colourTag(stream, QLatin1String("color_range"));
    asset.bitDepth = bitDepthOf(stream);
}

} // namespace

QString probeShowEntries()
{
    return QStringLiteral("format=duration:stream=codec_type,width,height,r_frame_rate,avg_frame_rate"
                          ",sample_aspect_ratio,field_order"
                          ",pix_fmt,bits_per_raw_sample,color_space,color_primaries,color_transfer,color_range"
                          ":stream_disposition=attached_pic:stream_tags=rotate"
                          ":stream_side_data=rotation");
}

void applyProbeOutput(MediaAsset &asset, const QByteArray &json)
{
    const QJsonObject root = QJsonDocument::fromJson(json).object();

    bool ok = false;
    const double seconds = root.value(QLatin1String("format")).toObject()
                               .value(QLatin1String("duration")).toString().toDouble(&ok);
    // Bounded like every time of a project, where the asset ends up.
    asset.duration = ok && std::isfinite(seconds) ? boundedTick(roundedTicks(seconds * 1000000.0)) : 0;

    const QJsonArray streams = root.value(QLatin1String("streams")).toArray();
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QLatin1String("codec_type")).toString();
        if (type == QLatin1String("audio")) {
            asset.hasAudio = true;
        } else if (type == QLatin1String("video")) {
            // A cover picture is no picture track of the file.
            const int attached = stream.value(QLatin1String("disposition")).toObject()
                                     .value(QLatin1String("attached_pic")).toInt();
            if (attached == 1)
                continue;
            int height = stream.value(QLatin1String("height")).toInt();
            int width = displayWidth(stream, stream.value(QLatin1String("width")).toInt());
            if (isQuarterTurn(streamRotation(stream)))
                std::swap(width, height);
            asset.width = width;
            asset.height = height;
            asset.frameRate = frameRateOf(stream);
            asset.interlaced = isInterlaced(stream);
            applyColourDescription(asset, stream);
        }
    }
}

} // namespace vvs
