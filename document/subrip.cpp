#include "document/subrip.h"

#include "document/tickmath.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace vvs {

namespace {

constexpr Tick TicksPerMillisecond = 1000;
constexpr int SystemCodePage = 0;
constexpr int ShiftJisCodePage = 932;

QString paddedNumber(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

constexpr auto WholeText = QStringConverter::Flag::Stateless; // a cut-off last character is an error

// The text, or empty when the decoder is unknown or met an invalid
// sequence. Decoders are never moved: an ICU decoder reports its errors to
// the place it was made in.
QString decodeStrictly(QStringDecoder &&decoder, const QByteArray &bytes)
{
    if (!decoder.isValid())
        return QString();
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

QString formatSrtTime(Tick ticks)
{
    const qint64 ms = std::max<qint64>(0, ticks / TicksPerMillisecond);
    return QStringLiteral("%1:%2:%3,%4")
        .arg(paddedNumber(ms / 3600000, 2), paddedNumber((ms / 60000) % 60, 2), paddedNumber((ms / 1000) % 60, 2),
             paddedNumber(ms % 1000, 3));
}

Tick parseSrtTime(const QString &text)
{
    static const QRegularExpression timePattern(QStringLiteral("(\\d+):(\\d+):(\\d+)[,.](\\d+)"));
    const QRegularExpressionMatch match = timePattern.match(text.trimmed());
    if (!match.hasMatch())
        return -1;
    const double hours = match.captured(1).toDouble();
    const double minutes = match.captured(2).toDouble();
    const double seconds = match.captured(3).toDouble();
    const double milliseconds = match.captured(4).leftJustified(3, QLatin1Char('0'), true).toDouble();
    // Held within the editor's time range like every time read from outside:
    // beyond it, double precision would lose milliseconds on each round trip.
    return boundedTick(roundedTicks((hours * 3600 + minutes * 60 + seconds + milliseconds / 1000) * TicksPerSecond));
}

QString decodeWithCodePage(const QByteArray &bytes, int codePage)
{
    if (codePage == SystemCodePage)
        return decodeStrictly(QStringDecoder(QStringDecoder::System, WholeText), bytes);
    // Windows' own variant of a code page by its ICU name, then the plain
    // Shift JIS table when ICU lacks it.
    const QByteArray windowsName = "cp" + QByteArray::number(codePage);
    if (QStringDecoder(windowsName.constData()).isValid())
        return decodeStrictly(QStringDecoder(windowsName.constData(), WholeText), bytes);
    if (codePage == ShiftJisCodePage)
        return decodeStrictly(QStringDecoder("Shift_JIS", WholeText), bytes);
    return QString();
}

QString decodeSubtitleText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, WholeText);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    for (const int codePage : {ShiftJisCodePage, SystemCodePage}) {
        const QString decoded = decodeWithCodePage(bytes, codePage);
        if (!decoded.isEmpty())
            return decoded;
    }
    return text;
}

} // namespace vvs
