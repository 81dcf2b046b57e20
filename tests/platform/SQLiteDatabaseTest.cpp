/*
 * Exercises the SQLite wrapper on database files in temporary folders: bound values and column
 * lookup, the error state, transactions, keyed files and the journal mode. Most tests start from a
 * small fixture that creates a fresh file and then run their SQL through that one connection. The
 * tests for keys and for a missing file set up their connections by hand, because there the path,
 * the key and the opening itself are under test.
 */
#include "platform/SQLiteDatabase.h"

#include "platform/RecordSet.h"
#include "platform/SQLitePreparedStatement.h"
#include "platform/SQLiteTransaction.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so db goes before the folder that holds its file. The
// check is an EXPECT because gtest's ASSERT macros return from the function, which a constructor
// does not allow; a failed creation is reported and the test body still runs.
struct Connection {
    TempFolder folder;
    SQLiteDatabase db;
    Connection() {
        db.setDatabaseFile(folder.filePath(QStringLiteral("t.sql")));
        EXPECT_TRUE(db.createDatabaseFile()) << db.errorMessage().toStdString();
    }
};

} // namespace

TEST(SQLiteDatabase, LinksTheCodecBuild) {
    Connection c;
    EXPECT_FALSE(c.db.selectValue(QStringLiteral("PRAGMA cipher_version")).isEmpty());
}

TEST(SQLiteDatabase, BindsZeroBasedTextAndReadsColumnsIgnoringCase) {
    Connection c;
    ASSERT_TRUE(c.db.sqlExecute(QStringLiteral("create table t(rowid integer primary key, Title text, n integer)")));
    auto insert = c.db.prepare(QStringLiteral("insert into t(Title, n) values(?, ?)"));
    ASSERT_TRUE(insert);
    // Indices start at 0 here, while SQLite's C interface counts parameters from 1. The quotes and
    // the non-ASCII letters must come back unchanged below.
    insert->bind(0, QStringLiteral("it's \"quoted\" – ü"));
    insert->bind(1, QStringLiteral("42"));
    ASSERT_TRUE(insert->sqlExecute());
    EXPECT_EQ(c.db.lastRowID(), 1);

    auto select = c.db.prepare(QStringLiteral("select * from t where rowid = ?"));
    select->bind(0, QStringLiteral("1")); // text matches the integer key through affinity
    auto rows = select->sqlSelect();
    ASSERT_TRUE(rows);
    ASSERT_FALSE(rows->eof());
    EXPECT_EQ(rows->field(QStringLiteral("title")), QStringLiteral("it's \"quoted\" – ü"));
    // The bound text "42" was turned into a number by the column's integer affinity, and N finds
    // the column declared as n.
    EXPECT_EQ(rows->integerField(QStringLiteral("N")), 42);
    // An unknown column reads as an empty string instead of failing.
    EXPECT_EQ(rows->field(QStringLiteral("missing")), QString());
    // The result has one row, so the first step forward already runs off the end.
    EXPECT_FALSE(rows->moveNext());
    EXPECT_TRUE(rows->eof());
}

TEST(SQLiteDatabase, FailedStatementsSetTheErrorStateUntilTheNextOperation) {
    Connection c;
    EXPECT_FALSE(c.db.sqlExecute(QStringLiteral("select * from nowhere")));
    EXPECT_TRUE(c.db.error());
    EXPECT_NE(c.db.errorCode(), 0);
    EXPECT_TRUE(c.db.errorMessage().contains(QStringLiteral("nowhere")));
    // A select that fails gives a null pointer, not an empty record set, so callers must test it
    // before use.
    EXPECT_EQ(c.db.sqlSelect(QStringLiteral("select * from nowhere")), nullptr);
    EXPECT_TRUE(c.db.sqlExecute(QStringLiteral("select 1")));
    EXPECT_FALSE(c.db.error());
}

TEST(SQLiteDatabase, TransactionRollsBackUnlessCommitted) {
    Connection c;
    // Created outside the transactions, so that the rollback below undoes the insert and not the
    // table.
    ASSERT_TRUE(c.db.sqlExecute(QStringLiteral("create table t(x)")));
    {
        SQLiteTransaction transaction(c.db);
        ASSERT_TRUE(c.db.sqlExecute(QStringLiteral("insert into t values(1)")));
        // The unknown table is found while the statement is prepared, which does not end the
        // transaction. The valid insert is undone when the scope ends without a commit.
        EXPECT_FALSE(c.db.sqlExecute(QStringLiteral("insert into nowhere values(1)")));
    }
    EXPECT_EQ(c.db.selectValue(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
    {
        SQLiteTransaction transaction(c.db);
        ASSERT_TRUE(c.db.sqlExecute(QStringLiteral("insert into t values(1)")));
        EXPECT_TRUE(transaction.commit());
    }
    // One row, not two: the first insert is gone, and the destructor leaves the committed one
    // alone.
    EXPECT_EQ(c.db.selectValue(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
}

TEST(SQLiteDatabase, KeyedFileOpensOnlyWithItsKey) {
    TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("k.sql"));
    {
        // The scope ends this connection before the file's bytes are read and other connections
        // try it.
        SQLiteDatabase db;
        db.setDatabaseFile(path);
        db.setEncryptionKey("s3cret");
        ASSERT_TRUE(db.createDatabaseFile());
        ASSERT_TRUE(db.sqlExecute(QStringLiteral("create table t(x); insert into t values('visible-marker')")));
    }
    EXPECT_FALSE(folder.readAll(QStringLiteral("k.sql")).contains("visible-marker"));
    EXPECT_FALSE(folder.readAll(QStringLiteral("k.sql")).startsWith("SQLite format 3"));

    SQLiteDatabase plain;
    plain.setDatabaseFile(path);
    // SQLite's open call does not read the file yet, so connect has to touch the contents for a
    // missing or wrong key to show here and not at the first query.
    EXPECT_FALSE(plain.connect());
    EXPECT_EQ(plain.errorCode(), 26); // SQLITE_NOTADB

    SQLiteDatabase wrong;
    wrong.setDatabaseFile(path);
    wrong.setEncryptionKey("nope");
    EXPECT_FALSE(wrong.connect());

    SQLiteDatabase right;
    right.setDatabaseFile(path);
    right.setEncryptionKey("s3cret");
    ASSERT_TRUE(right.connect());
    // Reading the row back also proves that both statements of the single sqlExecute call above
    // were run.
    EXPECT_EQ(right.selectValue(QStringLiteral("select x from t")), QStringLiteral("visible-marker"));
}

TEST(SQLiteDatabase, WalModeCanBeSwitched) {
    Connection c;
    ASSERT_TRUE(c.db.sqlExecute(QStringLiteral("create table t(x)")));
    EXPECT_TRUE(c.db.setMultiUser(true));
    EXPECT_TRUE(c.db.multiUser());
    // SQLite can leave WAL only while no other connection has the file open, which holds for this
    // private file.
    EXPECT_TRUE(c.db.setMultiUser(false));
    EXPECT_FALSE(c.db.multiUser());
}

TEST(SQLiteDatabase, MissingFileDoesNotConnectAndIsNotCreated) {
    TempFolder folder;
    SQLiteDatabase db;
    db.setDatabaseFile(folder.filePath(QStringLiteral("absent.sql")));
    EXPECT_FALSE(db.connect());
    EXPECT_TRUE(db.error());
    // SQLite's default open mode creates a missing file, so the disk is checked as well as the
    // result.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("absent.sql"))));
}
