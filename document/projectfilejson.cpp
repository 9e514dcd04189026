/*
 * Turns single values into their JSON form and back, and builds whole documents from one sequence
 * of begin, key, value and end calls in two ways. The tree writer keeps a stack of open containers
 * and folds each closed one into its parent. The byte writer appends text at a cursor in the
 * caller's buffer and keeps one flag per open container to place commas. Callers have to balance
 * begin with end and give a key before each value inside an object.
 */
#include "document/projectfilejson.h"

#include "document/tickmath.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vvs {

namespace {

// Indexed by the enumerator's numeric value in both directions, so the order has to follow the
// enumeration.
constexpr std::array<QLatin1StringView, 5> interpolationNames = {
    QLatin1StringView("linear"), QLatin1StringView("easeIn"), QLatin1StringView("easeOut"),
    QLatin1StringView("easeInOut"), QLatin1StringView("hold"),
};

char hexDigit(unsigned value)
{
    return value < 10 ? char('0' + value) : char('a' + value - 10);
}

// Integral doubles up to 2^53 are written as integers, as QJsonValue does.
constexpr double largestExactInteger = 9007199254740992.0;

} // namespace

// ---- Encodings --------------------------------------------------------------

QUuid uuidFromJson(const QJsonValue &value)
{
    // A value that is not a string reads as empty text and so gives the null id.
    return QUuid::fromString(value.toString());
}

Tick tickFromJson(const QJsonValue &value)
{
    // Both writers put ticks out as strings, so a JSON number is not taken for one.
    if (!value.isString())
        return 0;
    bool ok = false;
    const Tick ticks = value.toString().toLongLong(&ok, 10);
    // Text too large for 64 bits fails the conversion and gives 0, not the limit; a number that
    // fits is bounded.
    return ok ? boundedTick(ticks) : 0;
}

QString markerColorText(const QColor &color)
{
    // HexRgb leaves out alpha: a half-transparent red is written like an opaque one.
    return color.isValid() ? color.name(QColor::HexRgb) : QString();
}

QLatin1StringView interpolationName(Interpolation interpolation)
{
    // A negative value turns into a huge index here, so the one upper bound catches it too.
    const auto index = static_cast<std::size_t>(interpolation);
    return index < interpolationNames.size() ? interpolationNames[index] : interpolationNames[0];
}

Interpolation interpolationFromName(const QString &name)
{
    for (std::size_t i = 0; i < interpolationNames.size(); ++i) {
        if (name == interpolationNames[i])
            return static_cast<Interpolation>(i);
    }
    // Unknown, empty or differently cased names end here.
    return Interpolation::Linear;
}

double keepWithin(double value, double lo, double hi)
{
    // With lo above hi the lower bound wins: 5 within lo 3 and hi 1 becomes 1, then 3. NaN fails
    // both comparisons and comes back as it is.
    if (value > hi)
        value = hi;
    if (value < lo)
        value = lo;
    return value;
}

// ---- JsonTreeWriter ---------------------------------------------------------

void JsonTreeWriter::beginObject()
{
    m_levels.append(Level{true, {}, {}, {}});
}

void JsonTreeWriter::endObject()
{
    // The level comes off the stack before add(), so that add() sees the parent, or an empty stack
    // for the outermost container.
    Level level = m_levels.takeLast();
    add(std::move(level.object));
}

void JsonTreeWriter::beginArray()
{
    m_levels.append(Level{false, {}, {}, {}});
}

void JsonTreeWriter::endArray()
{
    Level level = m_levels.takeLast();
    add(std::move(level.array));
}

void JsonTreeWriter::key(QLatin1StringView name)
{
    // Kept in the level, so keys of a nested object do not disturb the one its parent is waiting
    // to use.
    m_levels.last().pendingKey = name;
}

void JsonTreeWriter::key(const QString &name)
{
    m_levels.last().pendingKey = name;
}

void JsonTreeWriter::add(QJsonValue value)
{
    // With nothing open the value is the whole document; a later one replaces it.
    if (m_levels.isEmpty()) {
        m_result = std::move(value);
        return;
    }
    Level &level = m_levels.last();
    // The object sorts its keys itself, so unlike in the byte writer the order of calls does not
    // matter. A repeated key replaces the earlier value.
    if (level.isObject)
        level.object.insert(level.pendingKey, std::move(value));
    else
        level.array.append(std::move(value));
}

