#include "document/model.h"

#include "document/tickmath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vvs {

Tick clipDuration(const Clip &clip)
{
    if (clip.freezeFrame)
        return std::max<Tick>(0, clip.freezeDuration);
    const double s = clip.speed;
    if (!(s > 0.0))
        return 0;
    const double length = double(std::max<Tick>(0, subtractTicks(clip.sourceOut, clip.sourceIn)));
    const double e = clip.speedEnd;
    if (e > 0.0 && std::abs(e - s) > 1e-6) {
        // Speed changes linearly with the source position, so the time
        // spent is the integral of 1/speed over the source range.
        return ticksFromDouble(std::trunc((std::log(e / s) * length) / (e - s)));
    }
    return ticksFromDouble(std::trunc(length / s));
}

Tick clipEnd(const Clip &clip)
{
    return addTicks(clip.timelineStart, clipDuration(clip));
}

Tick framesToTicks(std::int64_t frames, double fps)
{
    if (!(fps > 0.0))
        return 0;
    return roundedTicks(double(frames) / fps * 1000000.0);
}

bool isSameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    // Files on different inodes are never the same one, and telling so
    // takes a stat each, where comparing canonical paths reads every link
    // on the way: an import checks each new file against all the others.
    struct stat statA;
    struct stat statB;
    if (::stat(QFile::encodeName(a).constData(), &statA) == 0 && ::stat(QFile::encodeName(b).constData(), &statB) == 0
        && (statA.st_dev != statB.st_dev || statA.st_ino != statB.st_ino))
        return false;
#endif
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    if (infoA.exists() && infoB.exists())
        return infoA == infoB;
    // Without both files there is no identity to compare, only the paths.
    // Letter case counts where the file system tells cases apart.
    const QString cleanA = QDir::cleanPath(infoA.absoluteFilePath());
    const QString cleanB = QDir::cleanPath(infoB.absoluteFilePath());
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return cleanA.compare(cleanB, Qt::CaseInsensitive) == 0;
#else
    return cleanA == cleanB;
#endif
}

QString mediaKindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Video: return QStringLiteral("video");
    case MediaKind::Audio: return QStringLiteral("audio");
    case MediaKind::Image: return QStringLiteral("image");
    default: return QStringLiteral("unknown");
    }
}

MediaKind mediaKindFromName(const QString &name)
{
    if (name == QLatin1String("video"))
        return MediaKind::Video;
    if (name == QLatin1String("audio"))
        return MediaKind::Audio;
    if (name == QLatin1String("image"))
        return MediaKind::Image;
    return MediaKind::Unknown;
}

QString trackKindName(TrackKind kind)
{
    switch (kind) {
    case TrackKind::Video: return QStringLiteral("video");
    case TrackKind::Audio: return QStringLiteral("audio");
    case TrackKind::Title: return QStringLiteral("title");
    case TrackKind::Subtitle: return QStringLiteral("subtitle");
    default: return QStringLiteral("effect");
    }
}

TrackKind trackKindFromName(const QString &name)
{
    if (name == QLatin1String("audio"))
        return TrackKind::Audio;
    if (name == QLatin1String("title"))
        return TrackKind::Title;
    if (name == QLatin1String("subtitle"))
        return TrackKind::Subtitle;
    if (name == QLatin1String("effect"))
        return TrackKind::Effect;
    return TrackKind::Video;
}

namespace {
// MediaAsset crosses from the probe's pool threads in queued signals.
const int mediaAssetTypeId = qRegisterMetaType<MediaAsset>("vvs::MediaAsset");
}

} // namespace vvs
