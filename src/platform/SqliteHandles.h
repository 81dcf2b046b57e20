/*
 * Finalizes a prepared statement when the handle that owns it is destroyed.
 */
#pragma once

#include <memory>
#include <sqlcipher/sqlite3.h>

struct SqliteStatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteStatementHandle = std::unique_ptr<sqlite3_stmt, SqliteStatementDeleter>;
