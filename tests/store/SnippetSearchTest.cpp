/*
 * Checks what snippet searches list: which rows fall in a date range, which match a text in a
 * scope, in what order they come, and which indexes SQLite reads to find them. The tests fill
 * temporary libraries through addSnippet, which writes the stored times directly so that results
 * do not hang on when a row was made. Most compare titles or row ids with lists written by hand.
 * The last two tests share a small set of tied rows, run a grid of searches with and without the
 * indexes, and read SQLite's query plans.
 */
#include "platform/RecordSet.h"
#include "platform/SQLitePreparedStatement.h"
#include "store/SnippetsDatabase.h"
#include "support/TempLibrary.h"

#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <time.h>
#include <tuple>

namespace {

// Decodes as UTF-8, which the Greek, Cyrillic and accented literals below need.
QString one(const char* text) {
    return QString::fromUtf8(text);
}

QStringList texts(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Keeps the order of the answer, so comparing the result also checks sorting and repeated rows.
QStringList titles(const QList<SnippetListEntry>& entries) {
    QStringList list;
    for (const auto& entry : entries)
        list.append(entry.second);
    return list;
}

// A snippet saved with its title, text and tags, then given the stored times a test needs.
void addSnippet(TempLibrary& library, const QString& title, const QString& text, const QStringList& tags,
                const QString& modified, const QString& created = one("2020-01-01 00:00:00")) {
    // The times are written after the save, so they replace whatever the store put there. Bind
    // positions count from 0 in the order of the question marks. A failed ASSERT here leaves only
    // this helper: the calling test goes on, with the failure recorded.
    const QString id = library->newSnippet().first;
    ASSERT_TRUE(library->saveSnippetForID(id, text, title, one("12"), tags));
    auto update = library->prepare(QStringLiteral("update snippets set date=?, modificationdate=? where rowid=?"));
    update->bind(0, created);
    update->bind(1, modified);
    update->bind(2, id);
    ASSERT_TRUE(update->sqlExecute());
}

// With no zone given, QDateTime takes the date and time as local, so the result follows the TZ in
// force at the call.
QDateTime localTime(int year, int month, int day, int hour = 10, int minute = 30) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

} // namespace

// The relative ranges reach further than their names say. On 15 March, "Today" runs from 14 March
// 00:00:00 to 16 March 23:59:00, both included, so 23:59:01 on the 16th is already outside. "Last
// week" starts eight days back, on the 7th, and "Last Year" starts on 1 January of the year that
// yesterday belongs to.
TEST(SnippetSearch, DateRangesTakeEachBoundAndNothingASecondBeyond) {
    const struct {
        // Either a named range, in any letter case, or two bounds parted by "#". Both bounds are
        // included, but a bare end date leaves out midnight of that day, and a third part is
        // ignored. Empty bounds, or a single date with no "#", list nothing.
        const char* range;
        QDateTime now;
        // Keep each list in ascending time order: the times double as titles and the search sorts
        // by title, so expected, filled in this order, must already be sorted.
        std::vector<std::pair<const char*, bool>> stored; // modification time, listed
    } cases[] = {
        {"Any Date",
         localTime(2024, 3, 15),
         {{"1996-12-31 23:59:59", false}, {"1997-01-01 00:00:00", true}, {"9999-12-30 23:59:59", true}}},
        {"Today",
         localTime(2024, 3, 15),
         {{"2024-03-13 23:59:59", false},
          {"2024-03-14 00:00:00", true},
          {"2024-03-16 23:59:00", true},
          {"2024-03-16 23:59:01", false},
          {"2024-03-16 23:59:30", false}}},
        {"YESTERDAY",
         localTime(2024, 3, 15),
         {{"2024-03-12 23:59:59", false},
          {"2024-03-13 00:00:00", true},
          {"2024-03-15 00:00:00", true},
          {"2024-03-15 00:00:01", false}}},
        {"last week",
         localTime(2024, 3, 15),
         {{"2024-03-06 23:59:59", false},
          {"2024-03-07 00:00:00", true},
          {"2024-03-16 23:59:00", true},
          {"2024-03-16 23:59:01", false}}},
        {"Last Month",
         localTime(2024, 3, 15),
         {{"2024-02-14 23:59:59", false},
          {"2024-02-15 00:00:00", true},
          {"2024-03-16 23:59:00", true},
          {"2024-03-16 23:59:01", false}}},
        {"Last Month",
         localTime(2024, 3, 31), // no 31 February: the last day of that month
         {{"2024-02-28 23:59:59", false}, {"2024-02-29 00:00:00", true}}},
        {"Last Year",
         localTime(2024, 3, 15),
         {{"2023-12-31 23:59:59", false},
          {"2024-01-01 00:00:00", true},
          {"2024-03-16 23:59:00", true},
          {"2024-03-16 23:59:01", false}}},
        {"Last Year",
         localTime(2024, 1, 1), // yesterday's year
         {{"2022-12-31 23:59:59", false}, {"2023-01-01 00:00:00", true}, {"2024-01-02 23:59:00", true}}},
        {"2016-01-01 00:00:00#2016-02-01 00:00:00",
         localTime(2024, 3, 15),
         {{"2015-12-31 23:59:59", false},
          {"2016-01-01 00:00:00", true},
          {"2016-02-01 00:00:00", true},
          {"2016-02-01 00:00:01", false}}},
        {"2016-01-01#2016-02-01#ignored",
         localTime(2024, 3, 15),
         {{"2016-01-31 10:00:00", true}, {"2016-02-01 00:00:00", false}}},
        {"#", localTime(2024, 3, 15), {{"2016-01-31 10:00:00", false}, {"2024-03-15 10:00:00", false}}},
        {"2016-01-01 00:00:00", localTime(2024, 3, 15), {{"2016-01-31 10:00:00", false}}},
    };
    // Each case gets a library of its own, so rows stored for one range cannot show up in another.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " on " + c.now.toString(Qt::ISODate).toStdString());
        TempLibrary library;
        // The clock is fixed by value at the case's date, which the relative ranges are counted
        // from.
        library->setClock([now = c.now] { return now; });
        QStringList expected;
        for (const auto& [modified, listed] : c.stored) {
            addSnippet(library, one(modified), one("text"), {}, one(modified));
            if (listed)
                expected.append(one(modified));
        }
        for (const char* scope : {"All", "nonsense"}) // with no text the scope is not looked at
            EXPECT_EQ(titles(library->searchSnippetsForText({}, one(scope), one(c.range), one("Title"), false)),
                      expected);
    }
}

