#pragma once

// Shared by the recorder tests: what ffprobe says about a recorded file.

#include "tests/media/services/mediafixture.h"

#include <QFile>

namespace vvs::testing {

// The little-endian 32-bit number at `offset` of a file's first bytes.
inline quint32 headerWord(const QByteArray &bytes, int offset)
{
    return quint32(quint8(bytes[offset])) | quint32(quint8(bytes[offset + 1])) << 8
           | quint32(quint8(bytes[offset + 2])) << 16 | quint32(quint8(bytes[offset + 3])) << 24;
}

inline quint16 headerHalf(const QByteArray &bytes, int offset)
{
    return quint16(quint8(bytes[offset]) | quint8(bytes[offset + 1]) << 8);
}

inline QByteArray fileHead(const QString &path, int size = 44)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

} // namespace vvs::testing
