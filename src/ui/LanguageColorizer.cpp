/*
 * Looks words up in the "Dictionary" object of a JSON definition and takes a colour from the rule
 * found. The constructor keeps the table; parse() finds the rule, tests its optional condition
 * against the previous token and converts its style. Without a table no word is coloured.
 */
#include "ui/LanguageColorizer.h"

#include <algorithm>

namespace {
bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Six hexadecimal digits, red, green and blue; anything else colours nothing.
bool readRgb(const QString& style, quint32& rgb) {
    // Checked before converting, because toUInt with base 16 would also take shorter text or a
    // "0x" prefix.
    if (style.size() != 6 || !std::all_of(style.begin(), style.end(), isHexDigit))
        return false;
    rgb = style.toUInt(nullptr, 16);
    return true;
}
} // namespace

LanguageColorizer::LanguageColorizer(const QJsonValue& definition) {
    if (!definition.isObject()) {
        // The reader cannot take a member of anything but an object (an array, a number, ...).
        m_constructionError = QStringLiteral("JSON error") + QStringLiteral("\n\n") +
                              QStringLiteral("The word-colouring definition is not a JSON object.");
        return;
    }
    const QJsonValue dictionary = definition.toObject().value(QStringLiteral("Dictionary"));
    if (dictionary.isObject())
        m_language = dictionary.toObject();
}

bool LanguageColorizer::parse(const QString& word, const QString& previousToken, quint32& rgb) const {
    // The word must match in letter case, unlike the previous token below.
    const auto found = m_language.constFind(word);
    if (found == m_language.constEnd() || !found->isObject())
        return false;
    const QJsonObject rule = found->toObject();
    const QString condition = rule.value(QStringLiteral("prevalidate")).toString();
    if (!condition.isEmpty()) {
        const bool samePrevious =
            previousToken.compare(rule.value(QStringLiteral("pre")).toString(), Qt::CaseInsensitive) == 0;
        // With "pre" set to "end", "avoid" refuses the colour after "End" and "match" gives it
        // only there.
        if (condition.compare(QStringLiteral("avoid"), Qt::CaseInsensitive) == 0) {
            if (samePrevious)
                return false;
        } else if (condition.compare(QStringLiteral("match"), Qt::CaseInsensitive) == 0) {
            if (!samePrevious)
                return false;
        } else {
            // An unknown condition colours nothing; it is not treated as absent.
            return false;
        }
    }
    return readRgb(rule.value(QStringLiteral("style")).toString(), rgb);
}