// At 00:30 on 15 March local time it is 10:30 on 14 March in UTC. Counted locally, "Today" starts
// at 14 March 00:00:00 and leaves out 13 March 23:59:59. Counted in UTC it would start a day
// earlier and list "out" as well.
TEST(SnippetSearch, RelativeRangesCountLocalCalendarDays) {
    // Fourteen hours east of UTC, half past midnight local time is still yesterday in UTC.
    const QByteArray previous = qgetenv("TZ");
    // POSIX zone strings count the offset westwards, so -14 means fourteen hours ahead of UTC.
    qputenv("TZ", "XYZ-14");
    tzset();
    {
        // The inner block ends the library's life before the old zone is put back.
        TempLibrary library;
        library->setClock([] { return localTime(2024, 3, 15, 0, 30); });
        addSnippet(library, one("in"), one("t"), {}, one("2024-03-14 00:00:00"));
        addSnippet(library, one("out"), one("t"), {}, one("2024-03-13 23:59:59"));
        EXPECT_EQ(titles(library->searchSnippetsForText({}, one("All"), one("Today"), one("Title"), false)),
                  QStringList{one("in")});
    }
    // A null array means TZ was not set at all, which differs from set but empty, so the variable
    // is removed again rather than written.
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    // The C library keeps the zone it last read. Without this call later tests in the process
    // could still run fourteen hours ahead.
    tzset();
}

