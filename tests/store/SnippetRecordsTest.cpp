/*
 * Checks snippet records: their ids and UUIDs, saving, tag links, removal, duplication and the
 * title list. Each library starts empty, so row ids are predictable and appear in the expected
 * values as "1" and "2". Tags live in their own table and tagsforsnippet links them to snippets by
 * row id; a save replaces a snippet's links but leaves the tag rows. The tests act through the
 * store and then compare the tables by SQL, where rows() gives one string per row with the columns
 * joined by '|'.
 */
#include "store/SnippetsDatabase.h"
#include "store/UUIDString.h"
#include "support/TempLibrary.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Upper-case digits in groups of 8, 4, 4, 4 and 12. The 4 opening the third group is the version,
// and the fourth group opens with 8, 9, A or B because the variant's two top bits are 10. The
// anchors rule out braces or other extra text.
const QRegularExpression
    uuidForm(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));

// Decodes the literal as UTF-8, so accents and symbols in the samples arrive intact.
QString one(const char* text) {
    return QString::fromUtf8(text);
}

QStringList texts(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Pins "now" so a save's modification time is known: 2024-03-15 10:30:00 UTC.
const QDateTime pinnedNow(QDate(2024, 3, 15), QTime(10, 30), Qt::UTC);

} // namespace

