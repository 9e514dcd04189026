/*
 * Pulls numbers out of the text FFmpeg's analysis filters log and converts source times to
 * timeline ticks. The parsers are independent and keep no state between calls; each scans the
 * complete log in order and returns an empty list when nothing matches. Their times are in
 * seconds, the unit sourceSecondsToTimeline takes.
 */
#include "media/services/analysislog.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vvs {

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    // The list came by value, so sorting leaves the caller's order alone. For 4, 1, 3, 2 the
    // result is 2.5.
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values.at(middle);
    return (values.at(middle - 1) + values.at(middle)) / 2.0;
}

QList<double> signalstatsValues(const QString &log, const QString &key)
{
    const QRegularExpression pattern(QStringLiteral("lavfi\\.signalstats\\.%1=([-0-9.]+)")
                                         .arg(QRegularExpression::escape(key)));
    QList<double> values;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(log))
        values.append(match.captured(1).toDouble());
    return values;
}

QList<std::pair<double, double>> parseSilenceRanges(const QString &log, double minLength)
{
    static const QRegularExpression startPattern(QStringLiteral("silence_start:\\s*([-0-9.]+)"));
    static const QRegularExpression endPattern(QStringLiteral("silence_end:\\s*([-0-9.]+)"));
    QList<std::pair<double, double>> ranges;
    // A negative value means no silence is open. An end line without a start is then skipped, and
    // each start is used for one range at most.
    double pending = -1.0;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch start = startPattern.match(line); start.hasMatch()) {
            pending = start.captured(1).toDouble();
            continue;
        }
        const QRegularExpressionMatch end = endPattern.match(line);
        if (!end.hasMatch() || !(pending >= 0.0))
            continue;
        const double stop = end.captured(1).toDouble();
        if (stop - pending >= minLength)
            ranges.append({pending, stop});
        pending = -1.0;
    }
    return ranges;
}

QList<double> parseSceneTimes(const QString &log, double minScore)
{
    static const QRegularExpression pattern(
        QStringLiteral("lavfi\\.scd\\.score:\\s*([0-9.]+),\\s*lavfi\\.scd\\.time:\\s*([0-9.]+)"));
    QList<double> times;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(log)) {
        if (match.captured(1).toDouble() >= minScore)
            times.append(match.captured(2).toDouble());
    }
    return times;
}

Tick sourceSecondsToTimeline(const Clip &clip, double seconds)
{
    // The inverse of the edit operations' rule (sourcePointAt), so that a
    // cut at the result divides the source at this very instant: counted
    // back from sourceOut on a reversed clip, at the clip's speed, with the
    // end speed playing no part.
    const double speed = std::max(clip.speed, 0.01);
    const double length = double(std::max<Tick>(0, clip.sourceOut - clip.sourceIn)) / TicksPerSecond;
    // With a 10 s source range, reversed at speed 2, the point 4 s in plays (10 - 4) / 2 = 3 s
    // after timelineStart.
    const double played = clip.reverse ? length - seconds : seconds;
    return clip.timelineStart + std::llround(played / speed * TicksPerSecond);
}

} // namespace vvs
