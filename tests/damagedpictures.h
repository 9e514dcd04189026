#pragma once

// Picture files that ffmpeg cannot decode, as a damaged disk or a broken
// download leaves them.

#include <QByteArray>

namespace vvs::testing {

// A PNG of 0x0 pixels: valid chunks that no decoder makes a picture of.
// ffmpeg repeats its decode error for it without end.
inline const QByteArray ZeroPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000000000000000802000000b4e9eb45"
    "0000000849444154789c030000000001480689d20000000049454e44ae426082");

// The same with its header chunk one byte too long: ffmpeg spins on it
// silently while opening it, its parser buffer growing.
inline const QByteArray DamagedPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d494844520000000000000000080200000000b4e9eb45"
    "0000000849444154789c030000000001480689d20000000049454e44ae426082");

} // namespace vvs::testing
