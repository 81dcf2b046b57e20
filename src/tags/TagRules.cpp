/*
 * Holds the comparison, duplicate check and clipboard text format for tags as plain functions on
 * strings, with no state of their own.
 */
#include "tags/TagRules.h"

#include <QRegularExpression>

namespace TagRules {

bool sortsBefore(const QString& first, const QString& second) {
    // Tags differing only in case, such as "Red" and "red", give false both ways and so rank as
    // equal, which a sort needs.
    return QString::compare(first, second, Qt::CaseInsensitive) < 0;
}

bool containsTag(const QStringList& rows, const QString& text) {
    return rows.contains(text, Qt::CaseInsensitive);
}

bool addRowIfMissing(QStringList& rows, const QString& text) {
    if (containsTag(rows, text))
        return false;
    rows.append(text);
    return true;
}

QStringList splitPastedText(const QString& text) {
    // The pair stands first so that "\r\n" is matched as a single break.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList tags;
    for (const QString& piece : text.split(lineEnd)) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

QString joinCopiedTags(const QStringList& tags) {
    return tags.join(QLatin1Char('\n'));
}

} // namespace TagRules
