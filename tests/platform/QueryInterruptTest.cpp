#include "platform/QueryInterrupt.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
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

// "text LIKE pattern" by the rule searches follow: both sides folded as QString::toCaseFolded folds them, "%" any
// run, "_" one character.
int foldedLike(const QByteArray& text, const QByteArray& pattern) {
    QString expression;
    for (const char32_t c : QString::fromUtf8(pattern).toCaseFolded().toUcs4()) {
        if (c == '%')
            expression += QStringLiteral(".*");
        else if (c == '_')
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString::fromUcs4(&c, 1));
    }
    const QRegularExpression whole(QRegularExpression::anchoredPattern(expression),
                                   QRegularExpression::DotMatchesEverythingOption);
    return whole.match(QString::fromUtf8(text).toCaseFolded()).hasMatch() ? 1 : 0;
}

bool isAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// The replacement folds letter case in every script; where both sides are ASCII it answers as SQLite's own LIKE,
// so ASCII searches list what they always listed.
TEST(QueryInterrupt, LikeFoldsCaseInEveryScriptAndAnswersAsSQLiteForAscii) {
    const Connection builtin;
    const Connection replaced;
    const std::atomic<bool> stop{false};
    ASSERT_TRUE(QueryInterrupt::install(replaced.db, &stop));
    const Connection window;
    ASSERT_TRUE(QueryInterrupt::installLike(window.db));

    const struct {
        const char* text;
        const char* pattern;
        int expected;
    } cases[] = {
        {"Pasta al forno", "%forno%", 1},
        {"Pasta", "pasta", 1},
        {"Pasta", "PAS%", 1},
        {"Pasta", "%sta", 1},
        {"Pasta", "P_sta", 1},
        {"Pasta", "P__sta", 0},
        {"Pasta", "%%", 1},
        {"", "%", 1},
        {"", "_", 0},
        {"", "", 1},
        {"a", "", 0},
        {"abc", "%a%b%c%", 1},
        {"abc", "%c%b%", 0},
        {"aXbXc", "a%c", 1},
        {"ab", "a%b%", 1},
        {"ab", "%a_", 1},
        {"aaa", "%aa%aa%", 0},
        {"aaaa", "%aa%aa%", 1},
        {"éclair", "_clair", 1},
        {"Straße", "stra_e", 1},
        {"😀 smile", "_ smile", 1},
        {"x\xF0\x9F\x98\x80", "x_", 1},
        {"it's", "%'%", 1},
        {"50%", "50\\%", 0},
        {"a_b", "a\\_b", 0},
        {"\xC3(bad", "__bad", 1},
        {"e%e%zq", "e%e%zq", 1},
        {"eeezq", "%e%e%zq%", 1},
        {"ezq", "%e%e%zq%", 0},
        {"[ab]", "[%]", 1},
        {"tab\there", "%\t%", 1},
        {"line\nend", "line_end", 1},
        // Other scripts, and letters outside ASCII that fold into it.
        {"Éclair", "éclair", 1},
        {"ÀB", "àb", 1},
        {"café crème", "%CAFÉ%", 1},
        {"Ελληνικά", "ελληνικά", 1},
        {"ΟΔΟΣ", "%οδος%", 1},
        {"οδός", "ΟΔΌΣ", 1},
        {"Привет, мир", "%ПРИВЕТ%", 1},
        {"Ärger", "_RGER", 1},
        {"Straße", "STRASSE", 0},
        {"ẞ", "ß", 1},
        {"\xE2\x84\xAA", "k", 1}, // the Kelvin sign
        {"\xC5\xBFun", "SUN", 1}, // a long s
        {"\xC5\xBFun", "%un", 1},
        {"日本語", "%本%", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        EXPECT_EQ(replaced.like(c.text, c.pattern), c.expected);
        EXPECT_EQ(window.like(c.text, c.pattern), c.expected);
        EXPECT_EQ(foldedLike(c.text, c.pattern), c.expected);
        if (isAscii(c.text) && isAscii(c.pattern))
            EXPECT_EQ(builtin.like(c.text, c.pattern), c.expected);
    }
    // Malformed UTF-8 decodes as SQLite decodes it.
    for (const auto& [text, pattern] : {std::pair<QByteArray, QByteArray>{"\xC3(bad", "__bad"}, {"\x80\x80z", "__z"}})
        EXPECT_EQ(replaced.like(text, pattern), builtin.like(text, pattern)) << text.constData();

    // Short random texts and patterns over letters in several scripts and cases, wildcards and wide characters.
    const QList<QByteArray> pieces = {"a", "A", "b",       "%", "_", "é", "É", "😀",
                                      "ß", "Σ", "σ",       "ς", "Ж", "ж", "k", "\xE2\x84\xAA",
                                      "s", "S", "\xC5\xBF"};
    QRandomGenerator random(1234);
    const auto draw = [&](int most) {
        QByteArray text(""); // empty, not NULL
        for (int n = random.bounded(most + 1); n > 0; --n)
            text += pieces[random.bounded(int(pieces.size()))];
        return text;
    };
    for (int i = 0; i < 5000; ++i) {
        const QByteArray text = draw(7);
        const QByteArray pattern = draw(5);
        const int expected = foldedLike(text, pattern);
        ASSERT_EQ(replaced.like(text, pattern), expected) << text.constData() << " LIKE " << pattern.constData();
        if (isAscii(text) && isAscii(pattern))
            ASSERT_EQ(builtin.like(text, pattern), expected) << text.constData() << " LIKE " << pattern.constData();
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
