#pragma once

#include <QString>
#include <QtGlobal>

namespace vvs {

// What a .cube file declares and holds: the last readable LUT_3D_SIZE (its
// keyword in any case) and the number of rows that start with three numbers.
struct CubeLutSummary
{
    qint64 size = 0;
    qint64 dataRows = 0;
};

CubeLutSummary readCubeLut(const QString &path);

// A usable 3D LUT: size 2 to 256 (the most ffmpeg's lut3d takes) and at
// least size^3 data rows.
bool isUsableCubeLut(const CubeLutSummary &summary);
inline bool isUsableCubeLut(const QString &path) { return isUsableCubeLut(readCubeLut(path)); }

// The file to hand to lut3d for a LUT file. ffmpeg 5.1 knows only upper-case
// keywords at the start of a line and stops at the first line it does not
// know after the size, where the check above takes any case, comments and
// other lines. So a usable LUT that lut3d would not read as it is goes
// through a plain copy in the cache ("Luts"), written once per file and
// modification time: the size, the domain when given, and the size^3 rows.
// Any other file (one lut3d reads, one that is not a usable LUT, one whose
// copy cannot be written) is handed on as it is.
QString renderableCubeLutPath(const QString &path);

} // namespace vvs
