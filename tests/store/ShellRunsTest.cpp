/*
 * Checks the life of stored shell runs: adding, reading, updating, listing, deleting, and reading
 * a value whose Base64 lines end in Windows breaks. The tests go through the store's methods and
 * use plain SQL for what those do not return, such as the UUID and the encoded text. A run is
 * known by its row id as text, which lastRunID reads right after the insert.
 */
#include "RecordTestSupport.h"
#include "store/Base64Lines.h"
#include "support/TempLibrary.h"

#include <gtest/gtest.h>

using namespace records;

namespace {

QString lastRunID(SnippetsDatabase& db) {
    return value(db, QStringLiteral("select max(rowid) from shellRuns"));
}

QString uuidOf(SnippetsDatabase& db, const QString& id) {
    return value(db, QStringLiteral("select UUID from shellRuns where rowid = ?"), {id});
}

} // namespace

TEST(ShellRuns, TitlesAndRunTextsComeBackExactly) {
    TempLibrary lib;
    EXPECT_TRUE(lib->getAllShellRuns().isEmpty());
    QList<RecordListEntry> expected;
    for (const QString& run : awkwardTexts()) {
        // The running number keeps the titles apart, so the final list comparison also proves the
        // order of adding.
        const QString title = QStringLiteral("Run's \"%1\" – ü").arg(expected.size());
        ASSERT_TRUE(lib->newShellRun(title, run));
        const QString id = lastRunID(*lib);
        expected.append({title, id});
        // The optional tells a stored empty run, the first sample, from a missing row, which gives
        // nullopt.
        EXPECT_EQ(lib->getShellRunWithID(id), std::make_optional(TextPair{title, run}));

        // 57 bytes fill one Base64 line; more take several.
        const QString stored = value(*lib, QStringLiteral("select shellrun from shellRuns where rowid = ?"), {id});
        const QList<qsizetype> lengths = lineLengths(stored);
        // Rounds up to whole lines, counting UTF-8 bytes and not characters: 0 bytes give 56 / 57
        // = 0 lines, 57 give 1, and the 100-character sample gives 156 / 57 = 2.
        EXPECT_EQ(lengths.size(), (run.toUtf8().size() + 56) / 57) << run.toStdString();
        for (qsizetype i = 0; i + 1 < lengths.size(); ++i)
            EXPECT_EQ(lengths[i], 76);
    }
    EXPECT_EQ(lib->getAllShellRuns(), expected);
}

TEST(ShellRuns, UpdateTakesRunTextFirstAndTitleLast) {
    TempLibrary lib;
    ASSERT_TRUE(lib->newShellRun(QStringLiteral("Title"), QStringLiteral("echo one##_VALUE_##1")));
    const QString id = lastRunID(*lib);
    const QString uuid = uuidOf(*lib, id);

    // All three arguments are strings, so the compiler would not notice a changed order; the id
    // stands in the middle.
    ASSERT_TRUE(lib->updateShellRunWithID(QStringLiteral("echo two##_VALUE_##0"), id, QStringLiteral("Renamed")));
    EXPECT_EQ(lib->getShellRunWithID(id),
              std::make_optional(TextPair{QStringLiteral("Renamed"), QStringLiteral("echo two##_VALUE_##0")}));
    EXPECT_EQ(uuidOf(*lib, id), uuid);
    EXPECT_EQ(lib->getAllShellRuns(), (QList<RecordListEntry>{{QStringLiteral("Renamed"), id}}));
}

TEST(ShellRuns, DeletedRunsAreGoneAndAreNeverUpdatedBackIntoLife) {
    TempLibrary lib;
    // The deleted run is not the newest: SQLite hands the highest row id out again.
    ASSERT_TRUE(lib->newShellRun(QStringLiteral("deleted"), QStringLiteral("pwd")));
    const QString deleted = lastRunID(*lib);
    ASSERT_TRUE(lib->newShellRun(QStringLiteral("kept"), QStringLiteral("ls")));
    const QString kept = lastRunID(*lib);
    const QString oldUUID = uuidOf(*lib, deleted);
    EXPECT_TRUE(lib->shellRunIDStillValid(deleted));

    EXPECT_TRUE(lib->deleteShellRunWithID(deleted));
    EXPECT_FALSE(lib->shellRunIDStillValid(deleted));
    EXPECT_EQ(lib->getShellRunWithID(deleted), std::nullopt);
    EXPECT_FALSE(lib->updateShellRunWithID(QStringLiteral("whoami"), deleted, QStringLiteral("back")));
    EXPECT_EQ(lib->getAllShellRuns(), (QList<RecordListEntry>{{QStringLiteral("kept"), kept}}));

    // Stored anew, as the shell window does after finding its run deleted.
    ASSERT_TRUE(lib->newShellRun(QStringLiteral("back"), QStringLiteral("whoami")));
    // The deleted run had row 1 and the kept one has row 2, so the new run gets 3 and the old id
    // stays invalid.
    const QString again = lastRunID(*lib);
    EXPECT_NE(again, deleted);
    EXPECT_NE(uuidOf(*lib, again), oldUUID);

    for (const QString& missing : {QString(), QStringLiteral("0"), QStringLiteral("999"), QStringLiteral("x")}) {
        EXPECT_FALSE(lib->shellRunIDStillValid(missing));
        EXPECT_EQ(lib->getShellRunWithID(missing), std::nullopt);
        EXPECT_FALSE(lib->deleteShellRunWithID(missing));
    }
    EXPECT_EQ(lib->getAllShellRuns().size(), 2);
}

TEST(ShellRuns, ReadsRunsStoredWithWindowsLineBreaks) {
    TempLibrary lib;
    const QString run = QStringLiteral("cd ~/projects/verbatix##_VALUE_##1##_ITEM_##make -j6 all##_VALUE_##1##_ITEM_##"
                                       "echo \"fertig – ü\"##_VALUE_##0");
    QString crlf = Base64Lines::encodeText(run);
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The run is longer than 57 bytes, so its encoding has a break to replace. With a shorter text
    // the test would prove nothing, hence the check.
    ASSERT_TRUE(crlf.contains(QStringLiteral("\r\n")));
    // Written past newShellRun, which would encode the text itself. The namespace is spelled out
    // because the local variable run hides the function.
    ASSERT_TRUE(records::run(*lib, QStringLiteral("insert into shellRuns(title, shellrun) values('old', ?)"), {crlf}));
    EXPECT_EQ(lib->getShellRunWithID(lastRunID(*lib)), std::make_optional(TextPair{QStringLiteral("old"), run}));
}
