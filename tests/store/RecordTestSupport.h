#pragma once

#include "platform/RecordSet.h"
#include "platform/SQLitePreparedStatement.h"
#include "store/SnippetsDatabase.h"
#include "support/QtPrinters.h"

#include <QStringList>

// Reads and writes the library behind the store's back, to see what it really stored.
namespace records {

inline std::unique_ptr<RecordSet> query(SnippetsDatabase& db, const QString& sql, const QStringList& values = {}) {
    return db.sqlSelect(sql, values);
}

// The first column of the first row, as text.
inline QString value(SnippetsDatabase& db, const QString& sql, const QStringList& values = {}) {
    auto rows = query(db, sql, values);
    return rows && !rows->eof() ? rows->stringValue(0) : QString();
}

inline bool run(SnippetsDatabase& db, const QString& sql, const QStringList& values = {}) {
    return db.sqlExecute(sql, values);
}

// Lengths of the lines of a stored Base64 value.
inline QList<qsizetype> lineLengths(const QString& stored) {
    QList<qsizetype> lengths;
    if (!stored.isEmpty()) {
        for (const QString& line : stored.split(QLatin1Char('\n')))
            lengths.append(line.size());
    }
    return lengths;
}

// Texts that travel through a Base64 column unchanged.
inline const QStringList& awkwardTexts() {
    static const QStringList texts = {
        QString(),
        QStringLiteral("it's a \"quoted\" 'text'"),
        QStringLiteral("unix\nwindows\r\nold mac\rend\n"),
        QStringLiteral("Grüße – ½ – 日本語 – 😀\ttab"),
        QString(100, QLatin1Char('x')),
        QStringLiteral("ls -la##_VALUE_##1##_ITEM_##{wait:500}##_VALUE_##0##_ITEM_##echo 'done' > /tmp/x##_VALUE_##1"),
    };
    return texts;
}

} // namespace records
