/*
 * Reads a signed decimal number from the front of a text in one pass, then narrows it to 32 bits
 * by clamping.
 */
#include "expansion/LeadingNumber.h"

#include <algorithm>
#include <limits>

qint64 leadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        const int digit = c - u'0';
        // The bound is tested before multiplying because signed overflow is undefined. Once the
        // value has reached the limit, further digits leave it there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    // A fraction after the digits would be cut off anyway, so reading stops at the point.
    return negative ? -value : value;
}

int leadingInt(QStringView text) {
    return int(
        std::clamp<qint64>(leadingNumber(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
