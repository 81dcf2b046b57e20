#include "platform/QueryInterrupt.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <thread>

namespace {

struct Connection {
    sqlite3* db = nullptr;
    Connection() { sqlite3_open(":memory:", &db); }
    ~Connection() { sqlite3_close(db); }

    // "text LIKE pattern" as this connection answers it: 1, 0, or the result code of a failure.
    int like(const QByteArray& text, const QByteArray& pattern) const {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "select ? like ?", -1, &statement, nullptr);
        if (text.isNull())
            sqlite3_bind_null(statement, 1);
        else
            sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        const int answer = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -rc;
        sqlite3_finalize(statement);
        return answer;
    }
};

} // namespace

// The replacement must answer exactly as SQLite's own LIKE does, or a search would list other snippets.
TEST(QueryInterrupt, LikeAnswersAsSQLiteDoes) {
    const Connection builtin;
    const Connection replaced;
    const std::atomic<bool> stop{false};
    ASSERT_TRUE(QueryInterrupt::install(replaced.db, &stop));

    const struct {
        const char* text;
        const char* pattern;
    } cases[] = {
        {"Pasta al forno", "%forno%"},
        {"Pasta", "pasta"},
        {"Pasta", "PAS%"},
        {"Pasta", "%sta"},
        {"Pasta", "P_sta"},
        {"Pasta", "P__sta"},
        {"Pasta", "%%"},
        {"", "%"},
        {"", "_"},
        {"", ""},
        {"a", ""},
        {"abc", "%a%b%c%"},
        {"abc", "%c%b%"},
        {"aXbXc", "a%c"},
        {"ab", "a%b%"},
        {"ab", "%a_"},
        {"aaa", "%aa%aa%"},
        {"aaaa", "%aa%aa%"},
        {"Éclair", "éclair"},
        {"éclair", "_clair"},
        {"Straße", "STRASSE"},
        {"Straße", "stra_e"},
        {"😀 smile", "_ smile"},
        {"x\xF0\x9F\x98\x80", "x_"},
        {"it's", "%'%"},
        {"50%", "50\\%"},
        {"a_b", "a\\_b"},
        {"\xC3(bad", "__bad"},
        {"\x80\x80z", "__z"},
        {"e%e%zq", "e%e%zq"},
        {"eeezq", "%e%e%zq%"},
        {"ezq", "%e%e%zq%"},
        {"[ab]", "[%]"},
        {"tab\there", "%\t%"},
        {"line\nend", "line_end"},
        {"ÀB", "àb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        EXPECT_EQ(replaced.like(c.text, c.pattern), builtin.like(c.text, c.pattern));
    }

    // Short random texts and patterns over a few letters, wildcards and wide characters.
    const QList<QByteArray> pieces = {"a", "A", "b", "%", "_", "é", "É", "😀", "ß"};
    QRandomGenerator random(1234);
    const auto draw = [&](int most) {
        QByteArray text;
        for (int n = random.bounded(most + 1); n > 0; --n)
            text += pieces[random.bounded(int(pieces.size()))];
        return text;
    };
    for (int i = 0; i < 3000; ++i) {
        const QByteArray text = draw(7);
        const QByteArray pattern = draw(5);
        ASSERT_EQ(replaced.like(text, pattern), builtin.like(text, pattern))
            << text.constData() << " LIKE " << pattern.constData();
    }

    // NULL on either side, and a pattern beyond SQLite's limit, fail alike.
    EXPECT_EQ(replaced.like({}, "%"), builtin.like({}, "%"));
    const QByteArray huge(60000, '%');
    EXPECT_EQ(replaced.like("a", huge), builtin.like("a", huge));
}

// Queries with no end stop once another thread raises the flag.
TEST(QueryInterrupt, TheFlagStopsARunningQuery) {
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
        Connection connection;
        std::atomic<bool> stop{false};
        ASSERT_TRUE(QueryInterrupt::install(connection.db, &stop));
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(connection.db, c.sql, -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_text(statement, 1, longText.constData(), int(longText.size()), SQLITE_STATIC);
        std::atomic<int> result{-1};
        std::thread running([&] { result = sqlite3_step(statement); });
        QTest::qWait(50);
        stop = true;
        running.join();
        EXPECT_EQ(result.load(), SQLITE_INTERRUPT);
        sqlite3_finalize(statement);
    }
}

TEST(QueryInterrupt, AStoppedMatchGivesNoAnswer) {
    const std::atomic<bool> stop{true};
    const QByteArray text = QByteArray("e").repeated(200000);
    EXPECT_FALSE(QueryInterrupt::likeMatches("%e%e%zq%", text.constData(), &stop).has_value());
    EXPECT_EQ(QueryInterrupt::likeMatches("%e%e%zq%", text.constData()), std::optional<bool>(false));
}