void JsonTreeWriter::number(double value) { add(value); }
void JsonTreeWriter::integer(std::int64_t value) { add(qint64(value)); }
void JsonTreeWriter::boolean(bool value) { add(value); }
void JsonTreeWriter::string(const QString &value) { add(value); }
void JsonTreeWriter::string(QLatin1StringView value) { add(QString(value)); }
void JsonTreeWriter::id(const QUuid &value) { add(value.toString(QUuid::WithoutBraces)); }
void JsonTreeWriter::tick(Tick value) { add(QString::number(qint64(value))); }

QJsonObject JsonTreeWriter::takeObject()
{
    // A top-level array gives an empty object here, and is used up all the same.
    return takeValue().toObject();
}

QJsonValue JsonTreeWriter::takeValue()
{
    return std::exchange(m_result, QJsonValue());
}

// ---- JsonByteWriter ---------------------------------------------------------

JsonByteWriter::JsonByteWriter(QByteArray &buffer)
    : m_buffer(buffer)
{
    m_hasElement.reserve(16);
}

// Does not move the cursor: the caller adds what it wrote to m_size. The pointer holds until the
// next call, which may reallocate.
char *JsonByteWriter::room(qsizetype n)
{
    // At least doubling keeps the number of reallocations low. An empty buffer asked for 10 bytes
    // grows to 4106.
    if (m_size + n > m_buffer.size())
        m_buffer.resize(std::max<qsizetype>(m_buffer.size() * 2, m_size + n + 4096));
    return m_buffer.data() + m_size;
}

void JsonByteWriter::put(const char *bytes, qsizetype n)
{
    std::memcpy(room(n), bytes, std::size_t(n));
    m_size += n;
}

void JsonByteWriter::separate()
{
    // The comma, if one was needed, went before the key, so its value follows the colon directly.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasElement.isEmpty())
        return;
    // In {"a":1,"b":2} the first key finds the flag false and sets it, the value 1 clears
    // m_afterKey, and the second key writes the comma.
    if (m_hasElement.last())
        put(',');
    m_hasElement.last() = true;
}

void JsonByteWriter::beginObject()
{
    // Has to run before the new flag is appended, as it works on the parent's flag.
    separate();
    put('{');
    m_hasElement.append(false);
}

void JsonByteWriter::endObject()
{
    m_hasElement.removeLast();
    put('}');
}

void JsonByteWriter::beginArray()
{
    separate();
    put('[');
    m_hasElement.append(false);
}

void JsonByteWriter::endArray()
{
    m_hasElement.removeLast();
    put(']');
}

void JsonByteWriter::key(QLatin1StringView name)
{
    separate();
    // The three extra bytes are the two quotes and the colon. The name is copied without escaping,
    // so it must need none.
    char *out = room(name.size() + 3);
    *out++ = '"';
    std::memcpy(out, name.data(), std::size_t(name.size()));
    out += name.size();
    *out++ = '"';
    *out = ':';
    m_size += name.size() + 3;
    m_afterKey = true;
}

void JsonByteWriter::key(const QString &name)
{
    separate();
    put('"');
    appendEscaped(name);
    put("\":", 2);
    m_afterKey = true;
}

void JsonByteWriter::number(double value)
{
    separate();
    // JSON has no NaN or infinity.
    if (!std::isfinite(value)) {
        put("null", 4);
        return;
    }
    char buffer[40];
    // The range test comes first so that the cast to qint64 cannot overflow. 3.0 is written as 3,
    // and negative zero as 0.
    if (std::abs(value) <= largestExactInteger && value == std::trunc(value)) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, qint64(value)).ptr;
        put(buffer, end - buffer);
        return;
    }
    // Only values with a fraction get here, written with the fewest digits that read back as the
    // same double.
    if (std::abs(value) < largestExactInteger) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        put(buffer, end - buffer);
        return;
    }
    // Large integral values: the shorter of the digits padded with zeros and
    // the exponent form, the padded digits on a tie (Qt's shortest form).
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const QByteArrayView scientific(buffer, end - buffer);
    const qsizetype e = scientific.indexOf('e');
    const int exponent = std::atoi(buffer + e + 1);
    QByteArray digits;
    for (char c : scientific.first(e)) {
        if (c >= '0' && c <= '9')
            digits.append(c);
    }
    const qsizetype pointAt = exponent + 1;
    const qsizetype exponentWidth = std::abs(exponent) >= 100 ? 3 : 2;
    // Digits, a point if there are several, "e" with its sign, and the exponent. One digit with
    // exponent 20 needs 21 characters padded against 5, so the exponent form wins; 16 digits with
    // exponent 18 need 19 against 21, so three zeros are added. A minus sign would lengthen both
    // forms alike and is not counted.
    const qsizetype scientificWidth = digits.size() + (digits.size() > 1 ? 1 : 0) + 2 + exponentWidth;
    if (pointAt <= scientificWidth) {
        if (value < 0)
            put('-');
        put(digits.constData(), digits.size());
        for (qsizetype i = digits.size(); i < pointAt; ++i)
            put('0');
    } else {
        put(scientific.data(), scientific.size());
    }
}

