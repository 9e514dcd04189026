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

// The name of a file made from a source (a proxy, a filmstrip) as the file
// is now: the key of its identity with `kind` ("proxy", "strip"), then
// `suffix`. A file replaced at the same path gets another name, so a
// picture of one file is never found for another; two projects that use one
// file share what was made of it. Empty when the file is not there.
QString derivedFileName(const QString &absolutePath, const QString &kind, const QString &suffix);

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
