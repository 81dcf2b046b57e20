#include "platform/CaseFoldingLike.h"

#include "platform/QueryInterrupt.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <thread>
#include <vector>

namespace {

// Up to `most` pieces drawn at random, joined; empty, not NULL, when none is drawn.
QByteArray randomJoin(QRandomGenerator& random, const QList<QByteArray>& pieces, int most) {
    QByteArray text("");
    for (int n = random.bounded(most + 1); n > 0; --n)
        text += pieces[random.bounded(int(pieces.size()))];
    return text;
}

struct Connection {
    sqlite3* db = nullptr;
    Connection() { sqlite3_open(":memory:", &db); }
    ~Connection() { sqlite3_close(db); }

    // "text LIKE pattern", or "... ESCAPE escape" when one is given, as this connection answers it: 1, 0, 2 for
    // NULL, or the result code of a failure.
    int like(const QByteArray& text, const QByteArray& pattern, const QByteArray& escape = {}) const {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, escape.isNull() ? "select ? like ?" : "select ? like ? escape ?", -1, &statement,
                           nullptr);
        if (text.isNull())
            sqlite3_bind_null(statement, 1);
        else
            sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        if (!escape.isNull())
            sqlite3_bind_text(statement, 3, escape.constData(), int(escape.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        const bool isNull = rc == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_NULL;
        const int answer = rc == SQLITE_ROW ? (isNull ? 2 : sqlite3_column_int(statement, 0)) : -rc;
        sqlite3_finalize(statement);
        return answer;
    }
};

// "text LIKE pattern" by the rule searches follow: both sides folded as QString::toCaseFolded folds them, "%" any
// run, "_" one character. Character by character, for every way the pattern can be read so far.
int foldedLike(const QByteArray& text, const QByteArray& pattern) {
    const QList<uint> p = QString::fromUtf8(pattern).toCaseFolded().toUcs4();
    // matched[j]: the first j units of the pattern match the text read so far.
    std::vector<char> matched(p.size() + 1, 0);
    matched[0] = 1;
    for (qsizetype j = 1; j <= p.size() && p[j - 1] == '%'; ++j)
        matched[j] = 1;
    std::vector<char> next(p.size() + 1, 0);
    for (const uint c : QString::fromUtf8(text).toCaseFolded().toUcs4()) {
        next[0] = 0; // no text matches an empty pattern but the empty one
        for (qsizetype j = 1; j <= p.size(); ++j) {
            if (p[j - 1] == '%')
                next[j] = next[j - 1] || matched[j];
            else
                next[j] = matched[j - 1] && (p[j - 1] == '_' || p[j - 1] == c);
        }
        matched.swap(next);
    }
    return matched.back() ? 1 : 0;
}

bool isAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// The replacement folds letter case in every script; where both sides are ASCII it answers as SQLite's own LIKE,
// so ASCII searches list what they always listed.
TEST(CaseFoldingLike, LikeFoldsCaseInEveryScriptAndAnswersAsSQLiteForAscii) {
    const Connection builtin;
    const Connection replaced;
    const std::atomic<bool> stop{false};
    ASSERT_TRUE(QueryInterrupt::install(replaced.db, &stop));
    const Connection window;
    ASSERT_TRUE(CaseFoldingLike::install(window.db));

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
        // "_" at a text's end, and a text of another script against a pattern of ASCII or not.
        {"éa", "%a_%", 0},
        {"éab", "%A_%", 1},
        {"éab", "%b%_", 0},
        {"Straße", "%a_e", 1},
        {"Straße", "%A%", 1},
        {"Strasse", "%ß%", 0},
        {"Straße", "%šs%", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        EXPECT_EQ(replaced.like(c.text, c.pattern), c.expected);
        EXPECT_EQ(window.like(c.text, c.pattern), c.expected);
        EXPECT_EQ(foldedLike(c.text, c.pattern), c.expected);
        if (isAscii(c.text) && isAscii(c.pattern)) {
            EXPECT_EQ(builtin.like(c.text, c.pattern), c.expected);
        }
    }
    // Where SQLite's reader and ours read malformed UTF-8 alike (a lead byte without its continuation, stray
    // continuation bytes), the answer is SQLite's.
    for (const auto& [text, pattern] : {std::pair<QByteArray, QByteArray>{"\xC3(bad", "__bad"}, {"\x80\x80z", "__z"}})
        EXPECT_EQ(replaced.like(text, pattern), builtin.like(text, pattern)) << text.constData();

    // Short random texts and patterns over letters in several scripts and cases, wildcards and wide characters.
    const QList<QByteArray> pieces = {"a", "A", "b",       "%", "_", "é", "É", "😀",
                                      "ß", "Σ", "σ",       "ς", "Ж", "ж", "k", "\xE2\x84\xAA",
                                      "s", "S", "\xC5\xBF"};
    QRandomGenerator random(1234);
    const auto draw = [&](int most) {
        return randomJoin(random, pieces, most);
    };
    for (int i = 0; i < 5000; ++i) {
        const QByteArray text = draw(7);
        const QByteArray pattern = draw(5);
        const int expected = foldedLike(text, pattern);
        ASSERT_EQ(replaced.like(text, pattern), expected) << text.constData() << " LIKE " << pattern.constData();
        if (isAscii(text) && isAscii(pattern)) {
            ASSERT_EQ(builtin.like(text, pattern), expected) << text.constData() << " LIKE " << pattern.constData();
        }
    }

    // NULL on either side, and a pattern beyond SQLite's limit, fail alike.
    EXPECT_EQ(replaced.like({}, "%"), builtin.like({}, "%"));
    const QByteArray huge(60000, '%');
    EXPECT_EQ(replaced.like("a", huge), builtin.like("a", huge));
}

// Text written by another tool may hold malformed UTF-8: it reads as the editor shows it, one U+FFFD for each byte
// of an overlong, cut-off, surrogate or out-of-range sequence, whichever way the pattern has the matcher go (bytes
// for ASCII patterns, characters found from ASCII bytes, a decoded text, "_" alone).
TEST(CaseFoldingLike, MalformedTextReadsTheSameOnEveryPath) {
    const Connection connection;
    ASSERT_TRUE(CaseFoldingLike::install(connection.db));
    const struct {
        QByteArray text;
        const char* pattern;
        int expected;
    } cases[] = {
        {"\xE2\x84\xAA", "k", 1},     // the Kelvin sign
        {"\xF0\x82\x84\xAA", "k", 0}, // its overlong forms
        {"\xF0\x82\x84\xAA", "%k%", 0},
        {"\xF0\x82\x84\xAA", "%k_%", 0},
        {"\xF0\x82\x84\xAA", "_", 0},
        {"\xF0\x82\x84\xAA", "____", 1},
        {"a\xF0\x82\x84\xAA"
         "b",
         "%a____b%", 1},
        {"\xE0\x85\xBF", "s", 0}, // the long s, overlong
        {"\xE0\x85\xBF", "___", 1},
        {"\xC5\xBF", "s", 1},
        {"\xC1\x8B", "k", 0},            // "K", overlong
        {"\xE0\x84\xAA", "\xC4\xAB", 0}, // U+012A, overlong, is not its lower case
        {"\xE2\x84", "__", 1},           // cut off
        {"\xE2\x84k", "%__k", 1},
        {"\xE2\x84\xE2\x84\xAA", "__k", 1},
        {"\xED\xA0\x80", "___", 1},       // a surrogate
        {"\xF4\x90\x80\x80", "____", 1},  // beyond U+10FFFF
        {"\xC3\xA9\xA9", "\xC3\xA9_", 1}, // a stray continuation byte after a character
        {"x\xFFy", "%\xEF\xBF\xBD%", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toHex(' ').toStdString() + " LIKE " + c.pattern);
        EXPECT_EQ(CaseFoldingLike::matches(c.pattern, c.text.constData()), std::optional<bool>(c.expected == 1));
        EXPECT_EQ(connection.like(c.text, c.pattern), c.expected);
        EXPECT_EQ(foldedLike(c.text, c.pattern), c.expected);
    }

    // Every malformed piece among ASCII, against patterns that take each path, answers as QString::fromUtf8 reads.
    const QList<QByteArray> malformed = {
        "\xF0\x82\x84\xAA", "\xE0\x84\xAA", "\xC0\xAA", "\xE0\x85\xBF", "\xF0\x80\x85\xBF", "\xC5",
        "\xE2\x84",         "\x84\xAA",     "\xBF",     "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
        "\xFE\xFF",         "\xC3\xA9\xA9", "\xC1\xB3", "\xE2\x84\xAA", "\xC5\xBF"};
    const QList<QByteArray> around = {"", "a", "k", "s", "ak", "sK"};
    const char* patterns[] = {"k",
                              "%K%",
                              "%s",
                              "a%",
                              "%ak%",
                              "%a_%",
                              "%a__k%",
                              "a_%",
                              "_k%",
                              "%_k",
                              "%k_%",
                              "%s_%",
                              "_",
                              "__",
                              "___",
                              "____",
                              "_____",
                              "%_%_%_%",
                              "a%_",
                              "%\xEF\xBF\xBD%",
                              "\xEF\xBF\xBD%",
                              "%\xC4\xAB%",
                              "%\xC3\xA9_%"};
    for (const QByteArray& piece : malformed) {
        for (const QByteArray& before : around) {
            for (const QByteArray& after : around) {
                const QByteArray text = before + piece + after;
                for (const char* pattern : patterns) {
                    const int expected = foldedLike(text, pattern);
                    ASSERT_EQ(CaseFoldingLike::matches(pattern, text.constData()), std::optional<bool>(expected == 1))
                        << text.toHex(' ').constData() << " LIKE " << pattern;
                    ASSERT_EQ(connection.like(text, pattern), expected)
                        << text.toHex(' ').constData() << " LIKE " << pattern;
                }
            }
        }
    }
}

// With ESCAPE, the escaped character stands for itself and letters still fold in every script; for ASCII, SQLite's
// own answer, errors included.
TEST(CaseFoldingLike, LikeWithEscapeFoldsCaseAndAnswersAsSQLiteForAscii) {
    const Connection builtin;
    const Connection replaced;
    ASSERT_TRUE(CaseFoldingLike::install(replaced.db));
    const struct {
        const char* text;
        const char* pattern;
        const char* escape;
        int expected;
    } cases[] = {
        {"50%", "50\\%", "\\", 1},
        {"500", "50\\%", "\\", 0},
        {"50% off", "50\\%%", "\\", 1},
        {"a_b", "a\\_b", "\\", 1},
        {"axb", "a\\_b", "\\", 0},
        {"A_B", "a\\_b", "\\", 1},
        {"a\\b", "a\\\\b", "\\", 1},
        {"a\\b", "a\\b", "\\", 0}, // "\b" is a "b"
        {"ab", "a\\b", "\\", 1},
        {"a", "a\\", "\\", 0}, // nothing left to escape: no match
        {"a\\", "a\\", "\\", 0},
        {"a\\", "a%\\", "\\", 0},
        {"a%", "a%%", "%", 1}, // the escape takes the place of the wildcard
        {"ab", "a%%", "%", 0},
        {"a%b", "a!%%", "!", 1},
        {"a%b", "A!%_", "!", 1},
        {"ΕΛΛΗΝΙΚΑ", "ελλ%", "\\", 1},
        {"ΕΛΛΗΝΙΚΑ", "%ΛΗ_ΙΚ_", "\\", 1},
        {"Ü_x", "ü\\_%", "\\", 1},
        {"Üyx", "ü\\_%", "\\", 0},
        {"a%b", "aü%b", "ü", 1}, // an escape outside ASCII
        {"aÜb", "aü%b", "ü", 0},
        {"Straße", "stra\\ße", "\\", 1},
        {"\xE2\x84\xAA"
         "elvin",
         "k\\e%", "\\", 1},
        {"x", "x", "", -SQLITE_ERROR}, // an escape that is not one character
        {"x", "x", "ab", -SQLITE_ERROR},
        {"x", "x", "éé", -SQLITE_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern + " ESCAPE " + c.escape);
        EXPECT_EQ(replaced.like(c.text, c.pattern, c.escape), c.expected);
        if (isAscii(c.text) && isAscii(c.pattern) && isAscii(c.escape)) {
            EXPECT_EQ(builtin.like(c.text, c.pattern, c.escape), c.expected);
        }
    }
    EXPECT_EQ(replaced.like({}, "x", "\\"), 2);

    // Short random ASCII texts and patterns, escapes among them.
    const QList<QByteArray> pieces = {"a", "A", "b", "%", "_", "\\", "k", "K", "!"};
    QRandomGenerator random(5678);
    const auto draw = [&](int most) {
        return randomJoin(random, pieces, most);
    };
    for (int i = 0; i < 5000; ++i) {
        const QByteArray text = draw(7);
        const QByteArray pattern = draw(6);
        const QByteArray escape = i % 2 ? "\\" : "!";
        ASSERT_EQ(replaced.like(text, pattern, escape), builtin.like(text, pattern, escape))
            << text.constData() << " LIKE " << pattern.constData() << " ESCAPE " << escape.constData();
    }
}

// Long texts, in ASCII and with other scripts among it: a match may start and end anywhere in them, and a text is
// matched a part at a time.
TEST(CaseFoldingLike, LikeFindsPatternsAnywhereInLongTexts) {
    const Connection builtin;
    const Connection replaced;
    ASSERT_TRUE(CaseFoldingLike::install(replaced.db));
    // One match at each place of a text, just after a place where it almost matches.
    for (const QByteArray& filler : {QByteArray("a"), QByteArray("é")}) {
        for (int at = 0; at <= 1100; ++at) {
            const QByteArray text = filler.repeated(at) + "xxyZ" + filler.repeated(1100 - at);
            for (const char* pattern : {"%XYZ%", "%x_z%", "%_yz%"})
                ASSERT_EQ(replaced.like(text, pattern), 1) << pattern << " at " << at << " in " << filler.constData();
        }
    }

    const QList<QByteArray> ascii = {"a", "b", "q", "Q", "n", " ", "z", "K", "s", "@", "`"};
    const QList<QByteArray> wide = {"é", "É", "ß", "Σ", "σ", "ж", "Ж", "š", "\xE2\x84\xAA", "\xC5\xBF", "😀", "日"};
    QRandomGenerator random(4321);
    for (int i = 0; i < 1500; ++i) {
        const bool onlyAscii = i % 2 == 0;
        QList<QByteArray> units;
        for (int n = random.bounded(i % 10 == 0 ? 9000 : 600); n > 0; --n) {
            const bool other = !onlyAscii && random.bounded(8) == 0;
            units.append(other ? wide[random.bounded(int(wide.size()))] : ascii[random.bounded(int(ascii.size()))]);
        }
        // Mostly a part of the text, so that it matches somewhere, else units of its own; some units "_", some in
        // the other case.
        const bool ownUnits = random.bounded(4) == 0;
        QByteArray pattern = random.bounded(3) ? "%" : "";
        const int start = random.bounded(int(units.size()) + 1);
        for (int k = start, end = std::min(int(units.size()), start + random.bounded(12)); k < end; ++k) {
            const QList<QByteArray>& drawn = random.bounded(2) ? ascii : wide;
            const QByteArray unit = ownUnits ? drawn[random.bounded(int(drawn.size()))] : units[k];
            if (random.bounded(ownUnits ? 3 : 6) == 0)
                pattern += '_';
            else if (random.bounded(3) == 0)
                pattern += QString::fromUtf8(unit).toUpper().toUtf8();
            else
                pattern += unit;
            if (random.bounded(10) == 0)
                pattern += '%';
        }
        if (random.bounded(3))
            pattern += '%';
        const QByteArray text = units.isEmpty() ? QByteArray("") : units.join(); // empty, not NULL
        const int expected = foldedLike(text, pattern);
        ASSERT_EQ(replaced.like(text, pattern), expected) << text.size() << " bytes LIKE " << pattern.constData();
        if (isAscii(text) && isAscii(pattern)) {
            ASSERT_EQ(builtin.like(text, pattern), expected) << text.size() << " bytes LIKE " << pattern.constData();
        }
    }
}

// One statement over many rows, each with its own pattern: no row is answered by another row's pattern.
TEST(CaseFoldingLike, EachRowIsMatchedByItsOwnPattern) {
    const Connection connection;
    ASSERT_TRUE(CaseFoldingLike::install(connection.db));
    const struct {
        const char* text;
        const char* pattern;
        int expected;
    } rows[] = {
        {"Pasta al forno", "%FORNO", 1},
        {"Pasta al forno", "%forni%", 0},
        {"Pasta", "p_sta", 1},
        {"Pasta", "p_st", 0},
        {"Éclair", "%CLAIR", 1},
        {"Éclair", "é%", 1},
        {"Eclair", "é%", 0},
        {"Ελληνικά", "%ΛΛ%", 1},
        {"Ελληνικά", "%ΛΛ_", 0},
        {"", "%", 1},
        {"", "", 1},
        {"a", "", 0},
    };
    ASSERT_EQ(sqlite3_exec(connection.db, "create table rows(text, pattern)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection.db, "insert into rows values(?, ?)", -1, &insert, nullptr), SQLITE_OK);
    for (const auto& row : rows) {
        sqlite3_bind_text(insert, 1, row.text, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, row.pattern, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);

    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(connection.db, "select text like pattern from rows order by rowid", -1, &select, nullptr),
        SQLITE_OK);
    for (const auto& row : rows) {
        ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(select, 0), row.expected) << row.text << " LIKE " << row.pattern;
    }
    EXPECT_EQ(sqlite3_step(select), SQLITE_DONE);
    sqlite3_finalize(select);
}

TEST(CaseFoldingLike, AStoppedMatchGivesNoAnswer) {
    const std::atomic<bool> stop{true};
    const QByteArray ascii = QByteArray("e").repeated(200000);
    const QByteArray other = QByteArray("é").repeated(100000);
    const struct {
        const QByteArray& text;
        const char* pattern;
    } cases[] = {
        {ascii, "%e%e%zq%"},
        {ascii, "%e_e%zq%"},
        {other, "%é%é%zq%"},
        {other, "%é_é%жж%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_FALSE(CaseFoldingLike::matches(c.pattern, c.text.constData(), &stop).has_value());
        EXPECT_EQ(CaseFoldingLike::matches(c.pattern, c.text.constData()), std::optional<bool>(false));
    }
}
