/*
 * Converts a window frame to and from its stored text, with the four fields in the same order both
 * ways; text that makes no sense gives zeros, not an error.
 */
#include "mainwindow/WindowGeometry.h"

#include <QStringList>
#include <limits>

namespace {
int leadingNumber(const QString& field) {
    const QString text = field.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // Stops at the first character that is no digit, so "-12.5" gives -12 and "abc" gives 0.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        // Saturate rather than wrap on absurd input.
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), std::numeric_limits<int>::max());
    }
    // The value is at most the largest int, so its negative fits an int too.
    return int(negative ? -value : value);
}
} // namespace

WindowGeometry WindowGeometry::fromText(const QString& text) {
    const QStringList fields = text.split(QLatin1Char(','));
    const auto field = [&fields](int index) {
        return index < fields.size() ? leadingNumber(fields.at(index)) : 0;
    };
    return {field(0), field(1), field(2), field(3)};
}

QString WindowGeometry::toText() const {
    return QStringLiteral("%1,%2,%3,%4").arg(top).arg(left).arg(width).arg(height);
}
