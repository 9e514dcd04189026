// FFmpeg's "-progress" output during an export. The first eight bytes are
// the export's duration (little-endian ticks, any value), the rest is one
// chunk of output.

#include "fuzz/fuzzcheck.h"
#include "media/export/exportprogress.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vvs::Tick duration = 0;
    if (size < sizeof duration)
        return 0;
    std::memcpy(&duration, data, sizeof duration);
    const QString chunk = QString::fromUtf8(reinterpret_cast<const char *>(data) + sizeof duration,
                                            qsizetype(size - sizeof duration));
    const int percent = vvs::exportProgressPercent(chunk, duration);
    FUZZ_REQUIRE(percent == -1 || (percent >= 0 && percent <= 100));
    FUZZ_REQUIRE(duration > 0 || percent == -1);
    return 0;
}
