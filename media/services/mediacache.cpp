/*
 * Names the cache files made from a source and builds their full paths. The source's path, size
 * and modification time form a key text, a tag for the kind of file is appended, and the hash of
 * the whole becomes the name. A changed source therefore leads to new names, and its old files are
 * no longer found. The thumbnail's scale filter is built here too.
 */
#include "media/services/mediacache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace vvs {

QString cacheFolder(const QString &name)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}

QString cacheFileKey(const QString &keyText)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString fileIdentityKeyText(const QString &absolutePath)
{
    const QFileInfo info(absolutePath);
    return absolutePath + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|')
        + QString::number(info.lastModified().toMSecsSinceEpoch());
}

QString derivedFileName(const QString &absolutePath, const QString &kind, const QString &suffix)
{
    // The kind is hashed as well, so two kinds made from one source differ in name even with the
    // same suffix.
    return cacheFileKey(fileIdentityKeyText(absolutePath) + QLatin1Char('|') + kind) + suffix;
}

QString thumbnailKeyText(const QString &absolutePath)
{
    return fileIdentityKeyText(absolutePath) + QStringLiteral("|thumb");
}

QString waveformKeyText(const QString &absolutePath)
{
    // "|peaks": files of window peaks get names of their own, so a file of
    // the earlier resampled values is never taken for one.
    return fileIdentityKeyText(absolutePath) + QStringLiteral("|peaks");
}

QString thumbnailScale(int displayWidth, int displayHeight)
{
    if (displayWidth <= 0 || displayHeight <= 0)
        return QStringLiteral("scale=192:-2");
    // Halving, rounding and doubling keeps the height even: 1920 x 1080 gives 54, so 108; 1080 x
    // 1920 gives 170.67, rounded to 171, so 342. A very flat picture still gets 2 rows.
    const qint64 height = std::max<qint64>(1, std::llround(192.0 * displayHeight / displayWidth / 2.0)) * 2;
    // Square pixels from here on: the stored size is the displayed one.
    return QStringLiteral("scale=192:%1,setsar=1").arg(height);
}

QString thumbnailCachePath(const QString &absolutePath)
{
    return cacheFolder(QStringLiteral("Thumbnails")) + QLatin1Char('/')
        + cacheFileKey(thumbnailKeyText(absolutePath)) + QStringLiteral(".png");
}

QString waveformCachePath(const QString &absolutePath)
{
    return cacheFolder(QStringLiteral("Waveforms")) + QLatin1Char('/')
        + cacheFileKey(waveformKeyText(absolutePath)) + QStringLiteral(".wave");
}

} // namespace vvs
