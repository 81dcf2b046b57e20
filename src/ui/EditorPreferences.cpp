/*
 * Turns stored preference strings into values the editor can use, falling back to a fixed result
 * for unusable text instead of reporting an error.
 */
#include "ui/EditorPreferences.h"

#include <QRegularExpression>
#include <cmath>

namespace EditorPreferences {

int textSize(const QString& text) {
    bool ok = false;
    const double size = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(size))
        return 0;
    // Clamping first keeps the number within int: "1e300" gives 288, "-3" gives 0 and "12.5"
    // rounds to 13.
    return int(std::lround(std::clamp(size, 0.0, 288.0)));
}

std::optional<Color> color(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^&c([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})(?:[0-9a-f]{2})?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return Color{match.captured(1).toInt(nullptr, 16), match.captured(2).toInt(nullptr, 16),
                 match.captured(3).toInt(nullptr, 16)};
}

bool asksBeforeSaving(const QString& savechanges) {
    return savechanges.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

bool keepsEditorFont(const QString& font) {
    return font.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0;
}

} // namespace EditorPreferences
