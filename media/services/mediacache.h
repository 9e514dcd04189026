#pragma once

#include <QString>

namespace vvs {

// A folder of the user's cache ("Proxies", "Stabilize", ...), created on
// each call.
QString cacheFolder(const QString &name);

// Name of a cache file: the SHA-256 of the key text's UTF-8 bytes as 64
// lower-case hex digits.
QString cacheFileKey(const QString &keyText);

// Absolute path, "|", size in bytes, "|", modification time in ms since
// the epoch: any change to the file gives new cache names.
QString fileIdentityKeyText(const QString &absolutePath);

// The identity, then "|thumb" or "|peaks".
QString thumbnailKeyText(const QString &absolutePath);
QString waveformKeyText(const QString &absolutePath);

// The scale filter of a thumbnail: 192 pixels wide, as tall as the picture's
// displayed shape (width x height, pixel aspect and rotation applied) asks,
// rounded to an even number; the source's own shape when it is not known.
QString thumbnailScale(int displayWidth, int displayHeight);

// Full cache file paths; the folder is created on each call.
QString thumbnailCachePath(const QString &absolutePath);
QString waveformCachePath(const QString &absolutePath);

} // namespace vvs
