#include "media/render/titlecommands.h"

#include "media/render/filternumbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

// Escapes every character of `specials` and the backslash and quote with
// a backslash: FFmpeg's token reader takes the character after a backslash
// as it is, whitespace at the ends included.
QString backslashed(const QString &value, QStringView specials)
{
    QString escaped;
    escaped.reserve(value.size() + value.size() / 8 + 4);
    for (const QChar ch : value) {
        if (ch == u'\\' || ch == u'\'' || specials.contains(ch))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    return escaped;
}

// A value for the option parser of "reinit" (pairs split at ':').
QString optionValue(const QString &value)
{
    return backslashed(value, u": \t\n\r\f");
}

// One argument of a sendcmd command (split at whitespace, ',' and ';').
QString commandArgument(const QString &value)
{
    return backslashed(value, u" \t\n\r\f,;");
}

QString reinitArgument(const TextOptions &options, const TextOptions &before, const QString &text)
{
    QStringList pairs;
    for (const auto &option : options) {
        const bool same = std::any_of(before.cbegin(), before.cend(), [&option](const auto &old) {
            return old.first == option.first && old.second == option.second;
        });
        if (!same)
            pairs << option.first + QLatin1Char('=') + optionValue(option.second);
    }
    pairs << QStringLiteral("text=") + optionValue(text);
    return commandArgument(pairs.join(QLatin1Char(':')));
}

} // namespace

double frameBound(double seconds, double rate)
{
    if (!(rate > 0))
        return seconds;
    // A millionth of a frame absorbs the rounding of ticks into seconds.
    const double first = std::ceil(seconds * rate - 1e-6);
    return (first - 0.5) / rate;
}

QString textCommands(const QString &target, const QList<TimedText> &texts)
{
    QStringList intervals;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const TimedText &timed = texts.at(i);
        // The interval's own syntax has no negative start: the first frame is at 0.
        QString interval = QStringLiteral("%1-%2 ").arg(fixedNumber(std::max(timed.from, 0.0), 6),
                                                       fixedNumber(std::max(timed.to, 0.0), 6));
        if (i > 0) {
            interval += QStringLiteral("[enter] %1 reinit %2,")
                            .arg(target, reinitArgument(timed.options, texts.at(i - 1).options, timed.text));
        }
        interval += QStringLiteral("[enter] %1 enable 1,[leave] %1 enable 0").arg(target);
        intervals << interval;
    }
    return intervals.join(QLatin1Char(';'));
}

} // namespace vvs
