/*
 * Walks through the rows of a prepared statement and reads the current row's values by column
 * number or name. step() moves the statement on and records in m_eof whether a row is there; the
 * value getters look at m_eof and the column's range first, and answer an empty value, 0 or null
 * when there is nothing to read. The getters by name go through columnIndex() to those by number.
 */
#include "platform/RecordSet.h"

#include "platform/SQLiteDatabase.h"
#include "platform/SqliteHandles.h"

#include <QStringDecoder>

RecordSet::RecordSet(SQLiteDatabase* database, std::shared_ptr<sqlite3_stmt> statement)
    : m_database(database), m_statement(std::move(statement)) {
    const int count = sqlite3_column_count(m_statement.get());
    m_columnNames.reserve(count);
    for (int i = 0; i < count; ++i)
        m_columnNames.push_back(QString::fromUtf8(sqlite3_column_name(m_statement.get(), i)));
}

// The statement is shared, so it is reset and not finalized. Left in the middle of its rows it
// would keep its read of the database open.
RecordSet::~RecordSet() {
    if (m_statement)
        sqlite3_reset(m_statement.get());
}

// True means no error, not that there is a row: the end of the rows also answers true, with m_eof
// set. Only an error is passed on to the database and answers false.
bool RecordSet::step() {
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW) {
        m_eof = false;
        return true;
    }
    m_eof = true;
    if (rc == SQLITE_DONE)
        return true;
    m_database->noteResult(rc);
    return false;
}

bool RecordSet::moveNext() {
    // After the last row another sqlite3_step would start the statement again from its first row.
    if (m_eof)
        return false;
    return step() && !m_eof;
}

int RecordSet::columnCount() const {
    return int(m_columnNames.size());
}

// With duplicate names the first column wins. The -1 for an unknown name fails the getters' range
// check, so field() then gives an empty string and integerField() 0.
int RecordSet::columnIndex(const QString& name) const {
    for (size_t i = 0; i < m_columnNames.size(); ++i) {
        if (m_columnNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString RecordSet::stringValue(int column) const {
    if (m_eof || column < 0 || column >= columnCount())
        return {};
    // The text is asked for before its length, because the call may convert the value and change
    // its size. Taking the length from SQLite also keeps text that contains a zero byte whole.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    if (!text)
        return {};
    return decodedText(QByteArrayView(text, sqlite3_column_bytes(m_statement.get(), column)));
}

// The view points into SQLite's own memory, so it must be used or copied before the next step, the
// reset, or a read of this column as another type.
QByteArrayView RecordSet::utf8Value(int column) const {
    if (m_eof || column < 0 || column >= columnCount())
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement.get(), column)) : QByteArrayView();
}

namespace {

// A leading U+FEFF is a character of the stored text, not an encoding mark to drop. A decoder of its own for each
// text: one that ends inside a character must not run into the next.
QStringDecoder storedTextDecoder() {
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
}

} // namespace

QString RecordSet::decodedText(QByteArrayView text) {
    // Most stored text is ASCII, which is each byte widened: as the decoder reads it, without its setup per text.
    const auto* bytes = reinterpret_cast<const uchar*>(text.data());
    const qsizetype size = text.size();
    uchar seen = 0;
    // Any byte of 0x80 or more leaves its top bit in seen: "ab" gives 61 | 62 = 63 and takes the
    // short way, while "é" gives C3 | A9 = EB and goes to the decoder. Empty text leaves 0.
    for (qsizetype i = 0; i < size; ++i)
        seen |= bytes[i];
    if (seen < 0x80)
        return QString::fromLatin1(text);
    QStringDecoder decoder = storedTextDecoder();
    return decoder.decode(text);
}

qint64 RecordSet::integerValue(int column) const {
    if (m_eof || column < 0 || column >= columnCount())
        return 0;
    return sqlite3_column_int64(m_statement.get(), column);
}

QByteArray RecordSet::bytesValue(int column) const {
    if (m_eof || column < 0 || column >= columnCount())
        return {};
    const void* data = sqlite3_column_blob(m_statement.get(), column);
    // SQLite answers a null pointer both for NULL and for a blob of no bytes, so both come out
    // empty; isNull() tells them apart.
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement.get(), column))
                : QByteArray();
}

QByteArray RecordSet::shownUtf8(int column) const {
    QByteArray bytes = bytesValue(column);
    // Valid bytes pass unchanged. Otherwise the trip through QString puts U+FFFD where a byte
    // cannot be read: 61 FF becomes 61 EF BF BD.
    if (!bytes.isValidUtf8())
        bytes = QString::fromUtf8(bytes).toUtf8();
    return bytes;
}

QString RecordSet::field(const QString& name) const {
    return stringValue(columnIndex(name));
}

qint64 RecordSet::integerField(const QString& name) const {
    return integerValue(columnIndex(name));
}

bool RecordSet::isNull(const QString& name) const {
    return isNull(columnIndex(name));
}

// No current row and an unknown column count as null too, so true does not prove that the database
// holds a NULL.
bool RecordSet::isNull(int column) const {
    return m_eof || column < 0 || column >= columnCount() ||
           sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

QString RecordSet::columnName(int column) const {
    return column >= 0 && column < columnCount() ? m_columnNames[size_t(column)] : QString();
}
