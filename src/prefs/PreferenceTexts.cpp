#include "prefs/PreferenceTexts.h"

#include "expansion/LeadingNumber.h"
#include "ui/EditorPreferences.h"

#include <algorithm>
#include <optional>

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

// The editor reads these same texts; one reading keeps the window showing what the editor does.
Rgb colorFromText(const QString& text) {
    const std::optional<EditorPreferences::Color> color = EditorPreferences::color(text);
    if (!color)
        return {};
    return {color->red, color->green, color->blue};
}

bool savesChangesByDefault(const QString& savechanges) {
    return !EditorPreferences::asksBeforeSaving(savechanges);
}

QString steppedMinutes(const QString& text, int step) {
    // Clamped before the step, so a saturated reading cannot overflow.
    const qint64 minutes = std::clamp<qint64>(std::clamp<qint64>(leadingNumber(text), -1000, 1000) + step, 0, 999);
    return QString::number(minutes);
}

} // namespace PreferenceTexts