// Title and text match anywhere inside, while a tag must match as a whole: "rec" finds no tag, and
// "recipe%" is needed to reach the tag "recipes" on "Cherry's". Case folding goes beyond
// lowercasing, as "ΟΔΌΣ" finds "οδός" with its final sigma, but accents count, so "cafe" finds
// nothing.
TEST(SnippetSearch, ScopesFindTextInTitlesTextsAndWholeTags) {
    const struct {
        // A pattern in which "%" stands for any run of characters and "_" for one: "a_c" finds
        // both "a_c" and "abc".
        const char* text;
        // Letter case is ignored. An unknown scope finds nothing once there is a text, though the
        // date test shows it does no harm without one.
        const char* scope;
        // Ascending means byte order, so "a_c" comes before "abc" and capitals before small
        // letters.
        QStringList found; // by title, ascending
    } cases[] = {
        {"recipe", "Tag", texts({"Apple pie", "Banana bread", "Recipe book"})},
        {"RECIPE", "tag", texts({"Apple pie", "Banana bread", "Recipe book"})},
        {"recipe%", "TAG", texts({"Apple pie", "Banana bread", "Cherry's", "Recipe book"})},
        {"rec", "Tag", {}},
        {"a_c", "Title", texts({"a_c", "abc"})},
        {"cherry's", "title", texts({"Cherry's"})},
        {"50%", "Text", texts({"Banana bread"})},
        {"FLOUR", "text", texts({"Apple pie"})},
        {"recipe", "All", texts({"Apple pie", "Banana bread", "Recipe book"})},
        {"apple", "all", texts({"Apple pie", "Dates"})},
        {"pie", "All", texts({"Apple pie"})},
        {"apple", "Text", texts({"Dates"})},
        {"apple", "Everything", {}},
        {"nowhere", "All", {}},
        // Letter case folds in every script; "_" still takes any one character.
        {"CAFÉ", "Title", texts({"Café crème"})},
        {"caf_ CR_ME", "title", texts({"Café crème"})},
        {"ελληνικά", "Title", texts({"Ελληνικά"})},
        {"ПРИВЕТ", "Text", texts({"Ελληνικά"})},
        {"ΟΔΌΣ", "text", texts({"Café crème"})},
        {"CRÈME", "All", texts({"Café crème"})},
        {"мир", "all", texts({"Ελληνικά"})},
        {"straße", "Tag", texts({"Café crème"})},
        {"cafe", "All", {}},
    };
    // With the clock at 15 March, "Last Week" covers 7 to 16 March and so takes in the rows stored
    // on the 15th.
    TempLibrary library;
    library->setClock([] { return localTime(2024, 3, 15); });
    addSnippet(library, one("Apple pie"), one("flour and sugar"), texts({"Recipe"}), one("2024-03-15 08:00:00"));
    addSnippet(library, one("Banana bread"), one("50% off"), texts({"recipe"}), one("2024-03-15 08:00:00"));
    addSnippet(library, one("Cherry's"), one("stones"), texts({"recipes"}), one("2024-03-15 08:00:00"));
    // Two of its tags match "recipe" without regard to case, yet the row must be listed once.
    addSnippet(library, one("Recipe book"), one("index"), texts({"recipe", "Recipe"}), one("2024-03-15 08:00:00"));
    addSnippet(library, one("abc"), QString(), {}, one("2024-03-15 08:00:00"));
    addSnippet(library, one("a_c"), QString(), {}, one("2024-03-15 08:00:00"));
    addSnippet(library, one("Dates"), one("an apple inside"), texts({"fruit"}), one("2024-03-15 08:00:00"));
    addSnippet(library, one("Café crème"), one("στην οδός"), texts({"STRASSE", "Straße"}), one("2024-03-15 08:00:00"));
    addSnippet(library, one("Ελληνικά"), one("Привет, МИР"), {}, one("2024-03-15 08:00:00"));
    // Matches every search by tag, title and text, but lies outside the range searched.
    addSnippet(library, one("recipe apple pie 50% a_c cherry's"), one("recipe apple flour 50%"),
               texts({"recipe", "Recipe", "recipes"}), one("2020-06-01 08:00:00"));
    for (const auto& c : cases)
        EXPECT_EQ(
            titles(library->searchSnippetsForText(one(c.text), one(c.scope), one("Last Week"), one("title"), false)),
            c.found)
            << c.text << " in " << c.scope;
}

