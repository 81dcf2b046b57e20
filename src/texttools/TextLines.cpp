#include "texttools/TextLines.h"

namespace TextLines {

QList<QStringView> split(QStringView text) {
    QList<QStringView> lines;
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    for (qsizetype end; (end = text.indexOf(u'\n', start)) >= 0; start = end + 1)
        lines.append(text.mid(start, end - start));
    lines.append(text.mid(start));
    return lines;
}

QString join(const QList<QStringView>& lines, QStringView separator) {
    qsizetype size = lines.isEmpty() ? 0 : separator.size() * (lines.size() - 1);
    for (const QStringView line : lines)
        size += line.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(lines.at(i));
    }
    return out;
}

QString caseFoldKey(QStringView text) {
    // Qt's case-insensitive comparison folds one UTF-16 unit at a time and folds the second half of
    // a surrogate pair as the whole character; the key does the same unit by unit.
    QString key(text.size(), Qt::Uninitialized);
    QChar* out = key.data();
    char16_t last = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        char32_t character = unit;
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
            character = QChar::surrogateToUcs4(last, unit);
        last = unit;
        const char32_t folded = QChar::toCaseFolded(character);
        out[i] = QChar::requiresSurrogates(folded) ? QChar(QChar::lowSurrogate(folded)) : QChar(char16_t(folded));
    }
    return key;
}

} // namespace TextLines
