#include "media/render/filternumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace vvs {

namespace {

// A finite double as its exact decimal digits: value = 0.d1d2d3... x 10^pointPos
// with leading zeros removed from the integer part.
struct ExactDecimal
{
    bool negative = false;
    std::string digits; // most significant first
    int pointPos = 0;   // digits before the decimal point
};

ExactDecimal exactDecimal(double value)
{
    ExactDecimal result;
    result.negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    // A double m * 2^e has at most max(0, 53 - e) fractional decimal digits,
    // so this precision prints it exactly (to_chars then never rounds).
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int precision = std::max(0, 53 - exponent);

    std::string buffer(static_cast<std::size_t>(precision) + 400, '\0');
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                         std::chars_format::fixed, precision);
    if (ec != std::errc())
        return result;
    const std::string text(buffer.data(), end);

    const std::size_t point = text.find('.');
    std::string integerPart = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? std::string() : integerPart.substr(firstNonZero);

    result.digits = integerPart + fraction;
    result.pointPos = static_cast<int>(integerPart.size());
    return result;
}

// Keeps the first `keep` digits (keep may exceed the digit count or be
// negative), rounding half away from zero. Returns the kept digits, padded
// with zeros; a carry out of the top adds a leading digit and raises pointPos.
std::string roundDigits(const ExactDecimal &number, int keep, int &pointPos)
{
    pointPos = number.pointPos;
    if (keep < 0)
        return std::string();
    std::string kept = number.digits.substr(0, std::min<std::size_t>(keep, number.digits.size()));
    kept.resize(static_cast<std::size_t>(keep), '0');
    const bool roundUp = static_cast<std::size_t>(keep) < number.digits.size()
                         && number.digits[static_cast<std::size_t>(keep)] >= '5';
    if (roundUp) {
        int index = keep - 1;
        while (index >= 0 && kept[static_cast<std::size_t>(index)] == '9') {
            kept[static_cast<std::size_t>(index)] = '0';
            --index;
        }
        if (index >= 0) {
            ++kept[static_cast<std::size_t>(index)];
        } else {
            kept.insert(kept.begin(), '1');
            ++pointPos;
        }
    }
    return kept;
}

bool allZero(const std::string &digits)
{
    return digits.find_first_not_of('0') == std::string::npos;
}

// FFmpeg's expression parser has no literal for NaN or infinity.
bool isWritable(double value)
{
    return std::isfinite(value);
}

} // namespace

namespace {

// to_chars rounds the exact binary value correctly, but an exact tie to the
// even digit; a tie shows as a 5 in the next place, which then takes the
// exact route. Empty when that route is needed.
QString quickFixedNumber(double value, int decimals)
{
    char buffer[400];
    const auto next = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals + 1);
    if (next.ec != std::errc() || next.ptr[-1] == '5')
        return {};
    // Below 5 in the next place the value rounds down: drop that digit (and
    // a point left with no digits after it). Above, let to_chars carry.
    const char *end = next.ptr - (decimals == 0 ? 2 : 1);
    if (next.ptr[-1] > '5') {
        const auto rounded = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
        if (rounded.ec != std::errc())
            return {};
        end = rounded.ptr;
    }
    const char *start = buffer;
    // A negative value that rounds to zero is written without its sign.
    if (*start == '-' && std::all_of(start + 1, static_cast<const char *>(end), [](char c) { return c == '0' || c == '.'; }))
        ++start;
    return QString::fromLatin1(start, end - start);
}

} // namespace

QString fixedNumber(double value, int decimals)
{
    decimals = std::max(0, decimals);
    if (!isWritable(value))
        value = 0.0;
    if (decimals < 40) {
        const QString quick = quickFixedNumber(value, decimals);
        if (!quick.isEmpty())
            return quick;
    }
    const ExactDecimal number = exactDecimal(value);

    // Pad with leading zeros so that the kept digits include the units digit.
    ExactDecimal padded = number;
    if (padded.pointPos < 1) {
        padded.digits.insert(0, static_cast<std::size_t>(1 - padded.pointPos), '0');
        padded.pointPos = 1;
    }
    int pointPos = 0;
    std::string kept = roundDigits(padded, padded.pointPos + decimals, pointPos);

    std::string text;
    if (number.negative && !allZero(kept))
        text += '-';
    text += kept.substr(0, static_cast<std::size_t>(pointPos));
    if (decimals > 0) {
        text += '.';
        text += kept.substr(static_cast<std::size_t>(pointPos));
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString shortNumber(double value)
{
    constexpr int significant = 6;
    if (!isWritable(value))
        value = 0.0;
    const ExactDecimal number = exactDecimal(value);
    const std::size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return QStringLiteral("0");

    ExactDecimal trimmed = number;
    trimmed.digits = number.digits.substr(first);
    trimmed.pointPos = number.pointPos - static_cast<int>(first);
    int pointPos = 0;
    std::string kept = roundDigits(trimmed, significant, pointPos);
    if (static_cast<int>(kept.size()) > significant)
        kept.resize(significant); // a carry added a digit; the dropped one is 0
    const int exponent = pointPos - 1;

    std::string text = number.negative ? "-" : "";
    if (exponent >= -4 && exponent < significant) {
        std::string integerPart;
        std::string fraction;
        if (exponent >= 0) {
            integerPart = kept.substr(0, static_cast<std::size_t>(exponent + 1));
            fraction = kept.substr(static_cast<std::size_t>(exponent + 1));
        } else {
            integerPart = "0";
            fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + kept;
        }
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        text += integerPart;
        if (!fraction.empty())
            text += '.' + fraction;
    } else {
        std::string mantissa = kept.substr(1);
        while (!mantissa.empty() && mantissa.back() == '0')
            mantissa.pop_back();
        text += kept.substr(0, 1);
        if (!mantissa.empty())
            text += '.' + mantissa;
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vvs