// The dates and titles are chosen so that the three fields, each in both directions, give all six
// possible orders of three rows. Sorting by the wrong field or in the wrong direction therefore
// cannot pass. An unknown field gives an empty answer, not a default order.
TEST(SnippetSearch, OrdersByTheChosenFieldAndDirection) {
    const struct {
        const char* field;
        bool descending;
        QStringList order;
    } cases[] = {
        {"Title", false, texts({"Beta", "Gamma", "alpha"})}, // byte order: upper case first
        {"TITLE", true, texts({"alpha", "Gamma", "Beta"})},
        {"Creation Date", false, texts({"Gamma", "alpha", "Beta"})},
        {"creation date", true, texts({"Beta", "alpha", "Gamma"})},
        {"Modification Date", false, texts({"alpha", "Beta", "Gamma"})},
        {"MODIFICATION DATE", true, texts({"Gamma", "Beta", "alpha"})},
        {"Size", false, {}},
        {"title; drop table snippets", false, {}},
    };
    TempLibrary library;
    addSnippet(library, one("alpha"), {}, {}, one("2019-01-01 00:00:00"), one("2018-02-01 00:00:00"));
    addSnippet(library, one("Beta"), {}, {}, one("2019-02-01 00:00:00"), one("2018-03-01 00:00:00"));
    addSnippet(library, one("Gamma"), {}, {}, one("2019-03-01 00:00:00"), one("2018-01-01 00:00:00"));
    for (const auto& c : cases)
        EXPECT_EQ(titles(library->searchSnippetsForText({}, one("All"), one("Any Date"), one(c.field), c.descending)),
                  c.order)
            << c.field << (c.descending ? " descending" : " ascending");
    // The field name carrying SQL must not have been run: the table and its three rows are still
    // there.
    EXPECT_EQ(library.rows(QStringLiteral("select count(*) from snippets")), QStringList{one("3")});
}

// A title that is NULL in the table still gives a row, with an empty title. Qt compares null and
// empty strings as equal, so this does not tell the two apart.
TEST(SnippetSearch, AnswersRowIdsWithTitles) {
    TempLibrary library;
    addSnippet(library, one("first"), {}, {}, one("2019-01-01 00:00:00"));
    addSnippet(library, one("second"), {}, {}, one("2019-01-02 00:00:00"));
    library->sqlExecute(QStringLiteral("update snippets set title=NULL where rowid=2"));
    EXPECT_EQ(library->searchSnippetsForText({}, one("All"), one("Any Date"), one("Modification Date"), true),
              (QList<SnippetListEntry>{{one("2"), QString()}, {one("1"), one("first")}}));
}

