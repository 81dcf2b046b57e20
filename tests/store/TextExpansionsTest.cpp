/*
 * Checks how the library stores, finds and deletes text expansions, where a typed shortcut stands
 * for a longer text and a cursor position. Each test opens its own TempLibrary, makes a row with
 * newExpansionRecord, fills it through updateExpansionRecord and reads it back by row id or by
 * shortcut. A row must exist before it can be saved, as an update of an unknown id answers false.
 * Where the library's calls can't show how something is stored, the tests query the table itself
 * with value().
 */
#include "RecordTestSupport.h"
#include "support/TempLibrary.h"

#include <gtest/gtest.h>

using namespace records;

namespace {

// Makes a row, saves it with the title "Title " plus the shortcut, and returns its row id as text.
// EXPECT is used since ASSERT can't leave a function that returns a value; the early return keeps
// an empty entry from being dereferenced.
QString newExpansion(SnippetsDatabase& db, const QString& shortcut, const QString& text,
                     const QString& cursor = QStringLiteral("-1")) {
    const auto entry = db.newExpansionRecord();
    EXPECT_TRUE(entry.has_value());
    if (!entry)
        return {};
    EXPECT_TRUE(db.updateExpansionRecord(QStringLiteral("Title ") + shortcut, shortcut, text, cursor, entry->second));
    return entry->second;
}

TextPair expansion(const QString& text, const QString& cursor) {
    return {text, cursor};
}

} // namespace

TEST(TextExpansions, NewRecordIsListedAndReadsEmpty) {
    TempLibrary lib;
    EXPECT_TRUE(lib->getAllExpandedRecords().isEmpty());
    const auto entry = lib->newExpansionRecord();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->first, QStringLiteral("New Expansion"));
    // With a single row in the table, max(rowid) is that row's id, so the id handed out is checked
    // against the stored one.
    EXPECT_EQ(entry->second, value(*lib, QStringLiteral("select max(rowid) from textexpansion")));
    // A UUID written without braces has 32 hex digits and 4 hyphens, 36 characters.
    EXPECT_EQ(value(*lib, QStringLiteral("select length(UUID) from textexpansion where rowid = ?"), {entry->second}),
              QStringLiteral("36"));

    const auto record = lib->getExpandedTextRecordForID(entry->second);
    ASSERT_TRUE(record);
    // Lists compare element by element, so the order of the fields is fixed here as well as their
    // names.
    EXPECT_EQ(record->keys(), (QStringList{QStringLiteral("Title"), QStringLiteral("Shortcut"),
                                           QStringLiteral("Expanded Text"), QStringLiteral("Cursor position")}));
    // Asked for as "title" though the key is listed as "Title": the lookup must ignore case.
    EXPECT_EQ(record->value(QStringLiteral("title")).toString(), QStringLiteral("New Expansion"));
    for (const QString& key :
         {QStringLiteral("Shortcut"), QStringLiteral("Expanded Text"), QStringLiteral("Cursor position")})
        EXPECT_EQ(record->value(key).toString(), QString()) << key.toStdString();
    // A row that exists but was never saved gives a pair of empty strings; a missing row gives
    // nullopt instead.
    EXPECT_EQ(lib->textExpandForID(entry->second), expansion({}, {}));

    // Listed in the order of creation, title first.
    const auto second = lib->newExpansionRecord();
    const auto third = lib->newExpansionRecord();
    ASSERT_TRUE(second && third);
    EXPECT_EQ(lib->getAllExpandedRecords(), (QList<RecordListEntry>{*entry, *second, *third}));
}

