#pragma once

#include <QString>
#include <QtGlobal>

namespace vvs {

// What a .cube file declares and holds: the last readable LUT_3D_SIZE and
// the number of rows that start with three numbers.
struct CubeLutSummary
{
    qint64 size = 0;
    qint64 dataRows = 0;
};

CubeLutSummary readCubeLut(const QString &path);

// A usable 3D LUT: size at least 2 and at least size^3 data rows. Sizes
// whose cube would not be a sensible row count are refused before it is
// computed.
bool isUsableCubeLut(const CubeLutSummary &summary);
inline bool isUsableCubeLut(const QString &path) { return isUsableCubeLut(readCubeLut(path)); }

} // namespace vvs
