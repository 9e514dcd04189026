// What ffprobe prints for a media file: JSON from a program that reads any
// file the user imports, so the reader must take anything.

#include "document/tickmath.h"
#include "fuzz/fuzzcheck.h"
#include "media/services/probeoutput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vvs::MediaAsset asset;
    vvs::applyProbeOutput(asset, QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    FUZZ_REQUIRE(vvs::boundedTick(asset.duration) == asset.duration);
    return 0;
}
