#include "prefs/PreferenceTexts.h"

#include "expansion/LeadingNumber.h"

#include <QRegularExpression>
#include <algorithm>

namespace PreferenceTexts {

QString titleCase(const QString& text) {
    QString result = text;
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        if (wordStart)
            c = c.toUpper();
        wordStart = false;
    }
    return result;
}

QString colorText(Rgb color) {
    const auto component = [](int value) {
        return QStringLiteral("%1").arg(std::clamp(value, 0, 255), 2, 16, QLatin1Char('0')).toUpper();
    };
    return QStringLiteral("&c") + component(color.red) + component(color.green) + component(color.blue);
}

Rgb colorFromText(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^&c([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})(?:[0-9a-f]{2})?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(nullptr, 16), match.captured(2).toInt(nullptr, 16),
            match.captured(3).toInt(nullptr, 16)};
}

bool savesChangesByDefault(const QString& savechanges) {
    return savechanges.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

QString steppedMinutes(const QString& text, int step) {
    // Clamped before the step, so a saturated reading cannot overflow.
    const qint64 minutes = std::clamp<qint64>(std::clamp<qint64>(leadingNumber(text), -1000, 1000) + step, 0, 999);
    return QString::number(minutes);
}

} // namespace PreferenceTexts
