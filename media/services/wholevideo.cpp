/*
 * Judges a media file by running ffprobe and reading its text output. The argument builders and
 * the functions that interpret the output are separate from the process run, so a caller can run
 * the tool its own way. isWholeVideo() and videoStreamSeconds() join them through runProbe() and
 * readLengths(). A failed or timed-out probe gives empty output, which reads as a file without
 * video.
 */
#include "media/services/wholevideo.h"

#include "media/services/processrunner.h"

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

constexpr int ProbeTimeoutMs = 15000; // as for any ffprobe run

struct VideoLengths
{
    bool hasVideo = false;
    double stream = -1; // -1 when not stated
    double format = -1;
};

// "stream|codec_type=video|duration=1.000000" and "format|duration=1.02".
VideoLengths readLengths(const QByteArray &output)
{
    VideoLengths lengths;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const QStringList fields = line.trimmed().split(QLatin1Char('|'));
        // split returns at least one field even for an empty line, so first() is valid. The first
        // field decides which length the line's duration belongs to.
        const bool format = fields.first() == QLatin1String("format");
        for (const QString &field : fields) {
            bool ok = false;
            // mid(9) drops "duration=". A value such as "N/A" does not parse, so the length stays
            // -1.
            const double seconds = field.startsWith(QLatin1String("duration=")) ? field.mid(9).toDouble(&ok) : -1;
            if (ok)
                (format ? lengths.format : lengths.stream) = seconds;
        }
        if (fields.first() == QLatin1String("stream") && fields.contains(QLatin1String("codec_type=video")))
            lengths.hasVideo = true;
    }
    return lengths;
}

// ffprobe's output, empty when it failed or did not end in time.
QByteArray runProbe(const QString &path)
{
    ProcessRunner probe;
    probe.setOutputMode(ProcessRunner::OutputMode::Keep);
    if (!runToEnd(probe, ffprobeExecutable(), wholeVideoProbeArguments(path), ProbeTimeoutMs)
        || probe.failure() != ProcessRunner::Failure::None)
        return {};
    return probe.output();
}

} // namespace

QStringList wholeVideoProbeArguments(const QString &path)
{
    // The key names are kept in the output because readLengths finds its fields by them.
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type,duration:format=duration"),
            QStringLiteral("-of"), QStringLiteral("compact=nokey=0"), path};
}

bool probeSaysWholeVideo(const QByteArray &ffprobeOutput, Tick expectedDuration)
{
    const VideoLengths lengths = readLengths(ffprobeOutput);
    // A length that was not stated is -1 and fails here too.
    if (!lengths.hasVideo || lengths.format <= 0)
        return false;
    if (expectedDuration <= 0)
        return true;
    const double expected = static_cast<double>(expectedDuration) / TicksPerSecond;
    // The half second applies up to 25 s, the 2% beyond: 10 s accepts 9.5 to 10.5, and 100 s
    // accepts 98 to 102.
    return std::abs(lengths.format - expected) <= std::max(0.5, expected * 0.02);
}

QStringList firstPictureArguments(const QString &path)
{
    // The run stops after one picture of the first video stream, so its cost does not grow with
    // the file's length. framecrc prints a checksum line in place of picture data.
    return {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
            QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-frames:v"), QStringLiteral("1"),
            QStringLiteral("-f"), QStringLiteral("framecrc"), QStringLiteral("-")};
}

bool decodedAPicture(const QByteArray &ffmpegOutput)
{
    // framecrc: "#" lines describe the stream, every other line is a frame.
    for (const QByteArray &line : ffmpegOutput.split('\n')) {
        // Trimmed so that a lone carriage return or the empty piece after the last newline does
        // not count as a frame.
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
            return true;
    }
    return false;
}

bool isWholeVideo(const QString &path, Tick expectedDuration)
{
    return probeSaysWholeVideo(runProbe(path), expectedDuration);
}

double videoStreamSeconds(const QString &path)
{
    const VideoLengths lengths = readLengths(runProbe(path));
    if (!lengths.hasVideo)
        return -1;
    // A stated length of 0 is kept. If neither length is stated, the result is -1 even though
    // there is video.
    return lengths.stream >= 0 ? lengths.stream : lengths.format;
}

} // namespace vvs
