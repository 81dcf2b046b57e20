/*
 * Checks how edits to the tag list are worked out and written. TagChanges::between compares the
 * loaded tags with the edited rows and sorts the differences into deleted, renamed and created;
 * writeTo then applies them to the database. The first test needs no library, the second follows
 * one commit through to the stored rows, and the third makes one kind of statement fail and
 * expects the contents to be unchanged.
 */
#include "tags/TagChanges.h"

#include "store/SnippetsDatabase.h"
#include "support/TempLibrary.h"

#include <gtest/gtest.h>

namespace {

// "text:id" pairs; "text:" is a row added in the editor.
QList<TagEntry> tags(std::initializer_list<const char*> entries) {
    QList<TagEntry> list;
    for (const char* entry : entries) {
        const QString text = QString::fromUtf8(entry);
        // The part before the first colon is the text and the rest is the id: "old:2" gives "old"
        // and "2", "fresh:" gives "fresh" and an empty id. A tag text with a colon in it cannot be
        // written this way.
        list.append({text.section(QLatin1Char(':'), 0, 0), text.section(QLatin1Char(':'), 1)});
    }
    return list;
}

TEST(TagChanges, ComparesTheRowsWithTheLoadedTags) {
    // Rows are matched by id, not by text: loading a:1 and ending with a row "a:" is one deletion
    // and one creation, although the text is the same. A deleted entry carries its loaded text, a
    // renamed one its new text with the old id, and a created one an empty id.
    const struct {
        const char* what;
        QList<TagEntry> original;
        QList<TagEntry> rows;
        QList<TagEntry> deleted;
        QList<TagEntry> renamed;
        QList<TagEntry> created;
    } cases[] = {
        {"nothing loaded, nothing changed", {}, {}, {}, {}, {}},
        {"unchanged", tags({"a:1", "b:2"}), tags({"a:1", "b:2"}), {}, {}, {}},
        {"a change of letter case alone is a rename",
         tags({"a:1", "b:2"}),
         tags({"A:1", "b:2"}),
         {},
         tags({"A:1"}),
         {}},
        {"renames follow the loaded order",
         tags({"a:1", "b:2", "c:3"}),
         tags({"z:3", "y:2", "a:1"}),
         {},
         tags({"y:2", "z:3"}),
         {}},
        {"a removed row is deleted with its loaded text", tags({"a:1", "b:2"}), tags({"b:2"}), tags({"a:1"}), {}, {}},
        {"renamed, then removed: deleted, the new text never written", tags({"a:1"}), {}, tags({"a:1"}), {}, {}},
        {"new rows are created from the bottom up",
         tags({"a:1"}),
         tags({"a:1", "m:", "b:"}),
         {},
         {},
         tags({"b:", "m:"})},
        {"deleting a tag and adding its text again", tags({"a:1"}), tags({"a:"}), tags({"a:1"}), {}, tags({"a:"})},
        {"a rename onto another row's text is written as it is",
         tags({"a:1", "b:2"}),
         tags({"a:1", "a:2"}),
         {},
         tags({"a:2"}),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TagChanges changes = TagChanges::between(c.original, c.rows);
        // List equality includes order, so these checks also fix the sequence of the entries: new
        // rows m and b, from top to bottom, must come out as b, m.
        EXPECT_EQ(changes.deleted, c.deleted);
        EXPECT_EQ(changes.renamed, c.renamed);
        EXPECT_EQ(changes.created, c.created);
    }
}

TEST(TagChanges, WritesDeletionsThenRenamesThenNewTags) {
    TempLibrary library;
    const QString id = library->newSnippet().first;
    ASSERT_TRUE(library->saveSnippetForID(id, QStringLiteral("t"), QStringLiteral("t"), {},
                                          {QStringLiteral("old"), QStringLiteral("keep")}));
    const QList<TagEntry> original = library->retrieveAllTags(); // keep:2, old:1
    // "old" goes with its link; "keep" takes the name "old" and keeps its link; "fresh" is new and unlinked.
    const TagChanges changes = TagChanges::between(original, tags({"old:2", "fresh:"}));
    EXPECT_TRUE(changes.writeTo(library.database()));
    // Row 1 is gone, row 2 was renamed in place and so kept its id, and the new tag got id 3.
    EXPECT_EQ(library.rows(QStringLiteral("select rowid, tag from tags order by rowid")),
              (QStringList{QStringLiteral("2|old"), QStringLiteral("3|fresh")}));
    // The snippet had both tags. The one name left comes from its link to row 2, which now reads
    // "old".
    EXPECT_EQ(library->retrieveSnippetForID(id).tags, QStringList{QStringLiteral("old")});
}

// The library refuses one kind of statement (as a full disk or a read-only file would): the whole
// commit is undone, whichever of its steps failed.
TEST(TagChanges, ALibraryThatRefusesAnyStepKeepsEveryTagAsItWas) {
    const struct {
        const char* refused;
        const char* trigger;
    } cases[] = {
        {"deleting", "before delete on tags begin select raise(abort, 'refused'); end"},
        {"unlinking", "before delete on tagsforsnippet begin select raise(abort, 'refused'); end"},
        {"renaming", "before update on tags begin select raise(abort, 'refused'); end"},
        {"adding", "before insert on tags begin select raise(abort, 'refused'); end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        // A new library for each case, because the trigger stays in the database and would also
        // refuse the statements of the next case.
        TempLibrary library;
        const QString id = library->newSnippet().first;
        // The snippet must carry "old": a delete trigger fires per deleted row, so the unlinking
        // case needs a link row to refuse.
        ASSERT_TRUE(library->saveSnippetForID(id, QStringLiteral("t"), QStringLiteral("t"), {},
                                              {QStringLiteral("old"), QStringLiteral("keep")}));
        ASSERT_TRUE(library->sqlExecute(QStringLiteral("create trigger refuse ") + QString::fromUtf8(c.trigger)));
        // Taken once the trigger exists, so that writeTo alone stands between the two readings.
        const QStringList before = library.contents();
        // This one edit deletes old:1 with its link, renames row 2 and adds "fresh", which gives
        // each of the four triggers something to refuse.
        const TagChanges changes = TagChanges::between(library->retrieveAllTags(), tags({"renamed:2", "fresh:"}));
        EXPECT_FALSE(changes.writeTo(library.database()));
        // In SQLite, raise(abort) undoes only the failing statement and leaves earlier ones of the
        // same transaction standing. Refusing the insert therefore shows that the deletion and the
        // rename before it are taken back as well.
        EXPECT_EQ(library.contents(), before);
    }
}

} // namespace
