/*
 * Checks how unlockLibrary finds the key of an encrypted library: the keychain's item first, then
 * a single prompt, without writing to the keychain. Each case makes a small library in its own
 * folder, lets a first connect without a key run, and hands the library, a fake keychain and a
 * counting prompt to the function. Files that are plain or damaged have to come back untouched,
 * with neither keychain nor prompt asked.
 */
#include "prefs/LibraryUnlock.h"

#include "platform/SQLiteDatabase.h"
#include "support/FakeKeychain.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

const QString key = QStringLiteral("right key");

// The key is set before the file is created, so the first page is already written with it. An
// empty key makes a plain library, as the second test needs.
QString makeLibrary(const TempFolder& folder, const QString& withKey) {
    const QString path = folder.filePath(QStringLiteral("Snippets.sql"));
    SQLiteDatabase db;
    db.setDatabaseFile(path);
    db.setEncryptionKey(withKey);
    EXPECT_TRUE(db.createDatabaseFile());
    EXPECT_TRUE(db.sqlExecute(QStringLiteral("create table snippets(title); insert into snippets values('a')")));
    return path;
}

} // namespace

// A prompt count of 1 in the wrong-entry rows shows that the function does not ask again.
TEST(LibraryUnlock, TakesTheKeyFromTheKeychainElseFromOnePrompt) {
    const struct {
        const char* name;
        std::optional<QString> stored;
        bool keychainRunning;
        QString typed;
        UnlockOutcome outcome;
        int prompts;
    } cases[] = {
        {"key in the keychain", key, true, QString(), UnlockOutcome::Unlocked, 0},
        {"typed with blanks around it", std::nullopt, true, QStringLiteral("  right key "), UnlockOutcome::Unlocked, 1},
        {"stale key in the keychain, then typed", QStringLiteral("old key"), true, key, UnlockOutcome::Unlocked, 1},
        {"no keychain service, typed", key, false, key, UnlockOutcome::Unlocked, 1},
        {"other letter case typed", std::nullopt, true, QStringLiteral("Right Key"), UnlockOutcome::WrongPassword, 1},
        {"nothing typed", std::nullopt, true, QString(), UnlockOutcome::WrongPassword, 1},
        {"stale key, wrong entry", QStringLiteral("old key"), true, QStringLiteral("guess"),
         UnlockOutcome::WrongPassword, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        SQLiteDatabase library;
        library.setDatabaseFile(makeLibrary(folder, key));
        // The failed connect without a key is the state in which unlockLibrary takes over.
        ASSERT_FALSE(library.connect());
        FakeKeychain keychain;
        keychain.stored = c.stored;
        keychain.available = c.keychainRunning;
        int prompts = 0;
        const UnlockOutcome outcome = unlockLibrary(library, keychain, [&] {
            ++prompts;
            return c.typed;
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(library.isConnected(), c.outcome == UnlockOutcome::Unlocked);
        if (c.outcome == UnlockOutcome::Unlocked) {
            EXPECT_TRUE(library.encryptionKey().matches(key));
            EXPECT_EQ(library.selectValue(QStringLiteral("select title from snippets")), QStringLiteral("a"));
        }
        // Even a stale item stays as it is: a key that was typed and worked is not stored in its
        // place.
        EXPECT_EQ(keychain.writes + keychain.deletes, 0);
    }
}

TEST(LibraryUnlock, LeavesPlainAndDamagedFilesToTheOpenStep) {
    TempFolder folder;
    // The explicit length keeps the NUL at the end of the header. With a plain header and filler
    // behind it, the file counts as damaged, not as encrypted.
    QByteArray damaged("SQLite format 3\0", 16);
    damaged += QByteArray(2048, '\x5A');
    folder.write(QStringLiteral("damaged.sql"), damaged);
    const QString paths[] = {makeLibrary(folder, QString()), folder.filePath(QStringLiteral("damaged.sql"))};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        SQLiteDatabase library;
        library.setDatabaseFile(path);
        const bool connected = library.connect();
        FakeKeychain keychain;
        keychain.stored = key;
        int prompts = 0;
        // The comma expression counts the call and answers an empty entry.
        EXPECT_EQ(unlockLibrary(library, keychain, [&] { return ++prompts, QString(); }), UnlockOutcome::NotEncrypted);
        EXPECT_EQ(prompts, 0);
        EXPECT_EQ(keychain.reads, 0);
        EXPECT_EQ(library.isConnected(), connected);
        // The result of the earlier connect, good or bad, has to be left for the caller to handle.
        EXPECT_EQ(library.error(), !connected);
    }
}
