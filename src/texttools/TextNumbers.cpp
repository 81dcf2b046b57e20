/*
 * Reads numbers out of free text and narrows them to 32 bits. readNumber takes the longest number
 * at the start and gives 0 if there is none, so a caller that must tell "0" from "abc" asks
 * isNumber, which accepts only a complete number. The functions share no state and depend only on
 * their arguments.
 */
#include "texttools/TextNumbers.h"

#include <QByteArray>
#include <charconv>
#include <cmath>
#include <limits>

namespace TextNumbers {
namespace {
// ASCII digits only: QChar::isDigit also accepts digits of other scripts, which would not survive
// the toLatin1 conversion in readNumber.
bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}
} // namespace

double readNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype mantissa = i;
    // Digits before the point that are not leading zeros: with the exponent they tell an overflow
    // from an underflow when the value is out of range.
    qsizetype integerDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (integerDigits > 0 || text[i] != u'0')
            ++integerDigits;
    }
    bool anyDigit = i > mantissa;
    if (i < text.size() && text[i] == u'.') {
        qsizetype j = i + 1;
        while (j < text.size() && isDigit(text[j]))
            ++j;
        // A digit on either side of the point is enough: "5." and ".5" are numbers, a lone "." is
        // not.
        anyDigit = anyDigit || j > i + 1;
        i = j;
    }
    if (!anyDigit)
        return 0;
    // Used only to judge an out-of-range result; from_chars reads the exponent from the text
    // itself. The cap keeps a very long exponent from overflowing.
    long long exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            negativeExponent = text[j] == u'-';
            ++j;
        }
        // Without a digit the "e" is left outside the number, so "2em" reads as 2.
        if (j < text.size() && isDigit(text[j])) {
            for (; j < text.size() && isDigit(text[j]); ++j)
                exponent = std::min<long long>(exponent * 10 + (text[j].unicode() - u'0'), 1'000'000'000);
            if (negativeExponent)
                exponent = -exponent;
            i = j;
        }
    }
    // The sign is applied afterwards: from_chars takes no "+".
    const QByteArray ascii = text.mid(mantissa, i - mantissa).toLatin1();
    double value = 0;
    const std::from_chars_result read = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    // "1e400" gives 1 + 400 > 0, an infinity; "1e-400" gives 1 - 400, so 0.
    if (read.ec == std::errc::result_out_of_range)
        value = integerDigits + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

bool isNumber(QStringView text) {
    const auto isBlank = [](QChar c) {
        return c == u' ' || c == u'\t';
    };
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; i < end && isDigit(text[i]); ++i)
        ++digits;
    if (i < end && text[i] == u'.') {
        for (++i; i < end && isDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return false;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype exponentStart = i;
        while (i < end && isDigit(text[i]))
            ++i;
        // Stricter than readNumber: "1e" is refused here but reads as 1 there.
        if (i == exponentStart)
            return false;
    }
    return i == end;
}

qint32 toInt32Saturating(double value) {
    // NaN fails both comparisons below, and casting it would be undefined.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

} // namespace TextNumbers
