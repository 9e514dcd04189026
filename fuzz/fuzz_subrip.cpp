// A SubRip file as people download or write them: any encoding, any line
// ends, broken cues among good ones. Whatever imports must export, and a
// second import of that export must export the same bytes again.

#include "document/project.h"
#include "document/tickmath.h"
#include "fuzz/fuzzcheck.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    FUZZ_REQUIRE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Exports the project's subtitles to `path` and returns the bytes written.
QByteArray exported(const vvs::Project &project, const QString &path)
{
    QString error;
    FUZZ_REQUIRE(project.exportSrt(path, &error));
    return fileBytes(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = fuzzInputFile(data, size, QStringLiteral(".srt"));
    vvs::Project first;
    QString error;
    if (!first.importSrt(input, &error)) {
        FUZZ_REQUIRE(!error.isEmpty());
        return 0;
    }
    for (const vvs::Track &track : first.tracks) {
        for (const vvs::Clip &clip : track.clips) {
            FUZZ_REQUIRE(clip.timelineStart >= 0);
            FUZZ_REQUIRE(vvs::boundedTick(clip.timelineStart) == clip.timelineStart);
            FUZZ_REQUIRE(vvs::clipDuration(clip) > 0);
        }
    }

    const QString once = input + QStringLiteral(".once.srt");
    const QByteArray firstExport = exported(first, once);
    vvs::Project second;
    FUZZ_REQUIRE(second.importSrt(once, &error));
    const QByteArray secondExport = exported(second, input + QStringLiteral(".twice.srt"));
    if (secondExport != firstExport)
        std::fprintf(stderr, "first export:\n%s\nsecond export:\n%s\n", firstExport.constData(),
                     secondExport.constData());
    FUZZ_REQUIRE(secondExport == firstExport);
    return 0;
}
