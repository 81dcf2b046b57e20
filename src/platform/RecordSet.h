#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

struct sqlite3_stmt;
class SQLiteDatabase;

// A forward-only cursor over the rows of one query. It steps the statement lazily, so a long
// result streams row by row instead of being read into memory.
class RecordSet {
public:
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    bool eof() const { return m_eof; }
    bool moveNext();

    // Column lookup by name ignores letter case; an unknown column reads as empty text or 0.
    int columnIndex(const QString& name) const;
    QString field(const QString& name) const;
    qint64 integerField(const QString& name) const;
    bool isNull(const QString& name) const;

    QString stringValue(int column) const;
    // The column's text as the engine holds it (UTF-8), without a copy: valid until the cursor moves.
    QByteArrayView utf8Value(int column) const;
    // Stored text as stringValue reads it.
    static QString decodedText(QByteArrayView text);
    qint64 integerValue(int column) const;
    QByteArray bytesValue(int column) const;
    // The text as UTF-8, read the way the rest of the program reads it: what is not UTF-8 becomes U+FFFD.
    QByteArray shownUtf8(int column) const;
    bool isNull(int column) const;
    int columnCount() const;
    QString columnName(int column) const;

private:
    friend class SQLiteDatabase;
    friend class SQLitePreparedStatement;
    RecordSet(SQLiteDatabase* database, std::shared_ptr<sqlite3_stmt> statement);
    bool step();

    SQLiteDatabase* m_database;
    std::shared_ptr<sqlite3_stmt> m_statement;
    std::vector<QString> m_columnNames;
    bool m_eof = true;
};
