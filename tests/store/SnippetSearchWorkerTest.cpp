#include "store/SnippetSearchWorker.h"

#include "platform/SQLiteBackup.h"
#include "platform/SQLiteBackupInterface.h"
#include "support/TempFolder.h"
#include "support/TempLibrary.h"
#include "tags/SnippetFixture.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Every answer the worker delivers, in order.
struct Answers {
    QList<SnippetSearchAnswer> delivered;
    explicit Answers(SnippetSearchWorker& worker) {
        QObject::connect(&worker, &SnippetSearchWorker::answered,
                         [this](const SnippetSearchAnswer& answer) { delivered.append(answer); });
    }
    bool waitFor(qsizetype count) {
        return QTest::qWaitFor([&] { return delivered.size() >= count; }, 60000);
    }
};

QList<SnippetListEntry> storeAnswer(SnippetsDatabase& library, const SearchRequest& r) {
    return library.searchSnippetsForText(r.text, r.scope, r.dateRange, r.sortField, r.descending);
}

const SearchRequest requests[] = {
    {"", "All", "Any Date", "Creation Date", false},
    {"recipes", "All", "Any Date", "Title", true},
    {"RECIPES", "Tag", "Any Date", "Title", false},
    {"p%a", "Title", "Any Date", "Title", false},
    {"_asta", "All", "Any Date", "Modification Date", false},
    {"it's", "Text", "Any Date", "Title", false},
    {"e%e%zq", "All", "Any Date", "Title", false},
    {"", "All", "Last Week", "Modification Date", true},
    {"", "All", "2016-02-19 00:00:00#2016-02-21 00:00:00", "Title", false},
    {"pasta", "Everything", "Any Date", "Title", false},
    {"CAFÉ", "Title", "Any Date", "Title", false},
    {"ελληνικά", "All", "Any Date", "Title", false},
    {"ПРИВЕТ", "Text", "Any Date", "Title", false},
    {"_ΛΛΗΝ%", "All", "Any Date", "Title", false},
};

// Snippets in other scripts, beside the fixture's, and what the searches above in those scripts find.
const FixtureSnippet otherScripts[] = {
    {"Café crème", "στην οδός", {}, "2015-01-01 10:00:00", "2016-03-01 09:00:00"},
    {"Ελληνικά", "Привет, мир", {}, "2015-01-01 10:00:00", "2016-03-02 09:00:00"},
};

} // namespace

// The second connection lists what the store's own query lists, on a plain and on an encrypted library.
TEST(SnippetSearchWorker, AnswersAsTheStoreDoes) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        TempLibrary library;
        fillFixture(*library);
        for (const FixtureSnippet& snippet : otherScripts)
            addSnippet(*library, snippet);
        if (encrypted) {
            ASSERT_TRUE(library->encrypt(SecretKey(QStringLiteral("open sesame"))));
        }
        SnippetSearchWorker worker;
        Answers answers(worker);
        for (const SearchRequest& request : requests) {
            SCOPED_TRACE(request.text.toStdString() + " in " + request.scope.toStdString());
            const quint64 ticket = worker.start(*library, request);
            ASSERT_TRUE(answers.waitFor(answers.delivered.size() + 1));
            EXPECT_EQ(answers.delivered.last().ticket, ticket);
            ASSERT_TRUE(answers.delivered.last().rows.has_value());
            EXPECT_EQ(*answers.delivered.last().rows, storeAnswer(*library, request));
        }
        for (const auto& [text, scope, found] : {std::tuple{"CAFÉ", "Title", "Café crème"},
                                                 {"ελληνικά", "All", "Ελληνικά"},
                                                 {"ПРИВЕТ", "Text", "Ελληνικά"}}) {
            const SearchRequest request{QString::fromUtf8(text), QString::fromUtf8(scope), QStringLiteral("Any Date"),
                                        QStringLiteral("Title"), false};
            EXPECT_EQ(titlesOf(storeAnswer(*library, request)), QStringList(QString::fromUtf8(found))) << text;
        }
    }
}

// A search started or cancelled after another means the other's answer is never delivered.
TEST(SnippetSearchWorker, OnlyTheNewestSearchIsAnswered) {
    TempLibrary library;
    fillFixture(*library);
    SnippetSearchWorker worker;
    Answers answers(worker);

    worker.start(*library, requests[0]);
    worker.start(*library, requests[1]);
    worker.cancel();
    EXPECT_FALSE(worker.isBusy());
    const quint64 newest = worker.start(*library, requests[2]);
    EXPECT_TRUE(worker.isBusy());
    ASSERT_TRUE(answers.waitFor(1));
    // Anything the older ones could still deliver would have come before this answer.
    QTest::qWait(50);
    ASSERT_EQ(answers.delivered.size(), 1);
    EXPECT_EQ(answers.delivered[0].ticket, newest);
    EXPECT_EQ(*answers.delivered[0].rows, storeAnswer(*library, requests[2]));
    EXPECT_FALSE(worker.isBusy());

    // Taken while waiting, an answer is not delivered a second time.
    const quint64 waited = worker.start(*library, requests[3]);
    const auto answer = worker.waitForAnswer(60000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ticket, waited);
    QTest::qWait(50);
    EXPECT_EQ(answers.delivered.size(), 1);
}

