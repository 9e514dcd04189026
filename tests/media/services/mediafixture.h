#pragma once

// Shared by the media service tests: reading what ffprobe says about a
// file; clips are made with the export tests' runFfmpeg.

#include "tests/media/export/exportfixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace vvs::testing {

// ffprobe's -show_streams -show_format JSON of a file (empty on failure).
inline QJsonObject probeJson(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                   QStringLiteral("json"), QStringLiteral("-show_streams"), QStringLiteral("-show_format"), path});
    if (!ffprobe.waitForFinished(30000))
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// The first stream of the given codec_type ("video", "audio"), or empty.
inline QJsonObject probeStream(const QJsonObject &probe, const QString &type)
{
    for (const QJsonValue &stream : probe.value(QStringLiteral("streams")).toArray()) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return stream.toObject();
    }
    return {};
}

inline double probeDuration(const QJsonObject &probe)
{
    return probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
}

// The frame of a video at `seconds`, decoded by ffmpeg; null on failure.
inline QImage frameOf(const QString &path, double seconds = 0.5)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-ss"), QString::number(seconds, 'f', 3), QStringLiteral("-i"),
                                            path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:v"),
                                            QStringLiteral("png"), QStringLiteral("-f"), QStringLiteral("image2pipe"),
                                            QStringLiteral("pipe:1")});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
}

} // namespace vvs::testing
