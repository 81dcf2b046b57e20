/*
 * Converts between a QRect and its comma-joined preference text; each field is parsed by itself,
 * so one damaged number leaves the others intact.
 */
#include "markdown/WindowGeometry.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

int leadingNumber(const QString& field) {
    // Anchored at the start without skipping blanks: "12.9px" ends up as 12, while " 5" gives 0.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(field);
    if (!match.hasMatch())
        return 0;
    // Far beyond any screen, and small enough that adding two of them cannot overflow.
    constexpr double limit = 1000000;
    const double value = std::trunc(match.captured(0).toDouble());
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

} // namespace

QRect WindowGeometry::fromText(const QString& text) {
    const QStringList fields = text.split(QLatin1Char(','));
    const auto field = [&](int index) {
        return index < fields.size() ? leadingNumber(fields.at(index)) : 0;
    };
    const int top = field(0);
    const int left = field(1);
    // The text puts top first but QRect takes left first: "10,20,700,400" becomes left 20, top 10,
    // 700 wide and 400 high.
    return QRect(left, top, field(2), field(3));
}

QString WindowGeometry::toText(const QRect& frame) {
    return QStringLiteral("%1,%2,%3,%4").arg(frame.top()).arg(frame.left()).arg(frame.width()).arg(frame.height());
}
