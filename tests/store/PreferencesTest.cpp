/*
 * Exercises the preference calls of the snippet store against a temporary library, checking both
 * what the store returns and what SQLite holds. Reads and writes go through the store with
 * `library->`, while `library.rows` runs SQL directly, so a wrong table layout shows even when a
 * value reads back correctly. Each test makes its own library and so starts without a preferences
 * row. Together they cover defaults, round trips, columns added on a first write, writes made
 * before registration, and keys that must be refused.
 */
#include "store/SnippetsDatabase.h"
#include "support/TempLibrary.h"

#include <gtest/gtest.h>

namespace {

// Every key the program uses, as its callers spell it, with its value once the row exists.
const std::pair<const char*, const char*> registeredValues[] = {
    {"font", "system"},      {"Font", "system"},  {"fontsize", "12"}, {"textColor", "000000"},
    {"textcolor", "000000"}, {"filter", "0"},     {"tags", "1"},      {"mainWindow", ""},
    {"MAINWINDOW", ""},      {"findreplace", ""}, {"tageditor", ""},  {"textExpander", ""},
    {"savechanges", ""},     {"idle", ""},        {"htmlviewer", ""}, {"markdowncheatsheet", ""},
};

// Latin-1 is enough for the registered keys, which are all ASCII. The refused keys further down
// include a non-ASCII one and are decoded as UTF-8 instead.
QString key(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

TEST(Preferences, KeysReadEmptyBeforeTheRowAndTheirDefaultsAfter) {
    TempLibrary library;
    for (const auto& [name, value] : registeredValues)
        EXPECT_EQ(library->getPreferenceFor(key(name)), QString()) << name;

    // The second call must find the row and leave it alone; a second row would make the count 2.
    library->registerPreferences();
    library->registerPreferences();
    EXPECT_EQ(library.rows(QStringLiteral("select count(*) from preferences")), QStringList{QStringLiteral("1")});
    // Keys such as "idle" get a column only on their first write, so here an empty result also
    // covers reading a key that has no column yet.
    for (const auto& [name, value] : registeredValues)
        EXPECT_EQ(library->getPreferenceFor(key(name)), QString::fromLatin1(value)) << name;
}

TEST(Preferences, ValuesRoundTripInSchemaAndAddedColumns) {
    const QString values[] = {QStringLiteral("10,20,640,480"),
                              QStringLiteral("it's \"quoted\", with commas"),
                              QStringLiteral("two\nlines\r\nand a tab\t"),
                              QStringLiteral("Ünïcødé ✓"),
                              QStringLiteral("x'); drop table snippets; --"),
                              QString()};
    TempLibrary library;
    library->registerPreferences();
    for (const char* name : {"mainWindow", "fontsize", "savechanges"}) {
        // The empty value has to stay last: it is what both columns still hold when their types
        // are checked after the loops.
        for (const QString& value : values) {
            SCOPED_TRACE(std::string(name) + " = " + value.toStdString());
            EXPECT_TRUE(library->setPreferenceFor(key(name), value));
            EXPECT_EQ(library->getPreferenceFor(key(name)), value);
            // Uppercasing turns "mainWindow" into "MAINWINDOW", which must reach the same column.
            EXPECT_EQ(library->getPreferenceFor(key(name).toUpper()), value);
        }
    }
    // An empty value is stored as empty text, not as NULL.
    EXPECT_EQ(library.rows(QStringLiteral("select typeof(mainwindow), typeof(savechanges) from preferences")),
              QStringList{QStringLiteral("text|text")});
    // One of the values written above carries a drop statement; the table survives only if values
    // are never run as SQL.
    EXPECT_EQ(library.rows(QStringLiteral("select count(*) from sqlite_master where name='snippets'")),
              QStringList{QStringLiteral("1")});
}

TEST(Preferences, FirstWriteOfANewKeyAddsATextColumnNamedAsWritten) {
    TempLibrary library;
    library->registerPreferences();
    EXPECT_TRUE(library->setPreferenceFor(QStringLiteral("idle"), QStringLiteral("10")));
    EXPECT_TRUE(library->setPreferenceFor(QStringLiteral("markdownCheatSheet"), QStringLiteral("1,2,3,4")));
    // Differs from the first key only in case, so it must overwrite 10 with 15 rather than add a
    // third column.
    EXPECT_TRUE(library->setPreferenceFor(QStringLiteral("IDLE"), QStringLiteral("15")));

    // The columns after the nine the table was made with, as the program declared them (the engine's own
    // listing spells the type its way).
    const QString table =
        library.rows(QStringLiteral("select sql from sqlite_master where name = 'Preferences'")).value(0);
    EXPECT_TRUE(table.endsWith(QStringLiteral(", [idle] text, [markdownCheatSheet] text)"))) << table.toStdString();
    // Column ids start at 0, so skipping nine rows leaves ids 9 and 10. Each row reads id, name,
    // not-null flag, default and primary-key flag, joined by bars.
    EXPECT_EQ(
        library
            .rows(QStringLiteral("select cid, name, \"notnull\", dflt_value, pk from pragma_table_info('preferences')"))
            .mid(9),
        (QStringList{QStringLiteral("9|idle|0|<null>|0"), QStringLiteral("10|markdownCheatSheet|0|<null>|0")}));
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("Idle")), QStringLiteral("15"));
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("markdowncheatsheet")), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(library.rows(QStringLiteral("select count(*) from preferences")), QStringList{QStringLiteral("1")});
}

TEST(Preferences, WriteBeforeTheRowExistsMakesTheDefaultRowAndKeepsTheValue) {
    TempLibrary library;
    EXPECT_TRUE(library->setPreferenceFor(QStringLiteral("filter"), QStringLiteral("1")));
    EXPECT_TRUE(library->setPreferenceFor(QStringLiteral("idle"), QStringLiteral("7")));
    // Registering after the writes must not put "filter" back to its default of 0 or add a second
    // row.
    library->registerPreferences();

    EXPECT_EQ(library.rows(QStringLiteral("select count(*) from preferences")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("filter")), QStringLiteral("1"));
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("idle")), QStringLiteral("7"));
    // Never written here, so its default shows that the early write created a full row, not one
    // holding just the written key.
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("font")), QStringLiteral("system"));
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("tags")), QStringLiteral("1"));
}

TEST(Preferences, KeysOutsideTheProgramsOwnNeverReachTheLibrary) {
    // "rowid" is a name SQLite resolves without a declared column, so a query built from it would
    // succeed; it has to be refused by name. The bracket and quote variants try to break out of,
    // or imitate, a quoted column name.
    const char* foreignKeys[] = {"",
                                 "colour",
                                 "font from preferences; drop table snippets; --",
                                 "idle text; drop table snippets",
                                 "font]",
                                 "[font]",
                                 "\"font\"",
                                 "font,fontsize",
                                 "ſavechanges", // folds to "savechanges" outside ASCII
                                 "rowid"};
    TempLibrary library;
    library->registerPreferences();
    const QStringList before = library.contents();
    // Taken separately so that a column added for a refused key would show up as changed table
    // SQL.
    const QStringList schema = library.rows(QStringLiteral("select sql from sqlite_master"));
    for (const char* name : foreignKeys) {
        SCOPED_TRACE(name);
        EXPECT_EQ(library->getPreferenceFor(QString::fromUtf8(name)), QString());
        EXPECT_FALSE(library->setPreferenceFor(QString::fromUtf8(name), QStringLiteral("x")));
    }
    EXPECT_EQ(library.contents(), before);
    EXPECT_EQ(library.rows(QStringLiteral("select sql from sqlite_master")), schema);
}
