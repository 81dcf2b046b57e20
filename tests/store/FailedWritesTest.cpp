/*
 * Makes changes to a library whose writes fail, and checks that each call reports the failure and
 * leaves the contents as they were. The failures come from triggers that refuse a statement in the
 * middle, a full disk, a read-only file and a read-only folder. The tests fill a fresh
 * TempLibrary, record its contents, bring on the failure, run a change and compare. The row ids
 * and tag names in the changes table rely on what fill creates, so the two have to be altered
 * together.
 */
#include "store/SnippetsDatabase.h"
#include "support/FailingWrites.h"
#include "support/TempLibrary.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

QString one(const char* text) {
    return QString::fromUtf8(text);
}

struct Change {
    const char* name;
    // Answers true when the change went through, which lets the tests treat calls with different
    // results alike.
    std::function<bool(SnippetsDatabase&)> run;
};

// Every change the store makes, each as the windows would ask for it. Snippet 1 carries tags 1 and 2.
const Change changes[] = {
    {"save",
     [](SnippetsDatabase& db) {
         // Keeps one tag, drops tag 2 and adds two. Under the triggers of the first test,
         // unlinking tag 2 and inserting boom are both refused.
         return db.saveSnippetForID(one("1"), one("new text"), one("New title"), one("20"),
                                    {one("kept"), one("fresh"), one("boom")});
     }},
    {"removal",
     [](SnippetsDatabase& db) {
         return db.removeEntryWithID(one("1"));
     }},
    {"duplicate",
     [](SnippetsDatabase& db) {
         // The copy gets an id above the two that fill makes, which is how the refuseCopy trigger
         // knows its links.
         return db.duplicateSnippetWithID(one("1"));
     }},
    {"tag creation",
     [](SnippetsDatabase& db) {
         // Each pair is a tag's name and its id: creation leaves the id empty, renaming gives
         // both, deletion leaves the name empty.
         return db.createTags({{one("n1"), {}}, {one("boom"), {}}});
     }},
    {"tag renaming",
     [](SnippetsDatabase& db) {
         // Tag 1 can be renamed and tag 2 cannot, so a change that is not undone as a whole would
         // leave tag 1 with its new name.
         return db.updateTags({{one("renamed"), one("1")}, {one("boom"), one("2")}});
     }},
    {"tag deletion",
     [](SnippetsDatabase& db) {
         return db.deleteTags({{{}, one("1")}, {{}, one("2")}});
     }},
    {"new snippet",
     [](SnippetsDatabase& db) {
         // newSnippet answers a pair whose first part is the new id; an empty id means that no
         // snippet was made.
         return !db.newSnippet().first.isEmpty();
     }},
    {"preference",
     [](SnippetsDatabase& db) {
         return db.setPreferenceFor(one("idle"), one("5"));
     }},
};

// Gives snippet 1 the tags kept (1) and other (2), and snippet 2 the tag other alone, so tag 2 is
// shared. The ids hold only for a library that is still empty.
void fill(SnippetsDatabase& db) {
    db.registerPreferences();
    const QString id = db.newSnippet().first;
    ASSERT_TRUE(db.saveSnippetForID(id, one("old text"), one("Old"), one("12"), {one("kept"), one("other")}));
    const QString second = db.newSnippet().first;
    ASSERT_TRUE(db.saveSnippetForID(second, one("second"), one("Second"), one("12"), {one("other")}));
}

} // namespace

TEST(FailedWrites, AChangeThatFailsHalfwayLeavesNothingOfItself) {
    // Each trigger refuses one statement in the middle of a change, after others have run.
    const char* refusals =
        "create trigger refuseTag before insert on tags when new.tag='boom' begin select raise(abort,'refused'); end;"
        "create trigger refuseRename before update on tags when new.tag='boom' begin select raise(abort,'refused'); "
        "end;"
        "create trigger refuseUnlink before delete on tagsforsnippet when old.tagid=2 begin "
        "select raise(abort,'refused'); end;"
        "create trigger refuseCopy before insert on tagsforsnippet when new.snippetid>2 begin "
        "select raise(abort,'refused'); end;";
    for (const Change& change : changes) {
        if (QByteArray("new snippet preference").contains(change.name))
            continue; // single statements: nothing to be half done
        SCOPED_TRACE(change.name);
        TempLibrary library;
        fill(*library);
        ASSERT_TRUE(library->sqlExecute(QString::fromLatin1(refusals)));
        // Recorded once the triggers are in, so that both readings come from the same schema.
        const QStringList before = library.contents();

        EXPECT_FALSE(change.run(*library));
        EXPECT_TRUE(library->error());
        EXPECT_EQ(library.contents(), before);
        EXPECT_FALSE(library->inTransaction());
    }
}

TEST(FailedWrites, AFullDiskLosesNothingCommittedAndTheLibraryGoesOnWorking) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TempLibrary library;
        fill(*library);
        const QStringList before = library.contents();
        {
            // The disk is full only within this block; the reading of the contents has to work
            // meanwhile.
            DiskFull full;
            EXPECT_FALSE(change.run(*library));
            EXPECT_TRUE(library->error());
            EXPECT_FALSE(library->inTransaction());
            EXPECT_EQ(library.contents(), before);
        }
        // A new connection shows what is in the file, not what the old one held in memory.
        EXPECT_EQ(library.reopen().isConnected(), true);
        EXPECT_EQ(library.contents(), before);
        // "boom" is an ordinary tag here, so every change now goes through.
        EXPECT_TRUE(change.run(*library));
        EXPECT_NE(library.contents(), before);
    }
}

TEST(FailedWrites, AReadOnlyLibraryFileOpensForReadingAndRefusesEveryChange) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TempLibrary library;
        fill(*library);
        const QStringList before = library.contents();
        // Permissions are checked when a file is opened, so a connection that stayed open could go
        // on writing.
        library.close();
        {
            ReadOnly readOnly({library.path()});
            SnippetsDatabase& db = library.reopen();
            ASSERT_TRUE(db.isConnected()) << db.errorMessage().toStdString();
            EXPECT_EQ(db.retrieveAllRecords().size(), 2);
            EXPECT_FALSE(change.run(db));
            EXPECT_TRUE(db.error());
            EXPECT_EQ(library.contents(), before);
            library.close();
        }
        library.reopen();
        EXPECT_EQ(library.contents(), before);
    }
}

TEST(FailedWrites, ALibraryInAReadOnlyFolderReportsAConnectionErrorAndStaysAsItWas) {
    TempLibrary library;
    fill(*library);
    const QStringList before = library.contents();
    library.close();
    {
        // SQLite needs its -wal and -shm files beside a database in WAL mode. With the folder
        // locked too they cannot be made, so here even reading fails, unlike with a locked file
        // alone.
        ReadOnly readOnly({library.path(), library.folder()});
        SnippetsDatabase& db = library.reopen();
        EXPECT_FALSE(db.isConnected());
        EXPECT_TRUE(db.error());
        EXPECT_FALSE(db.errorMessage().isEmpty());
        EXPECT_TRUE(db.retrieveAllRecords().isEmpty());
        EXPECT_FALSE(db.saveSnippetForID(one("1"), one("x"), one("x"), one("12"), {}));
    }
    library.reopen();
    EXPECT_EQ(library.contents(), before);
}