namespace {

// Snippets whose sort fields tie, added so the order of their dates is the reverse of their row order.
void addTiedSnippets(TempLibrary& library) {
    // Rows get ids 1 to 5 in this order. Rows 1 to 3 tie on title and creation date, and rows 3 to
    // 5 on modification date. Walking the rows by date meets the tied titles as 3, 2, 1, so a
    // search that leaves ties to the scan order shows up.
    addSnippet(library, one("Same"), one("one apple"), texts({"fruit"}), one("2019-05-03 00:00:00"),
               one("2018-01-01 00:00:00"));
    addSnippet(library, one("Same"), one("two"), texts({"fruit", "red"}), one("2019-05-02 00:00:00"),
               one("2018-01-01 00:00:00"));
    addSnippet(library, one("Same"), one("three apples"), {}, one("2019-05-01 00:00:00"), one("2018-01-01 00:00:00"));
    addSnippet(library, one("Other"), one("apple"), texts({"red"}), one("2019-05-01 00:00:00"),
               one("2018-01-02 00:00:00"));
    addSnippet(library, one("apple tart"), one("crust"), texts({"fruit"}), one("2019-05-01 00:00:00"),
               one("2017-01-01 00:00:00"));
}

// Every search of the window over the library, each answer on a line of row ids.
QStringList everySearch(SQLiteDatabase& connection) {
    QStringList answers;
    // Fixed so that "Last Week" starts on 2 May and splits the rows: 1 and 2 are inside, the three
    // of 1 May outside.
    const QDate today(2019, 5, 10);
    for (const char* scope : {"Title", "Text", "Tag", "All"}) {
        for (const char* text : {"", "apple", "fruit", "s%e"}) {
            for (const char* range : {"Any Date", "Last Week", "2019-05-01 00:00:00#2019-05-02 00:00:00"}) {
                for (const char* field : {"Title", "Creation Date", "Modification Date"}) {
                    for (const bool descending : {false, true}) {
                        // Takes the connection and the day as arguments, so the same searches can
                        // run on a connection other than the store's own.
                        const auto rows = SnippetsDatabase::querySnippets(connection, one(text), one(scope), one(range),
                                                                          one(field), descending, today);
                        QStringList ids;
                        // A failed query leaves the word "failed" in its line, where an empty list
                        // would look like a search that found nothing.
                        for (const auto& row : rows.value_or(QList<SnippetListEntry>{{one("failed"), {}}}))
                            ids << row.first;
                        // The later arg calls scan the text already filled in, so a search text
                        // must not hold "%" followed by a digit. "s%e" is fine.
                        answers << QStringLiteral("%1 %2 %3 %4 %5: %6")
                                       .arg(one(scope), one(text), one(range), one(field))
                                       .arg(descending)
                                       .arg(ids.join(QLatin1Char(',')));
                    }
                }
            }
        }
    }
    return answers;
}

// The query plan of every statement a call runs on the connection, one line per step.
QStringList plansOf(SQLiteDatabase& connection, const std::function<void()>& call) {
    // The callback writes to this list through a raw pointer, so tracing has to end before the
    // function returns.
    QStringList statements;
    sqlite3_trace_v2(
        connection.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            // The expanded form has the bound values written into the SQL, so the statement can be
            // explained later without binding anything. SQLite allocates the string, and the
            // caller must free it with sqlite3_free.
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            static_cast<QStringList*>(context)->append(QString::fromUtf8(sql));
            sqlite3_free(sql);
            return 0;
        },
        &statements);
    call();
    // Tracing stops before the explain queries run. Otherwise they would be appended to the list
    // while the loop below walks it.
    sqlite3_trace_v2(connection.handle(), 0, nullptr, nullptr);
    QStringList plan;
    for (const QString& sql : statements) {
        // The fourth column, index 3, holds the readable description of a step, such as "SCAN" or
        // "SEARCH" with the index used.
        for (auto rows = connection.sqlSelect(QStringLiteral("explain query plan ") + sql); rows && !rows->eof();
             rows->moveNext())
            plan << rows->stringValue(3);
    }
    return plan;
}

} // namespace

