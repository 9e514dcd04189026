#include "media/services/probeoutput.h"

#include "document/tickmath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

void applyFrameRate(MediaAsset &asset, const QString &rate)
{
    const QStringList parts = rate.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return;
    const double denominator = parts.at(1).toDouble();
    if (denominator != 0.0)
        asset.frameRate = parts.at(0).toDouble() / denominator;
}

} // namespace

QString probeShowEntries()
{
    return QStringLiteral("format=duration:stream=codec_type,width,height,r_frame_rate"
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
            int width = stream.value(QLatin1String("width")).toInt();
            int height = stream.value(QLatin1String("height")).toInt();
            if (isQuarterTurn(streamRotation(stream)))
                std::swap(width, height);
            asset.width = width;
            asset.height = height;
            applyFrameRate(asset, stream.value(QLatin1String("r_frame_rate")).toString());
        }
    }
}

} // namespace vvs
