/*
 * Runs endless queries on a second thread and raises a shared flag from the first, to show that
 * the handler put on the connection ends them with SQLITE_INTERRUPT.
 */
#include "platform/QueryInterrupt.h"

#include <QByteArray>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <thread>

// Queries with no end stop once another thread raises the flag.
TEST(QueryInterrupt, TheFlagStopsARunningQuery) {
    // Makes a single LIKE test slow by itself: the text is full of "e" and has no "z" for the
    // pattern to find.
    const QByteArray longText = QByteArray("e").repeated(20000);
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        {"an endless count", "with recursive n(i) as (select 1 union all select i + 1 from n) select count(*) from n"},
        {"an endless LIKE scan",
         "with recursive n(i) as (select 1 union all select i + 1 from n) select count(*) from n where ?1 || i like "
         "'%e%e%zq%'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        std::atomic<bool> stop{false};
        ASSERT_TRUE(QueryInterrupt::install(db, &stop));
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, c.sql, -1, &statement, nullptr), SQLITE_OK);
        // SQLITE_STATIC means SQLite keeps the pointer, so longText must outlive the statement.
        // The first query has no parameter and ignores the binding.
        sqlite3_bind_text(statement, 1, longText.constData(), int(longText.size()), SQLITE_STATIC);
        std::atomic<int> result{-1};
        std::thread running([&] { result = sqlite3_step(statement); });
        // Gives the query time to get going before the flag is raised.
        QTest::qWait(50);
        stop = true;
        running.join();
        EXPECT_EQ(result.load(), SQLITE_INTERRUPT);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
}
