/*
 * Checks how saved find-and-replace searches are stored, read back, changed, listed and deleted.
 * Each test opens its own TempLibrary and works through the store's methods, while value() looks
 * at the searchs table with plain SQL, so a mistake made alike in writing and reading still shows.
 * Row ids travel as text: a test adds a search, asks lastSearchID for its id before adding
 * another, and hands that id to the later calls.
 */
#include "RecordTestSupport.h"
#include "support/TempLibrary.h"

#include <gtest/gtest.h>

using namespace records;

namespace {

// Builds the record that addSearch takes. The texts go in readable, since the store does the
// Base64 encoding, and the two switches go in as booleans.
Dictionary search(const QString& title, const QString& find, const QString& replace, bool caseSensitive, bool grep) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("search"), find},
            {QStringLiteral("replace"), replace},
            {QStringLiteral("caseSensitive"), caseSensitive},
            {QStringLiteral("grep"), grep}};
}

// SQLite gives a new row the highest id plus one, so this is the search just added as long as it
// is called before the next insert.
QString lastSearchID(SnippetsDatabase& db) {
    return value(db, QStringLiteral("select max(rowid) from searchs"));
}

} // namespace

TEST(SavedSearches, FindAndReplaceTextsComeBackExactly) {
    TempLibrary lib;
    for (const QString& text : awkwardTexts()) {
        // The arrow keeps the two texts different for each sample, so columns mixed up on writing
        // or reading would show. The empty sample is paired with the arrow alone.
        const QString replacement = text + QStringLiteral("→");
        ASSERT_TRUE(lib->addSearch(search(QStringLiteral("s"), text, replacement, false, false)));
        const QString id = lastSearchID(*lib);
        const Dictionary found = lib->getSearchForID(id);
        EXPECT_EQ(found.value(QStringLiteral("search")).toString(), text);
        EXPECT_EQ(found.value(QStringLiteral("replace")).toString(), replacement);
        EXPECT_FALSE(found.contains(QStringLiteral("title")));

        // Stored as Base64 lines of 76 characters; empty text as an empty value, not NULL.
        const QString stored = value(*lib, QStringLiteral("select search from searchs where rowid = ?"), {id});
        // Qt compares a null and an empty string as equal, so SQLite itself is asked for the type;
        // a NULL would answer "null".
        EXPECT_EQ(value(*lib, QStringLiteral("select typeof(search) from searchs where rowid = ?"), {id}),
                  QStringLiteral("text"));
        const QList<qsizetype> lengths = lineLengths(stored);
        // Stops before the last line, which may be shorter than 76. The empty sample has no lines,
        // and 1 < 0 ends the loop at once.
        for (qsizetype i = 0; i + 1 < lengths.size(); ++i)
            EXPECT_EQ(lengths[i], 76);
        if (!lengths.isEmpty()) {
            EXPECT_LE(lengths.last(), 76);
        }
        EXPECT_EQ(stored.isEmpty(), text.isEmpty());

        // Changing the texts round-trips the same way.
        ASSERT_TRUE(lib->updateSearchWithID(replacement, text, false, id));
        // The update swapped the two texts, so both columns had to change.
        const Dictionary changed = lib->getSearchForID(id);
        EXPECT_EQ(changed.value(QStringLiteral("search")).toString(), replacement);
        EXPECT_EQ(changed.value(QStringLiteral("replace")).toString(), text);
    }
    // A 100-character line: one full line of 76, a break, and the rest.
    ASSERT_TRUE(lib->addSearch(search(QStringLiteral("long"), QString(100, QLatin1Char('a')), {}, false, false)));
    // Base64 turns 3 bytes into 4 characters and pads the last group: 100 bytes make 34 groups or
    // 136 characters, 76 on the first line and 60 on the second.
    EXPECT_EQ(
        lineLengths(value(*lib, QStringLiteral("select search from searchs where rowid = ?"), {lastSearchID(*lib)})),
        (QList<qsizetype>{76, 60}));
}