// A library without the list's indexes (made by an older copy, or one that could not be written) answers the same,
// rows with the same sort value in row order.
TEST(SnippetSearch, TheListAndEverySearchAnswerAlikeWithAndWithoutTheIndexes) {
    // The answers are first collected with the indexes in place, then compared after these are
    // dropped.
    TempLibrary library;
    addTiedSnippets(library);
    const QList<SnippetListEntry> list = library->retrieveAllRecords();
    const QStringList indexed = everySearch(library.database());
    EXPECT_EQ(titles(library->searchSnippetsForText(one("e"), one("All"), one("Any Date"), one("Title"), true)),
              texts({"apple tart", "Same", "Same", "Same", "Other"}));
    QStringList byCreation;
    for (const auto& row : library->searchSnippetsForText({}, one("All"), one("Any Date"), one("Creation Date"), true))
        byCreation << row.first;
    // Descending order turns only the dates round: row 4 is newest, rows 1, 2 and 3 share a date
    // and stay in ascending row order, and row 5 is oldest.
    EXPECT_EQ(byCreation, texts({"4", "1", "2", "3", "5"}));
    // Without this check, searches failing alike in both runs would compare as equal.
    EXPECT_TRUE(indexed.filter(one("failed")).isEmpty())
        << indexed.filter(one("failed")).join(QLatin1Char('\n')).toStdString();
    // The list's index read backwards, as SQLite may read a scan that asks for no order, still lists in order.
    ASSERT_TRUE(library->sqlExecute(QStringLiteral("PRAGMA reverse_unordered_selects = 1")));
    EXPECT_EQ(library->retrieveAllRecords(), list);
    // The setting belongs to the connection, so it is undone before the list is read again without
    // its indexes.
    ASSERT_TRUE(library->sqlExecute(QStringLiteral("PRAGMA reverse_unordered_selects = 0")));

    ASSERT_TRUE(library->sqlExecute(QStringLiteral("drop index snippets_rowid; drop index snippets_modificationdate")));
    // A second connection to the same file, opened after the drop, runs the searches, while the
    // list is read again on the store's own connection.
    SQLiteDatabase older;
    older.setDatabaseFile(library.path());
    ASSERT_TRUE(older.connect());
    EXPECT_EQ(everySearch(older), indexed);
    EXPECT_EQ(library->retrieveAllRecords(), list);
    EXPECT_FALSE(library->error());
}

// A covering index holds every column the query needs, so SQLite never reads the table's rows. The
// checks look for SQLite's own wording in the plan, and for the index names.
TEST(SnippetSearch, TheListAndTheTitleDateAndTagSearchesReadIndexesOnlyAndTextSearchesTheTable) {
    TempLibrary library;
    addTiedSnippets(library);
    const auto plan = [&](const char* text, const char* scope) {
        return plansOf(library.database(),
                       [&] {
                           library->searchSnippetsForText(one(text), one(scope), one("Last Year"), one("Title"), false);
                       })
            .join(QLatin1Char('|'));
    };
    const QString list = plansOf(library.database(), [&] { library->retrieveAllRecords(); }).join(QLatin1Char('|'));
    EXPECT_TRUE(list.contains(one("COVERING INDEX snippets_rowid"))) << list.toStdString();
    // SQLite reports a separate sorting step as a temporary B-tree. Its absence means the index
    // itself delivers the rows in list order.
    EXPECT_FALSE(list.contains(one("TEMP B-TREE"))) << list.toStdString();
    for (const auto& [text, scope, index] :
         {std::tuple{"", "All", "snippets_modificationdate"}, std::tuple{"apple", "Title", "snippets_modificationdate"},
          std::tuple{"fruit", "Tag", "snippets_rowid"}}) {
        const QString steps = plan(text, scope);
        EXPECT_TRUE(steps.contains(QStringLiteral("COVERING INDEX ") + one(index)))
            << scope << ": " << steps.toStdString();
    }
    for (const char* scope : {"Text", "All"}) {
        const QString steps = plan("apple", scope);
        // An index can be scanned too, and its step also starts with "SCAN", so the next check is
        // needed to show that the table itself is read. It rules out only indexes whose names
        // start with "snippets_".
        EXPECT_TRUE(steps.startsWith(one("SCAN"))) << scope << ": " << steps.toStdString();
        EXPECT_FALSE(steps.contains(one("INDEX snippets_"))) << scope << ": " << steps.toStdString();
    }
}
