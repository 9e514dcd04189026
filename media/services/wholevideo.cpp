#include "media/services/wholevideo.h"

#include "media/services/childlifetime.h"
#include "media/services/toollocator.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

constexpr int ProbeTimeoutMs = 10000;

} // namespace

namespace {

struct VideoLengths
{
    bool hasVideo = false;
    double stream = -1; // -1 when not stated
    double format = -1;
};

VideoLengths probeLengths(const QString &path)
{
    QProcess probe;
    endWithThisProgram(probe);
    probe.start(toolExecutable(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type,duration:format=duration"),
                 QStringLiteral("-of"), QStringLiteral("compact=nokey=0"), path});
    VideoLengths lengths;
    if (!probe.waitForFinished(ProbeTimeoutMs)) {
        probe.kill();
        probe.waitForFinished(2000);
        return lengths;
    }
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return lengths;
    // "stream|codec_type=video|duration=1.000000" and "format|duration=1.02".
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.trimmed().split(QLatin1Char('|'));
        bool ok = false;
        for (const QString &field : fields) {
            if (!field.startsWith(QLatin1String("duration=")))
                continue;
            const double seconds = field.mid(9).toDouble(&ok);
            if (!ok)
                continue;
            if (fields.first() == QLatin1String("format"))
                lengths.format = seconds;
            else
                lengths.stream = seconds;
        }
        if (fields.first() == QLatin1String("stream") && fields.contains(QLatin1String("codec_type=video")))
            lengths.hasVideo = true;
    }
    return lengths;
}

} // namespace

double videoStreamSeconds(const QString &path)
{
    const VideoLengths lengths = probeLengths(path);
    if (!lengths.hasVideo)
        return -1;
    return lengths.stream >= 0 ? lengths.stream : lengths.format;
}

bool isWholeVideo(const QString &path, Tick expectedDuration)
{
    // The container's length, which holds the sound too: a source's video
    // may stop before its sound, and so does its proxy's.
    const VideoLengths lengths = probeLengths(path);
    if (!lengths.hasVideo || lengths.format <= 0)
        return false;
    if (expectedDuration <= 0)
        return true;
    const double expected = static_cast<double>(expectedDuration) / TicksPerSecond;
    return std::abs(lengths.format - expected) <= std::max(0.5, expected * 0.02);
}

} // namespace vvs
