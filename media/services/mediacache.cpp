#include "media/services/mediacache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

QString thumbnailKeyText(const QString &absolutePath)
{
    return fileIdentityKeyText(absolutePath) + QStringLiteral("|thumb");
}

QString waveformKeyText(const QString &absolutePath)
{
    return fileIdentityKeyText(absolutePath);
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
