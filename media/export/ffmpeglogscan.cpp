#include "media/export/ffmpeglogscan.h"

#include <QRegularExpression>

namespace vvs {

namespace {

// "key=value" lines of -progress and the running status line are not log.
bool isProgressLine(const QString &line)
{
    static const QRegularExpression progress(QStringLiteral("^[a-z_0-9]+=\\S*$"));
    return progress.match(line).hasMatch() || line.startsWith(QLatin1String("frame="))
           || line.startsWith(QLatin1String("size="));
}

bool readsLikeError(const QString &line)
{
    static const QRegularExpression error(
        QStringLiteral("error|invalid|failed|cannot|could not|unable|not found|no such|does not|"
                       "more samples than|unsupported|refused|denied"),
        QRegularExpression::CaseInsensitiveOption);
    return error.match(line).hasMatch();
}

// What demuxers and decoders print when a file is cut short or corrupt.
bool reportsDamage(const QString &line)
{
    static const QRegularExpression damage(
        QStringLiteral("partial file|Invalid data found when processing input|Error while decoding stream|"
                       "corrupt|truncat|error while decoding MB|concealing \\d+|Packet mismatch|"
                       "Header missing|overread"),
        QRegularExpression::CaseInsensitiveOption);
    return damage.match(line).hasMatch();
}

} // namespace

void FfmpegLogScanner::startRun(const QStringList &inputPaths)
{
    inputs = inputPaths;
    pending.clear();
    lastError.clear();
    lastLine.clear();
}

void FfmpegLogScanner::add(const QString &text)
{
    pending += text;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const QChar c = pending.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        addLine(pending.mid(start, i - start).trimmed());
        start = i + 1;
    }
    pending.remove(0, start);
}

void FfmpegLogScanner::addLine(const QString &line)
{
    if (line.isEmpty() || isProgressLine(line))
        return;
    lastLine = line;
    if (readsLikeError(line))
        lastError = line;
    if (!reportsDamage(line))
        return;
    static const QRegularExpression stream(QStringLiteral("stream #(\\d+):\\d+"));
    const QRegularExpressionMatch match = stream.match(line);
    if (match.hasMatch())
        markDamaged(match.captured(1).toInt());
    else if (inputs.size() == 1)
        markDamaged(0);
    else
        unattributedDamage = true;
}

void FfmpegLogScanner::markDamaged(int input)
{
    if (input < 0 || input >= inputs.size()) {
        unattributedDamage = true;
        return;
    }
    if (!damaged.contains(inputs.at(input)))
        damaged << inputs.at(input);
}

QString FfmpegLogScanner::lastProblemLine() const
{
    return lastError.isEmpty() ? lastLine : lastError;
}

QStringList FfmpegLogScanner::inputPaths(const QStringList &arguments)
{
    QStringList paths;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-i"))
            paths << arguments.at(++i);
    }
    return paths;
}

} // namespace vvs
