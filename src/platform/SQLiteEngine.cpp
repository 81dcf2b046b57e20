#include "platform/SQLiteEngine.h"

#include "platform/SqliteHandles.h"

#include <cstdlib>
#include <mutex>
#include <openssl/crypto.h>

namespace {

// A private in-memory connection for the pragmas that act on the whole process.
struct MemoryConnection {
    sqlite3* db = nullptr;
    MemoryConnection() {
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~MemoryConnection() { sqlite3_close(db); }
    MemoryConnection(const MemoryConnection&) = delete;
    MemoryConnection& operator=(const MemoryConnection&) = delete;

    QString value(const char* sql) const {
        sqlite3_stmt* raw = nullptr;
        if (!db || sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return {};
        }
        SqliteStatementHandle statement(raw);
        if (sqlite3_step(statement.get()) != SQLITE_ROW)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
    }
};

} // namespace

bool SQLiteEngine::prepare() {
    static bool prepared = false;
    static std::once_flag once;
    std::call_once(once, [] {
        MemoryConnection memory;
        if (!memory.db ||
            sqlite3_exec(memory.db, "PRAGMA cipher_default_compatibility = 3", nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        prepared = true;
        // The engine sets its default logging (to stderr) when the first key arrives and keeps a level set after
        // that, so the level is set behind a key.
        static const char key[] = "verbatix";
        sqlite3_key(memory.db, key, int(sizeof key - 1));
        sqlite3_exec(memory.db, "PRAGMA cipher_log_level = NONE", nullptr, nullptr, nullptr);
    });
    return prepared;
}

bool SQLiteEngine::atExit(void (*handler)()) {
    // The cipher's library registers its own cleanup with exit() when it is first initialised, which is otherwise
    // at the first keyed page. Exit handlers run last-registered first, so it is initialised now, before the
    // handler, as the engine's first fetch would (no options at all would be taken as done already).
    if (OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr) != 1)
        return false;
    return std::atexit(handler) == 0;
}

QString SQLiteEngine::builtVersion() {
    return QStringLiteral(VERBATIX_SQLCIPHER_VERSION);
}

QString SQLiteEngine::runningVersion() {
    return MemoryConnection().value("PRAGMA cipher_version");
}

QString SQLiteEngine::sqliteVersion() {
    return QString::fromLatin1(sqlite3_libversion());
}

QString SQLiteEngine::mismatch() {
    const QString running = runningVersion();
    // The header the sources were compiled with must match the library they were linked with, too.
    if (running == builtVersion() && sqlite3_libversion_number() == SQLITE_VERSION_NUMBER)
        return {};
    return QStringLiteral("The program was built for SQLCipher %1 (SQLite %2) but runs SQLCipher %3 (SQLite %4).")
        .arg(builtVersion(), QStringLiteral(SQLITE_VERSION), running.isEmpty() ? QStringLiteral("?") : running,
             sqliteVersion());
}
