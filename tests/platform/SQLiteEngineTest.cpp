/*
 * Checks the engine the program runs on and the limits its connections are under. The versions
 * must agree with each other and with what a live connection reports. Connections made through
 * SQLiteDatabase must then be stricter than the engine's defaults: the schema cannot be rewritten,
 * a view cannot call a function the program registered, and temporary data stays in memory. For
 * contrast, one test opens the same file through the C interface, where the refused view does run.
 */
#include "platform/SQLiteEngine.h"

#include "platform/QueryInterrupt.h"
#include "platform/SQLiteDatabase.h"
#include "platform/SqliteHandles.h"
#include "support/CapturedOutput.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QVersionNumber>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// The order of the members matters: path is computed from folder, and db is destroyed before the
// folder is.
struct Library {
    TempFolder folder;
    QString path = folder.filePath(QStringLiteral("t.sql"));
    SQLiteDatabase db;
    explicit Library(const QString& key = {}) {
        db.setDatabaseFile(path);
        // Set before the file is created, so that its first pages are already written with the
        // key.
        db.setEncryptionKey(key);
        EXPECT_TRUE(db.createDatabaseFile()) << db.errorMessage().toStdString();
        EXPECT_TRUE(db.sqlExecute(QStringLiteral("create table t(x text); insert into t values('apple'), ('pear')")));
    }
};

} // namespace

TEST(SQLiteEngine, RunsTheEngineTheProgramWasBuiltFor) {
    EXPECT_EQ(SQLiteEngine::mismatch(), QString());
    EXPECT_EQ(SQLiteEngine::runningVersion(), SQLiteEngine::builtVersion());
    // QVersionNumber compares part by part, so 4.10 ranks above 4.6, which a comparison of strings
    // would get wrong.
    EXPECT_GE(QVersionNumber::fromString(SQLiteEngine::builtVersion()), QVersionNumber(4, 6));
    EXPECT_GE(QVersionNumber::fromString(SQLiteEngine::sqliteVersion()), QVersionNumber(3, 46));
    Library library;
    EXPECT_EQ(library.db.selectValue(QStringLiteral("PRAGMA cipher_version")), SQLiteEngine::builtVersion());
}

TEST(SQLiteEngine, AWrongKeyIsToldByTheResultAloneNotOnStderr) {
    Library library(QStringLiteral("right"));
    library.db.close();
    SQLiteDatabase other;
    other.setDatabaseFile(library.path);
    other.setEncryptionKey(QStringLiteral("wrong"));
    // Starts as true, so the check below also proves that the lambda ran.
    bool connected = true;
    const QByteArray printed = outputDuring([&] { connected = other.connect(); });
    EXPECT_FALSE(connected);
    EXPECT_TRUE(other.encryptionError());
    EXPECT_EQ(printed, QByteArray());
}

TEST(SQLiteEngine, ConnectionsRefuseSchemaEditsAndSchemaCodeThatCallsTheProgramsFunctions) {
    Library library;
    SQLiteDatabase& db = library.db;
    // Turning the schema table writable is refused, and so the edit of a table's definition.
    db.sqlExecute(QStringLiteral("PRAGMA writable_schema = ON"));
    EXPECT_FALSE(db.sqlExecute(QStringLiteral("update sqlite_master set sql = 'create table t(x text, y)' "
                                              "where name = 't'")));
    EXPECT_TRUE(db.errorMessage().contains(QStringLiteral("may not be modified"))) << db.errorMessage().toStdString();
    // The journal cannot be turned off.
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA journal_mode = OFF")), QStringLiteral("delete"));

    // A view in a library calling the search's own LIKE: the program's query runs it, the library's view may not.
    ASSERT_TRUE(db.sqlExecute(QStringLiteral("create view crafted as select count(*) from t where x like 'a%'")));
    std::atomic<bool> stop{false};
    // The flag stays false throughout, so no query here is asked to stop.
    ASSERT_TRUE(QueryInterrupt::install(db.handle(), &stop));
    // Of the two rows, 'apple' matches and 'pear' does not.
    EXPECT_EQ(db.selectValue(QStringLiteral("select count(*) from t where x like 'a%'")), QStringLiteral("1"));
    // Creating the view was allowed; the refusal comes when a query uses it, and selectValue then
    // answers with an empty string.
    EXPECT_EQ(db.selectValue(QStringLiteral("select * from crafted")), QString());
    EXPECT_TRUE(db.errorMessage().contains(QStringLiteral("unsafe use of like()"))) << db.errorMessage().toStdString();

    // The engine's own default trusts the schema: the same view runs there.
    sqlite3* trusting = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(library.path).constData(), &trusting), SQLITE_OK);
    // SQL functions belong to one connection. Without installing it here too, the view would use
    // SQLite's built-in LIKE and the contrast would prove nothing.
    ASSERT_TRUE(QueryInterrupt::install(trusting, &stop));
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(trusting, "select * from crafted", -1, &raw, nullptr), SQLITE_OK);
    SqliteStatementHandle statement(raw);
    EXPECT_EQ(sqlite3_step(statement.get()), SQLITE_ROW);
    // The statement has to be finalized first: sqlite3_close refuses with SQLITE_BUSY while one is
    // still open.
    statement.reset();
    sqlite3_close(trusting);
}

TEST(SQLiteEngine, SortsAndTemporaryTablesStayInMemory) {
    Library library(QStringLiteral("key"));
    // 2 is MEMORY: on disk they would hold the decrypted text.
    EXPECT_EQ(library.db.selectValue(QStringLiteral("PRAGMA temp_store")), QStringLiteral("2"));
}
