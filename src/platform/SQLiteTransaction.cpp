#include "platform/SQLiteTransaction.h"

#include "platform/SQLiteDatabase.h"

SQLiteTransaction::SQLiteTransaction(SQLiteDatabase& database) : m_database(database) {
    m_active = m_database.sqlExecute(QStringLiteral("BEGIN TRANSACTION"));
}

SQLiteTransaction::~SQLiteTransaction() {
    if (m_active)
        rollback();
}

bool SQLiteTransaction::commit() {
    if (!m_active)
        return false;
    if (!m_database.sqlExecute(QStringLiteral("COMMIT TRANSACTION")))
        return false; // still active: the destructor rolls back
    m_active = false;
    return true;
}

void SQLiteTransaction::rollback() {
    if (!m_active)
        return;
    // Keep the error that made us roll back, not the rollback's own result.
    const int code = m_database.errorCode();
    const QString message = m_database.errorMessage();
    m_database.sqlExecute(QStringLiteral("ROLLBACK TRANSACTION"));
    m_database.setError(code, message);
    m_active = false;
}
