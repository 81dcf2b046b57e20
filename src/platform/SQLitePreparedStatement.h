#pragma once

#include <QString>
#include <memory>

struct sqlite3_stmt;
class SQLiteDatabase;
class RecordSet;

// A compiled statement with "?" placeholders. Indexes are zero-based; every value is bound as text.
class SQLitePreparedStatement {
public:
    SQLitePreparedStatement(const SQLitePreparedStatement&) = delete;
    SQLitePreparedStatement& operator=(const SQLitePreparedStatement&) = delete;

    void bind(int index, const QString& value);
    void bindNull(int index);
    // Runs the statement to its end; false (with the connection's error state set) on failure.
    bool sqlExecute();
    // The cursor on the first row, or nullptr when the statement fails.
    std::unique_ptr<RecordSet> sqlSelect();

private:
    friend class SQLiteDatabase;
    SQLitePreparedStatement(SQLiteDatabase* database, std::shared_ptr<sqlite3_stmt> statement);
    void rewind();

    SQLiteDatabase* m_database;
    std::shared_ptr<sqlite3_stmt> m_statement;
};
