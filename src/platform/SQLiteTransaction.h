#pragma once

class SQLiteDatabase;

// Begins a transaction; rolls it back unless commit() succeeded, so an early return or a failed
// statement never leaves half of a change in the library.
class SQLiteTransaction {
public:
    explicit SQLiteTransaction(SQLiteDatabase& database);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

private:
    SQLiteDatabase& m_database;
    bool m_active = false;
};
