/*
 * Sorts files by name suffix alone, without opening them; the acceptance test and the kind lookup
 * share three fixed tables, so both follow a change to the image or audio table.
 */
#include "media/services/mediasuffixes.h"

#include <QFileInfo>
#include <QSet>

namespace vvs {
namespace {

const QSet<QString> &videoSuffixes()
{
    // Built once, on the first call; later calls return a reference to the same set.
    static const QSet<QString> set{
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"),
        QStringLiteral("avi"), QStringLiteral("mts"), QStringLiteral("m2ts"),
        QStringLiteral("ts"), QStringLiteral("webm"), QStringLiteral("wmv")};
    return set;
}

const QSet<QString> &imageSuffixes()
{
    static const QSet<QString> set{
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("webp"), QStringLiteral("gif")};
    return set;
}

const QSet<QString> &audioSuffixes()
{
    static const QSet<QString> set{
        QStringLiteral("mp3"), QStringLiteral("aac"), QStringLiteral("wav"),
        QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("m4a"),
        QStringLiteral("wma")};
    return set;
}

} // namespace

bool isSupportedMediaFile(const QString &path)
{
    // Only the part after the last dot counts, lower-cased to match the tables: "a.b.MP4" gives
    // "mp4".
    const QString suffix = QFileInfo(path).suffix().toLower();
    return videoSuffixes().contains(suffix) || imageSuffixes().contains(suffix)
        || audioSuffixes().contains(suffix);
}

MediaKind mediaKindForSuffix(const QString &suffix)
{
    if (imageSuffixes().contains(suffix))
        return MediaKind::Image;
    if (audioSuffixes().contains(suffix))
        return MediaKind::Audio;
    // The video table is not consulted, so a suffix passed as "PNG" would also end up here.
    return MediaKind::Video;
}

} // namespace vvs