TEST(TextExpansions, SavedFieldsComeBackExactly) {
    TempLibrary lib;
    const QString cursors[] = {QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("7")};
    int n = 0;
    for (const QString& text : awkwardTexts()) {
        // The index uses n before it is raised, the title and shortcut below use it after: the
        // first text gets cursor "-1" and shortcut "it's1", the fourth "-1" again and "it's4".
        const QString cursor = cursors[n++ % 3];
        const auto entry = lib->newExpansionRecord();
        ASSERT_TRUE(entry);
        // The apostrophe would end an SQL string literal if the title were pasted into the
        // statement; the dash and the accent test text beyond ASCII.
        const QString title = QStringLiteral("Sign-off's \"%1\" – é").arg(n);
        const QString shortcut = QStringLiteral("it's%1").arg(n);
        ASSERT_TRUE(lib->updateExpansionRecord(title, shortcut, text, cursor, entry->second));

        const auto record = lib->getExpandedTextRecordForID(entry->second);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->value(QStringLiteral("Title")).toString(), title);
        EXPECT_EQ(record->value(QStringLiteral("Shortcut")).toString(), shortcut);
        EXPECT_EQ(record->value(QStringLiteral("Expanded Text")).toString(), text);
        EXPECT_EQ(record->value(QStringLiteral("Cursor position")).toString(), cursor);
        EXPECT_EQ(lib->textExpandForID(entry->second), expansion(text, cursor));
        // The number in each shortcut keeps it unique; with a shared one this lookup would answer
        // with the oldest row.
        EXPECT_EQ(lib->textExpandForString(shortcut), expansion(text, cursor));

        // The cursor is kept as a number, the text as Base64 lines of 76.
        EXPECT_EQ(value(*lib, QStringLiteral("select typeof(cursorposition) from textexpansion where rowid = ?"),
                        {entry->second}),
                  QStringLiteral("integer"));
        const QList<qsizetype> lengths = lineLengths(
            value(*lib, QStringLiteral("select textExpanded from textexpansion where rowid = ?"), {entry->second}));
        // 57 bytes become 76 Base64 characters, so the number of lines is the UTF-8 byte count
        // divided by 57 and rounded up: 58 bytes give (58 + 56) / 57 = 2 lines, an empty text
        // gives 56 / 57 = 0.
        EXPECT_EQ(lengths.size(), (text.toUtf8().size() + 56) / 57);
        // The last line may be shorter, so it is left out; with no line or a single one the loop
        // doesn't run.
        for (qsizetype i = 0; i + 1 < lengths.size(); ++i)
            EXPECT_EQ(lengths[i], 76);
    }
}

