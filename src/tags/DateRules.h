#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <utility>

// Calendar rules of the date picker and the period dialog, apart from their widgets.
namespace DateRules {

constexpr int firstYear = 1970;
constexpr int lastYear = 9999;

// The number at the start of a field's text; 0 when the text does not begin with digits.
int leadingNumber(const QString& text);

// The day kept within 1 and the real length of the month (1 to 12) in that year.
int clampDay(int day, int month, int year);

// The year kept within the years the picker offers.
int clampYear(int year);

// A day at 00:00:00 as the store writes date-times ("2016-03-04 00:00:00").
QString dateTimeText(const QDate& day);

// The bounds of a chosen period, widened by a day at each end; none when the end lies before the
// widened start.
std::optional<std::pair<QString, QString>> periodBounds(const QDate& start, const QDate& end);

} // namespace DateRules