// Encrypting or decrypting writes a new file: the worker must read that one, not the file it had open.
TEST(SnippetSearchWorker, FollowsTheLibraryThroughEncryptionAndDecryption) {
    TempLibrary library;
    fillFixture(*library);
    SnippetSearchWorker worker;
    Answers answers(worker);
    const SearchRequest everything = requests[0];
    worker.start(*library, everything);
    ASSERT_TRUE(answers.waitFor(1));

    const std::function<bool()> rewrites[] = {
        [&] { return library->encrypt(SecretKey(QStringLiteral("first key"))); },
        [&] { return library->decrypt(); },
    };
    for (const auto& rewrite : rewrites) {
        ASSERT_TRUE(rewrite());
        library->newSnippet();
        worker.start(*library, everything);
        ASSERT_TRUE(answers.waitFor(answers.delivered.size() + 1));
        ASSERT_TRUE(answers.delivered.last().rows.has_value());
        EXPECT_EQ(*answers.delivered.last().rows, storeAnswer(*library, everything));
    }
}

namespace {

// Notes whether the library had left the write-ahead log while the copy ran.
struct JournalDuringBackup : SQLiteBackupInterface {
    SnippetsDatabase& library;
    QStringList modes;
    explicit JournalDuringBackup(SnippetsDatabase& db) : library(db) {}
    void progress(double, bool&) override { modes << library.selectValue(QStringLiteral("PRAGMA journal_mode")); }
    void complete() override { modes << library.selectValue(QStringLiteral("PRAGMA journal_mode")); }
    void error(int) override {}
};

} // namespace

// The worker's connection outlives a search (an encrypted library's key is derived once), and is closed when a
// backup needs the library alone: the copy runs outside the write-ahead log, which then comes back.
TEST(SnippetSearchWorker, KeepsItsConnectionUntilABackupNeedsTheLibraryAlone) {
    TempLibrary library;
    fillFixture(*library);
    library->newSnippet();
    library->setPreferenceFor(QStringLiteral("font"), QStringLiteral("Mono"));
    SnippetSearchWorker worker;
    Answers answers(worker);
    worker.start(*library, requests[1]);
    ASSERT_TRUE(answers.waitFor(1));
    EXPECT_FALSE(library->setMultiUser(false)) << "the worker's connection is still open";
    EXPECT_EQ(library->selectValue(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));

    TempFolder folder;
    JournalDuringBackup journal(*library);
    SQLiteBackup backup(*library, folder.filePath(QStringLiteral("copy.sql")), &journal);
    backup.setPagesPerStep(1);
    ASSERT_TRUE(backup.run()) << backup.errorMessage().toStdString();
    ASSERT_FALSE(journal.modes.isEmpty());
    EXPECT_EQ(journal.modes.first(), QStringLiteral("delete"));
    EXPECT_EQ(library->selectValue(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));

    // The next search opens the connection again.
    worker.start(*library, requests[1]);
    ASSERT_TRUE(answers.waitFor(2));
    ASSERT_TRUE(answers.delivered.last().rows.has_value());
    EXPECT_EQ(*answers.delivered.last().rows, storeAnswer(*library, requests[1]));
}

// A rewrite or a backup needs the library alone: a search running when it starts is stopped, searches asked for
// meanwhile wait, and each is answered once it has ended, from the library as it is then.
TEST(SnippetSearchWorker, ARewriteOrABackupStopsTheSearchesAndTheyAreAnsweredAfterIt) {
    const SecretKey key(QStringLiteral("key"));
    const struct {
        const char* name;
        bool encrypted;
        std::function<bool(SnippetsDatabase&, const std::function<void()>& meanwhile)> change;
    } cases[] = {
        {"encrypt", false,
         [&key](SnippetsDatabase& library, const auto&) {
             return library.encrypt(key.copy());
         }},
        {"decrypt", true,
         [](SnippetsDatabase& library, const auto&) {
             return library.decrypt();
         }},
        {"backup", false,
         [](SnippetsDatabase& library, const std::function<void()>& meanwhile) {
             TempFolder folder;
             JournalDuringBackup journal(library);
             SQLiteBackup backup(library, folder.filePath(QStringLiteral("copy.sql")), &journal);
             backup.setPagesPerStep(1);
             if (!backup.begin())
                 return false;
             meanwhile();
             // The copy ran outside the log, which then came back.
             return backup.run() && !journal.modes.isEmpty() && journal.modes.first() == QLatin1String("delete") &&
                    library.multiUser();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempLibrary library;
        fillFixture(*library);
        if (c.encrypted) {
            ASSERT_TRUE(library->encrypt(key.copy()));
        }
        SnippetSearchWorker worker;
        Answers answers(worker);
        // The first search runs until something stops it, as a long scan does.
        std::atomic<int> started{0};
        std::atomic<bool> giveUp{false};
        worker.setSearchStartHook([&](const std::atomic<bool>& stop) {
            if (started++ == 0) {
                while (!stop && !giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const SearchRequest* asked = &requests[1];
        quint64 newest = worker.start(*library, *asked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return started > 0; }, 60000));

        const bool changed = c.change(*library, [&] {
            asked = &requests[2];
            newest = worker.start(*library, *asked);
        });
        giveUp = true;
        EXPECT_TRUE(changed) << library->errorMessage().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.delivered.isEmpty() && !worker.isBusy(); }, 60000));
        EXPECT_EQ(answers.delivered.last().ticket, newest);
        ASSERT_TRUE(answers.delivered.last().rows.has_value());
        EXPECT_EQ(*answers.delivered.last().rows, storeAnswer(*library, *asked));
    }
}
