/*
 * Binds values to one compiled statement and runs it, either to its end or as a cursor on its
 * first row. Binding and running both rewind first, since SQLite refuses to bind on a statement
 * that was stepped and not reset. Bindings outlast a run, and results are noted on the connection.
 */
#include "platform/SQLitePreparedStatement.h"

#include "platform/RecordSet.h"
#include "platform/SQLiteDatabase.h"
#include "platform/SqliteHandles.h"

SQLitePreparedStatement::SQLitePreparedStatement(SQLiteDatabase* database, std::shared_ptr<sqlite3_stmt> statement)
    : m_database(database), m_statement(std::move(statement)) {}

void SQLitePreparedStatement::rewind() {
    // A cursor from an earlier run may still hold the statement; start it afresh, keeping the bindings.
    sqlite3_reset(m_statement.get());
}

void SQLitePreparedStatement::bind(int index, const QString& value) {
    rewind();
    const QByteArray utf8 = value.toUtf8();
    // SQLite numbers parameters from 1, so index 0 becomes 1; SQLITE_TRANSIENT makes it copy the
    // bytes, as utf8 is gone on return.
    m_database->noteResult(
        sqlite3_bind_text(m_statement.get(), index + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

void SQLitePreparedStatement::bindNull(int index) {
    rewind();
    m_database->noteResult(sqlite3_bind_null(m_statement.get(), index + 1));
}

bool SQLitePreparedStatement::sqlExecute() {
    rewind();
    m_database->clearError();
    int rc;
    while ((rc = sqlite3_step(m_statement.get())) == SQLITE_ROW) {
    }
    const bool ok = m_database->noteResult(rc);
    sqlite3_reset(m_statement.get());
    return ok;
}

std::unique_ptr<RecordSet> SQLitePreparedStatement::sqlSelect() {
    rewind();
    m_database->clearError();
    std::unique_ptr<RecordSet> records(new RecordSet(m_database, m_statement));
    if (!records->step())
        return nullptr;
    return records;
}
