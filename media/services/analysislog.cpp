#include "media/services/analysislog.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vvs {

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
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
    const double speed = std::max(clip.speed, 0.01);
    const double length = double(std::max<Tick>(0, clip.sourceOut - clip.sourceIn)) / TicksPerSecond;
    // Source seconds the clip has played when it reaches this instant.
    const double played = clip.reverse ? length - seconds : seconds;

    double timelineSeconds = played / speed;
    const bool ramp = clip.speed > 0.0 && clip.speedEnd > 0.0 && std::fabs(clip.speedEnd - clip.speed) > 0.000001
                      && length > 0.0;
    if (ramp) {
        // The speed changes linearly over the played source, as the render
        // and the clip's length have it: time = log(1 + k x / s) / k.
        const double k = (clip.speedEnd - clip.speed) / length;
        const double x = std::clamp(played, 0.0, length);
        timelineSeconds = std::log1p(k * x / clip.speed) / k;
    }
    return clip.timelineStart + std::llround(timelineSeconds * TicksPerSecond);
}

} // namespace vvs
