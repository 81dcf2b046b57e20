#include "tags/DateRules.h"

#include <algorithm>

namespace DateRules {

int leadingNumber(const QString& text) {
    qint64 value = 0;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 0x7F)
            break;
        // Saturates: only the first few digits can matter for a day or a year.
        value = std::min<qint64>(value * 10 + (c.unicode() - '0'), 1'000'000'000);
    }
    return static_cast<int>(value);
}

int clampDay(int day, int month, int year) {
    const int length = QDate(std::clamp(year, firstYear, lastYear), std::clamp(month, 1, 12), 1).daysInMonth();
    return std::clamp(day, 1, length);
}

int clampYear(int year) {
    return std::clamp(year, firstYear, lastYear);
}

QString dateTimeText(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

std::optional<std::pair<QString, QString>> periodBounds(const QDate& start, const QDate& end) {
    // Whole days only: a midnight that a clock change skips cannot shift a bound.
    const QDate lower = start.addDays(-1);
    const QDate upper = end.addDays(1);
    if (!lower.isValid() || !upper.isValid() || upper <= lower)
        return std::nullopt;
    // A five-digit year would sort before every stored date; the last day of 9999 ends the calendar.
    if (upper.year() > lastYear)
        return std::make_pair(dateTimeText(lower), QStringLiteral("9999-12-31 23:59:59"));
    return std::make_pair(dateTimeText(lower), dateTimeText(upper));
}

} // namespace DateRules