TEST(UUIDString, IsUpperCaseVersionFourAndNewEveryTime) {
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString uuid = newUUIDString();
        ASSERT_TRUE(uuidForm.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    // A set drops duplicates, so a repeated UUID would leave fewer than 2000.
    EXPECT_EQ(seen.size(), 2000);
}

TEST(SnippetRecords, NewSnippetsGetTheNextRowIdTheDefaultTitleAndAUUID) {
    TempLibrary library;
    EXPECT_EQ(library->newSnippet(), TextPair(one("1"), one("New Snippet")));
    EXPECT_EQ(library->newSnippet(), TextPair(one("2"), one("New Snippet")));

    const QStringList rows = library.rows(QStringLiteral(
        "select title, snippet, styledtext, date = modificationdate, typeof(date), type, UUID from snippets"));
    ASSERT_EQ(rows.size(), 2);
    for (const QString& row : rows) {
        // Six fields are the same for both rows and compared as a block; the seventh is the UUID,
        // which can only be matched by its form. The fourth is "1" when both dates are equal.
        const QStringList fields = row.split(QLatin1Char('|'));
        EXPECT_EQ(fields.mid(0, 6), texts({"New Snippet", "<null>", "<null>", "1", "text", "0"}));
        EXPECT_TRUE(uuidForm.match(fields[6]).hasMatch()) << row.toStdString();
    }
    EXPECT_NE(rows[0], rows[1]); // the UUIDs differ
    EXPECT_EQ(library->retrieveAllRecords(),
              (QList<SnippetListEntry>{{one("1"), one("New Snippet")}, {one("2"), one("New Snippet")}}));
}

TEST(SnippetRecords, SaveStoresTextsUnchangedAndStampsTheTimeInUTC) {
    const QString samples[] = {one("it's \"quoted\""),
                               one("100% of_it"),
                               one("line\nbreaks\r\nkept\n"),
                               one("Ünïcødé ✓ 𝄞"),
                               one("'); drop table snippets; --"),
                               QString()};
    TempLibrary library;
    // The clock answers in local time, so the stored 10:30:00 comes from a conversion to UTC; in a
    // zone one hour ahead, this clock reads 11:30.
    library->setClock([] { return pinnedNow.toLocalTime(); });
    const QString id = library->newSnippet().first;
    const QString created = library.rows(QStringLiteral("select date from snippets")).first();
    for (const QString& sample : samples) {
        SCOPED_TRACE(sample.toStdString());
        // The order is id, text, title, styled text, tags. The same snippet is saved over and
        // over, so the tags read back must be the newest ones alone. The last sample gives a list
        // holding one empty tag, which is not the same as an empty list.
        ASSERT_TRUE(library->saveSnippetForID(id, sample, sample, one("14"), {sample}));
        const SnippetContent content = library->retrieveSnippetForID(id);
        EXPECT_EQ(content.text, sample);
        EXPECT_EQ(content.styledText, one("14"));
        EXPECT_EQ(content.tags, QStringList{sample});
        EXPECT_EQ(library->titleForRowID(id), sample);
        EXPECT_EQ(library->retrieveAllRecords(), (QList<SnippetListEntry>{{id, sample}}));
    }
    // Saving unchanged content still moves the modification time; the creation time never moves.
    EXPECT_EQ(library.rows(QStringLiteral("select date, modificationdate from snippets")),
              QStringList{created + one("|2024-03-15 10:30:00")});
}

TEST(SnippetRecords, SaveLinksTagsByExactTextAndLoadsThemInTheirOrderOfCreation) {
    // Expected after the last save: loaded is what the snippet returns, tagTable the tag rows in
    // order of creation, links the number of link rows. With saves x, y and then y, X, the tags
    // get rows 1, 2 and 3; the second save drops the link to x, so y and X load, 2 links remain
    // and x stays in the table.
    const struct {
        const char* name;
        std::vector<QStringList> saves; // of the same snippet, in turn
        QStringList loaded;
        QStringList tagTable;
        int links;
    } cases[] = {
        {"letter case makes different tags",
         {texts({"Work", "work"})},
         texts({"Work", "work"}),
         texts({"Work", "work"}),
         2},
        {"a repeated text links twice and loads once", {texts({"a", "a"})}, texts({"a"}), texts({"a"}), 2},
        {"blanks are part of the text", {texts({" a ", "a", ""})}, texts({" a ", "a", ""}), texts({" a ", "a", ""}), 3},
        {"a second save reuses existing tags",
         {texts({"x", "y"}), texts({"y", "X"})},
         texts({"y", "X"}),
         texts({"x", "y", "X"}),
         2},
        {"loaded in tag row order, not in the order given",
         {texts({"b"}), texts({"a", "b"})},
         texts({"b", "a"}),
         texts({"b", "a"}),
         2},
        {"an empty list unlinks every tag and keeps them",
         {texts({"k", "l"}), QStringList()},
         QStringList(),
         texts({"k", "l"}),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempLibrary library;
        const QString id = library->newSnippet().first;
        for (const QStringList& tags : c.saves)
            ASSERT_TRUE(library->saveSnippetForID(id, one("text"), one("title"), one("12"), tags));
        EXPECT_EQ(library->retrieveSnippetForID(id).tags, c.loaded);
        EXPECT_EQ(library.rows(QStringLiteral("select tag from tags order by rowid")), c.tagTable);
        EXPECT_EQ(library.rows(QStringLiteral("select count(*) from tagsforsnippet")),
                  QStringList{QString::number(c.links)});
    }
}

TEST(SnippetRecords, MissingRowsReadEmptyAndAreNeverWritten) {
    // The fourth id begins with that of the kept snippet, so it would hit row 1 if it were cut
    // down to its leading number or pasted into the SQL.
    const char* missingIDs[] = {"", "99", "abc", "1; delete from snippets", "-1"};
    TempLibrary library;
    const QString id = library->newSnippet().first;
    ASSERT_TRUE(library->saveSnippetForID(id, one("kept"), one("Kept"), one("12"), texts({"t"})));
    const QStringList before = library.contents();
    for (const char* missing : missingIDs) {
        SCOPED_TRACE(missing);
        const QString rowID = one(missing);
        const SnippetContent content = library->retrieveSnippetForID(rowID);
        EXPECT_TRUE(content.text.isEmpty() && content.styledText.isEmpty() && content.tags.isEmpty());
        EXPECT_EQ(library->titleForRowID(rowID), QString());
        // Uses a tag not stored before, so that a refused save which still created its tag would
        // leave a new row.
        EXPECT_FALSE(library->saveSnippetForID(rowID, one("x"), one("x"), one("12"), texts({"new tag"})));
        EXPECT_FALSE(library->removeEntryWithID(rowID));
        EXPECT_FALSE(library->duplicateSnippetWithID(rowID));
    }
    EXPECT_EQ(library.contents(), before);
}

TEST(SnippetRecords, RemovalTakesTheRowAndItsLinksAndLeavesTheTags) {
    TempLibrary library;
    const QString first = library->newSnippet().first;
    const QString second = library->newSnippet().first;
    ASSERT_TRUE(library->saveSnippetForID(first, one("one"), one("One"), one("12"), texts({"shared", "own"})));
    ASSERT_TRUE(library->saveSnippetForID(second, one("two"), one("Two"), one("12"), texts({"shared"})));

    EXPECT_TRUE(library->removeEntryWithID(first));
    EXPECT_EQ(library->retrieveAllRecords(), (QList<SnippetListEntry>{{second, one("Two")}}));
    // The first save created "shared" as tag 1 and "own" as tag 2. What remains is snippet 2
    // linked to tag 1, while "own" stays without a link.
    EXPECT_EQ(library.rows(QStringLiteral("select snippetid, tagid from tagsforsnippet")), texts({"2|1"}));
    EXPECT_EQ(library.rows(QStringLiteral("select tag from tags order by rowid")), texts({"shared", "own"}));
    EXPECT_EQ(library->retrieveSnippetForID(second).tags, texts({"shared"}));
}

TEST(SnippetRecords, DuplicateCopiesContentAndLinksWithANewUUIDAndFreshDates) {
    TempLibrary library;
    const QString source = library->newSnippet().first;
    ASSERT_TRUE(library->saveSnippetForID(source, one("body"), one("Title"), one("18"), texts({"b", "a", "b"})));
    // Old dates on the source show that the copy gets its own.
    library->sqlExecute(QStringLiteral("update snippets set date='2001-01-01 00:00:00', "
                                       "modificationdate='2002-02-02 00:00:00'"));

    EXPECT_TRUE(library->duplicateSnippetWithID(source));
    EXPECT_EQ(library->retrieveAllRecords(),
              (QList<SnippetListEntry>{{source, one("Title")}, {one("2"), one("Title")}}));
    const SnippetContent copy = library->retrieveSnippetForID(one("2"));
    EXPECT_EQ(copy.text, one("body"));
    EXPECT_EQ(copy.styledText, one("18"));
    EXPECT_EQ(copy.tags, texts({"b", "a"}));
    // The repeated "b" gives the source three links, two of them to the same tag. Loading shows
    // that tag once, so the link rows themselves are compared.
    EXPECT_EQ(library.rows(QStringLiteral("select tagid from tagsforsnippet where snippetid=2")),
              library.rows(QStringLiteral("select tagid from tagsforsnippet where snippetid=1")));

    const QStringList rows = library.rows(QStringLiteral("select UUID, date = modificationdate, date > '2020' "
                                                         "from snippets order by rowid"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0].section(QLatin1Char('|'), 0, 0), rows[1].section(QLatin1Char('|'), 0, 0));
    // Leaves out the UUID and looks at the copy's dates: equal to each other and later than 2020.
    // Dates in this form sort correctly as text. Copied from the source, they would give "0|0",
    // since 2001 and 2002 differ and both lie before 2020.
    EXPECT_EQ(rows[1].section(QLatin1Char('|'), 1), one("1|1"));
}

TEST(SnippetRecords, TheListReadsEveryTitleAsLoadingThatSnippetAloneReadsIt) {
    TempLibrary library;
    // Stored bytes as another program may have written them: a leading byte-order mark, bytes that are no UTF-8,
    // a title cut inside a character followed by one that starts with the rest of it, no title at all.
    const char* titles[] = {"x'EFBBBF6C656164696E67'", "x'6F6B20C3A920E282AC20F09F9880'", "x'61FF62C0AF63'",
                            "x'637574E282'",          "x'AC7265737420'",                  "x''",
                            "NULL",                   "x'F09F98'"};
    for (const char* title : titles) {
        // The value is put into the SQL as a blob literal, because a bound QString could not carry
        // invalid UTF-8. The cast keeps the bytes and makes them text; NULL stays NULL.
        ASSERT_TRUE(library->sqlExecute(
            QStringLiteral("insert into snippets(title, UUID) values(cast(%1 as text), 'u')").arg(QLatin1String(title))));
    }
    // A very long title, 210000 bytes in UTF-8 at three bytes per character. It becomes row 9.
    library->sqlExecute(QStringLiteral("insert into snippets(title, UUID) values(?, 'u')"),
                        {QString(70000, QChar(0x4E2D))});

    const QList<SnippetListEntry> list = library->retrieveAllRecords();
    ASSERT_EQ(list.size(), qsizetype(std::size(titles)) + 1);
    for (qsizetype row = 0; row < list.size(); ++row) {
        EXPECT_EQ(list[row].first, QString::number(row + 1));
        // Both ways of reading must agree even on damaged bytes, or a snippet would be listed
        // under one title and opened under another.
        EXPECT_EQ(list[row].second, library->titleForRowID(list[row].first)) << "row " << row;
    }
    EXPECT_EQ(list[0].second, QString(QChar(0xFEFF)) + QStringLiteral("leading"));
    EXPECT_EQ(list[1].second, one("ok é € 😀"));
    // This title follows the one cut inside a character. Each must be decoded by itself: if the
    // bytes of both ran together, they would form one valid character and no replacement character
    // would stand here. The two entries must therefore stay neighbours.
    EXPECT_EQ(list[4].second.left(1), QString(QChar::ReplacementCharacter));
    EXPECT_EQ(list[8].second, QString(70000, QChar(0x4E2D)));
}