void JsonByteWriter::integer(std::int64_t value)
{
    separate();
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    put(buffer, end - buffer);
}

void JsonByteWriter::boolean(bool value)
{
    separate();
    if (value)
        put("true", 4);
    else
        put("false", 5);
}

void JsonByteWriter::string(const QString &value)
{
    separate();
    put('"');
    appendEscaped(value);
    put('"');
}

void JsonByteWriter::string(QLatin1StringView value)
{
    // Only used for fixed ASCII names that need no escaping.
    separate();
    put('"');
    put(value.data(), value.size());
    put('"');
}

void JsonByteWriter::id(const QUuid &value)
{
    separate();
    put('"');
    const QByteArray text = value.toByteArray(QUuid::WithoutBraces);
    put(text.constData(), text.size());
    put('"');
}

void JsonByteWriter::tick(Tick value)
{
    separate();
    char buffer[24];
    buffer[0] = '"';
    // One byte is held back at the end for the closing quote. The longest tick takes 20
    // characters, so 24 bytes are enough.
    char *end = std::to_chars(buffer + 1, buffer + sizeof buffer - 1, value).ptr;
    *end++ = '"';
    put(buffer, end - buffer);
}

// Same escapes as Qt's JSON writer: the two quotes, the short control
// escapes, \u00XX for other control characters, UTF-8 for the rest and
// \uXXXX for a lone surrogate.
void JsonByteWriter::appendEscaped(QStringView text)
{
    // Six bytes per UTF-16 unit is the most any unit takes.
    char *const begin = room(text.size() * 6);
    // The loop asks for no more room, so both pointers stay valid throughout.
    char *out = begin;
    const char16_t *src = text.utf16();
    const char16_t *const end = src + text.size();
    while (src != end) {
        const char16_t u = *src++;
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                *out++ = char(u);
                continue;
            }
            *out++ = '\\';
            switch (u) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '\b': *out++ = 'b'; break;
            case '\f': *out++ = 'f'; break;
            case '\n': *out++ = 'n'; break;
            case '\r': *out++ = 'r'; break;
            case '\t': *out++ = 't'; break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hexDigit(u >> 4);
                *out++ = hexDigit(u & 0xf);
            }
        } else if (u < 0x800) {
            *out++ = char(0xc0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
            // A pair uses up two units and gives four bytes: d83d de00 is U+1F600, written f0 9f
            // 98 80.
            const char32_t code = QChar::surrogateToUcs4(u, *src++);
            *out++ = char(0xf0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3f));
            *out++ = char(0x80 | ((code >> 6) & 0x3f));
            *out++ = char(0x80 | (code & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            *out++ = '\\';
            *out++ = 'u';
            *out++ = hexDigit(u >> 12);
            *out++ = hexDigit((u >> 8) & 0xf);
            *out++ = hexDigit((u >> 4) & 0xf);
            *out++ = hexDigit(u & 0xf);
        } else {
            *out++ = char(0xe0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        }
    }
    // Counts the bytes really written; the rest of the worst-case room is left for later calls.
    m_size += out - begin;
}

QByteArray JsonByteWriter::text() const
{
    // The buffer is usually longer than the text and may hold remains of an earlier use past
    // m_size.
    return QByteArray(m_buffer.constData(), m_size);
}

} // namespace vvs
