/*
 * Converts a window frame to and from its stored text and chooses where a window opens.
 * placement() looks at the text fields itself as well as calling fromText(), which reads an
 * unreadable field as 0 and so cannot tell it from a stored 0. Place and size are judged
 * separately, and the result is then held against the screens.
 */
#include "ui/WindowGeometry.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace {
// Stops at the first character that is not a digit: "-12px" gives -12, "px" gives 0. The 64-bit
// value leaves room for one more digit before the cap, so "99999999999" ends at 2147483647.
int leadingNumber(const QString& field) {
    const QString text = field.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        // Saturate rather than wrap on absurd input.
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), std::numeric_limits<int>::max());
    }
    return int(negative ? -value : value);
}
bool startsWithNumber(const QString& field) {
    const QString text = field.trimmed();
    const qsizetype digit = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    return digit < text.size() && text[digit].isDigit();
}
} // namespace

QRect WindowGeometry::placement(const QString& stored, const QRect& built, const QSize& minimum, const QSize& maximum,
                                const QList<QRect>& screens, const QRect& fallbackScreen) {
    // Far beyond any screen, yet small enough that no edge of the frame overflows.
    const auto bounded = [](int value) {
        return std::clamp(value, -1000000, 1000000);
    };
    const QStringList fields = stored.split(QLatin1Char(','));
    const WindowGeometry frame = fromText(stored);
    // The two numbers of a pair count only together: "40,,800,600" keeps the built place but still
    // takes the size.
    const auto readable = [&fields](int first) {
        return fields.size() > first + 1 && startsWithNumber(fields[first]) && startsWithNumber(fields[first + 1]);
    };
    QRect wanted = built;
    // The text holds top before left, while QPoint takes the horizontal value first.
    if (readable(0))
        wanted.moveTopLeft(QPoint(bounded(frame.left), bounded(frame.top)));
    const QSize size(frame.width, frame.height);
    // A size too small in either direction is dropped whole, not raised: with a minimum of 300 by
    // 200, a stored 250 by 900 keeps the built size. One that is too large is trimmed instead.
    if (readable(2) && size.width() >= minimum.width() && size.height() >= minimum.height())
        wanted.setSize(size.boundedTo(maximum).boundedTo(QSize(32000, 32000)));
    // A single shared pixel is enough to count as on screen. This comes after the size is set,
    // because the size decides what the frame reaches.
    const bool onScreen = std::any_of(screens.begin(), screens.end(),
                                      [&wanted](const QRect& screen) { return screen.intersects(wanted); });
    if (!onScreen && !fallbackScreen.isEmpty())
        wanted.moveTopLeft(fallbackScreen.topLeft());
    return wanted;
}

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