TEST(SavedSearches, UpdateChangesTheCaseSwitchButNeverTitleOrGrep) {
    TempLibrary lib;
    ASSERT_TRUE(lib->addSearch(search(QStringLiteral("Plain"), QStringLiteral("a"), QStringLiteral("b"), true, false)));
    const QString plain = lastSearchID(*lib);
    ASSERT_TRUE(
        lib->addSearch(search(QStringLiteral("Pattern"), QStringLiteral("\\d+"), QStringLiteral("#"), false, true)));
    const QString pattern = lastSearchID(*lib);

    EXPECT_EQ(value(*lib, QStringLiteral("select casesensitive || ',' || grep from searchs where rowid = ?"), {plain}),
              QStringLiteral("1,0"));
    EXPECT_EQ(
        value(*lib, QStringLiteral("select casesensitive || ',' || grep from searchs where rowid = ?"), {pattern}),
        QStringLiteral("0,1"));

    // Plain starts with the case switch on and Pattern with it off, so the four updates move it
    // both ways on both rows. expectedGrep repeats the value the row was added with, because
    // updateSearchWithID takes no grep argument.
    const struct {
        QString id;
        bool caseSensitive;
        bool expectedGrep;
    } updates[] = {{plain, false, false}, {plain, true, false}, {pattern, true, true}, {pattern, false, true}};
    for (const auto& u : updates) {
        ASSERT_TRUE(lib->updateSearchWithID(QStringLiteral("x"), QStringLiteral("y"), u.caseSensitive, u.id));
        const Dictionary found = lib->getSearchForID(u.id);
        // The find window reads the answer under "caseSensitive"; keys are found ignoring case.
        EXPECT_EQ(found.value(QStringLiteral("caseSensitive")).toBool(), u.caseSensitive);
        EXPECT_EQ(found.value(QStringLiteral("casesensitive")).toBool(), u.caseSensitive);
        EXPECT_EQ(found.value(QStringLiteral("GREP")).toBool(), u.expectedGrep);
    }
    EXPECT_EQ(lib->getAllSearchs(),
              (QList<RecordListEntry>{{QStringLiteral("Plain"), plain}, {QStringLiteral("Pattern"), pattern}}));
}

TEST(SavedSearches, ListsTitleFirstInOrderOfAddingAndDeletes) {
    TempLibrary lib;
    EXPECT_TRUE(lib->getAllSearchs().isEmpty());
    // The find window writes some keys in other letter cases.
    ASSERT_TRUE(lib->addSearch({{QStringLiteral("TITLE"), QStringLiteral("Zeta")},
                                {QStringLiteral("Search"), QStringLiteral("z")},
                                {QStringLiteral("REPLACE"), QStringLiteral("Z")},
                                {QStringLiteral("casesensitive"), true},
                                {QStringLiteral("Grep"), true}}));
    ASSERT_TRUE(lib->addSearch(search(QStringLiteral("Alpha's \"one\" – ü"), QStringLiteral("a"), {}, false, false)));
    const QList<RecordListEntry> all = lib->getAllSearchs();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].first, QStringLiteral("Zeta"));
    EXPECT_EQ(all[1].first, QStringLiteral("Alpha's \"one\" – ü"));
    // Compared as numbers, because as text "10" would sort before "9".
    EXPECT_LT(all[0].second.toLongLong(), all[1].second.toLongLong());

    const Dictionary zeta = lib->getSearchForID(all[0].second);
    EXPECT_EQ(zeta.value(QStringLiteral("search")).toString(), QStringLiteral("z"));
    EXPECT_EQ(zeta.value(QStringLiteral("replace")).toString(), QStringLiteral("Z"));
    EXPECT_TRUE(zeta.value(QStringLiteral("caseSensitive")).toBool());
    EXPECT_TRUE(zeta.value(QStringLiteral("grep")).toBool());
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(value(*lib, QStringLiteral("select length(UUID) from searchs where rowid = ?"), {all[0].second}),
              QStringLiteral("36"));

    EXPECT_TRUE(lib->deleteSearchForID(all[0].second));
    EXPECT_EQ(lib->getAllSearchs(), QList<RecordListEntry>{all[1]});
    EXPECT_TRUE(lib->getSearchForID(all[0].second).isEmpty());
}

TEST(SavedSearches, UnknownRowsAndEmptyRecordsChangeNothing) {
    TempLibrary lib;
    ASSERT_TRUE(lib->addSearch(search(QStringLiteral("kept"), QStringLiteral("a"), QStringLiteral("b"), true, true)));
    const QString id = lastSearchID(*lib);
    // One string over the row's columns, taken before the refused calls and compared after them.
    // In SQL, joining a NULL with || makes the whole result NULL, so the kept search has a value
    // in each field.
    const QString before = value(*lib, QStringLiteral("select group_concat(title || search || replace || casesensitive "
                                                      "|| grep || UUID) from searchs"));

    EXPECT_FALSE(lib->addSearch(Dictionary()));
    // A number without a row, an empty id and a text that is no number must be refused alike.
    for (const QString& missing : {QStringLiteral("999"), QString(), QStringLiteral("abc")}) {
        EXPECT_TRUE(lib->getSearchForID(missing).isEmpty());
        EXPECT_FALSE(lib->updateSearchWithID(QStringLiteral("x"), QStringLiteral("y"), false, missing));
        EXPECT_FALSE(lib->deleteSearchForID(missing));
    }
    EXPECT_EQ(value(*lib, QStringLiteral("select group_concat(title || search || replace || casesensitive "
                                         "|| grep || UUID) from searchs")),
              before);
    EXPECT_EQ(lib->getAllSearchs().size(), 1);
    EXPECT_EQ(lib->getSearchForID(id).value(QStringLiteral("search")).toString(), QStringLiteral("a"));
}