TEST(TextExpansions, AbbreviationsMatchExactly) {
    TempLibrary lib;
    newExpansion(*lib, QStringLiteral("sig"), QStringLiteral("Kind regards"));
    newExpansion(*lib, QStringLiteral("Ünï"), QStringLiteral("unicode"));
    newExpansion(*lib, QStringLiteral("it's"), QStringLiteral("apostrophe"));
    newExpansion(*lib, QStringLiteral("50%"), QStringLiteral("percent"));

    // Near misses in case, surrounding space and length must find nothing. "5%" and "50_" would
    // both match the saved "50%" if the lookup used LIKE, where % and _ are wildcards.
    const struct {
        QString typed;
        std::optional<QString> found;
    } cases[] = {
        {QStringLiteral("sig"), QStringLiteral("Kind regards")},
        {QStringLiteral("SIG"), std::nullopt},
        {QStringLiteral("Sig"), std::nullopt},
        {QStringLiteral(" sig"), std::nullopt},
        {QStringLiteral("sig "), std::nullopt},
        {QStringLiteral("sig\t"), std::nullopt},
        {QStringLiteral("si"), std::nullopt},
        {QStringLiteral("sig2"), std::nullopt},
        {QStringLiteral("Ünï"), QStringLiteral("unicode")},
        {QStringLiteral("üNï"), std::nullopt},
        {QStringLiteral("it's"), QStringLiteral("apostrophe")},
        {QStringLiteral("50%"), QStringLiteral("percent")},
        {QStringLiteral("5%"), std::nullopt},
        {QStringLiteral("50_"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto answer = lib->textExpandForString(c.typed);
        // Once this passes, an answer implies that c.found holds a value, so it can be
        // dereferenced below. The quotes make leading and trailing spaces visible in a failure.
        ASSERT_EQ(answer.has_value(), c.found.has_value()) << '"' << c.typed.toStdString() << '"';
        if (answer) {
            EXPECT_EQ(*answer, expansion(*c.found, QStringLiteral("-1")));
        }
    }
}

TEST(TextExpansions, EmptyAbbreviationFindsOnlyASavedEmptyShortcut) {
    TempLibrary lib;
    const auto unsaved = lib->newExpansionRecord();
    ASSERT_TRUE(unsaved);
    // The new row reads back with an empty shortcut, yet it must not answer to an empty
    // abbreviation until one has been saved for it.
    EXPECT_EQ(lib->textExpandForString(QString()), std::nullopt);
    newExpansion(*lib, QString(), QStringLiteral("from an empty shortcut"), QStringLiteral("3"));
    EXPECT_EQ(lib->textExpandForString(QString()),
              expansion(QStringLiteral("from an empty shortcut"), QStringLiteral("3")));
}

TEST(TextExpansions, OldestRecordWinsASharedShortcut) {
    TempLibrary lib;
    const QString older = newExpansion(*lib, QStringLiteral("dup"), QStringLiteral("older"));
    const QString newer = newExpansion(*lib, QStringLiteral("dup"), QStringLiteral("newer"));
    // Compared as numbers, since as text "10" would sort before "9".
    ASSERT_LT(older.toLongLong(), newer.toLongLong());
    EXPECT_EQ(lib->textExpandForString(QStringLiteral("dup")),
              expansion(QStringLiteral("older"), QStringLiteral("-1")));
    // Saving the newer one again changes nothing; deleting the older one uncovers it.
    ASSERT_TRUE(lib->updateExpansionRecord(QStringLiteral("n"), QStringLiteral("dup"), QStringLiteral("newer 2"),
                                           QStringLiteral("0"), newer));
    EXPECT_EQ(lib->textExpandForString(QStringLiteral("dup")),
              expansion(QStringLiteral("older"), QStringLiteral("-1")));
    ASSERT_TRUE(lib->deleteExpansionRecordWithID(older));
    EXPECT_EQ(lib->textExpandForString(QStringLiteral("dup")),
              expansion(QStringLiteral("newer 2"), QStringLiteral("0")));
    EXPECT_EQ(lib->getExpandedTextRecordForID(older), std::nullopt);
    // The title is "n" because the second save replaced the "Title dup" that newExpansion gave it.
    EXPECT_EQ(lib->getAllExpandedRecords(), (QList<RecordListEntry>{{QStringLiteral("n"), newer}}));
}

TEST(TextExpansions, UnknownRowsReadAsNothingAndChangeNothing) {
    TempLibrary lib;
    const QString kept = newExpansion(*lib, QStringLiteral("k"), QStringLiteral("kept"));
    // Joins the columns of every row into one string, so a change to any of them shows. In SQL a
    // null makes the whole concatenation null and group_concat skips it, so the kept row must have
    // all these columns filled to be seen.
    const auto snapshot = [&] {
        return value(*lib, QStringLiteral("select group_concat(rowid || title || shortcut || textExpanded || "
                                          "cursorposition || UUID) from textexpansion"));
    };
    const QString before = snapshot();
    // "k" is the kept row's shortcut, which must not be taken for a row id.
    for (const QString& missing : {QString(), QStringLiteral("0"), QStringLiteral("999"), QStringLiteral("k")}) {
        EXPECT_EQ(lib->textExpandForID(missing), std::nullopt);
        EXPECT_EQ(lib->getExpandedTextRecordForID(missing), std::nullopt);
        EXPECT_FALSE(lib->updateExpansionRecord(QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("x"),
                                                QStringLiteral("1"), missing));
        EXPECT_FALSE(lib->deleteExpansionRecordWithID(missing));
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(lib->textExpandForID(kept), expansion(QStringLiteral("kept"), QStringLiteral("-1")));
}

TEST(TextExpansions, FailedInsertAnswersNothingRatherThanAnotherRecord) {
    TempLibrary lib;
    const QString existing = newExpansion(*lib, QStringLiteral("x"), QStringLiteral("existing"));
    // The trigger makes each insert fail inside SQLite while reads still work; abort undoes the
    // statement, so no row is left behind.
    ASSERT_TRUE(records::run(*lib, QStringLiteral("create trigger refuse before insert on textexpansion "
                                                  "begin select raise(abort, 'refused'); end")));
    // The connection's last insert still names the existing expansion.
    ASSERT_EQ(QString::number(lib->lastRowID()), existing);
    // An id taken from lastRowID without looking at the insert's result would be the existing
    // row's, and the next save would overwrite that expansion.
    EXPECT_EQ(lib->newExpansionRecord(), std::nullopt);
    EXPECT_EQ(lib->getAllExpandedRecords(), (QList<RecordListEntry>{{QStringLiteral("Title x"), existing}}));
}
