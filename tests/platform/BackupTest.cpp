/*
 * Tests how a library is copied to a backup file, on real databases in temporary folders, both
 * plain and encrypted. A backup is driven in one of three ways: run() copies to the end, step()
 * copies a part per call, and start() leaves the steps to the event loop. Library sets up the
 * source and its reference dump, while Recorder takes down what the backup reports and can cancel
 * from a progress report. Finished copies are compared with the source, and listings of the backup
 * folder show that a backup which did not finish leaves nothing new there.
 */
#include "LibraryFixture.h"
#include "platform/SQLiteBackup.h"
#include "platform/SQLiteBackupInterface.h"
#include "platform/SQLiteDatabase.h"
#include "support/DamagedLibrary.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <thread>
#include <vector>

namespace {

const QString key = QStringLiteral("backup key ü");
const QString backupName = QStringLiteral("Verbatix Backup 2016-03-01 18-05-09");

// Keeps the backup's reports for the checks. By default it cancels nothing; a test sets cancelAt
// to decide at each progress report, or merely to act between steps, and onEnd to leave its event
// loop on either ending.
struct Recorder : SQLiteBackupInterface {
    std::vector<double> percents;
    int completions = 0;
    std::vector<int> errors;
    std::function<bool(int call)> cancelAt = [](int) {
        return false;
    };
    std::function<void()> onEnd = [] {
    };

    // The report is stored before cancelAt is asked, so the number it gets counts from 1: "call ==
    // 2" means the second report.
    void progress(double percent, bool& cancel) override {
        percents.push_back(percent);
        cancel = cancelAt(int(percents.size()));
    }
    void complete() override {
        ++completions;
        onEnd();
    }
    void error(int code) override {
        errors.push_back(code);
        onEnd();
    }
};

// The order of the members matters: path and backups are built from folder, and db, declared after
// it, is destroyed while the folder still exists. Library and backups lie in separate folders, so
// a listing of backups shows only what was put there.
struct Library {
    TempFolder folder;
    QString path = folder.filePath(QStringLiteral("library/Snippets.sql"));
    QString backups = folder.filePath(QStringLiteral("backups"));
    SQLiteDatabase db;
    QMap<QString, QStringList> original;
    explicit Library(bool encrypted = false) {
        QDir().mkpath(folder.filePath(QStringLiteral("library")));
        QDir().mkpath(backups);
        LibraryFixture::create(db, path, 300);
        if (encrypted) {
            EXPECT_TRUE(db.encrypt(SecretKey(key)));
        }
        // Taken after the encryption, as the reference both for the copies and for the library
        // itself, which a backup must not change.
        original = LibraryFixture::dump(db);
    }
    QString target() const { return QDir(backups).filePath(backupName); }
};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the file on a connection of its own and gives false if connect() fails, as it must with
// the wrong key. rows is filled only after a successful connect().
bool opensWith(const QString& path, const QString& withKey, QMap<QString, QStringList>* rows = nullptr) {
    SQLiteDatabase copy;
    copy.setDatabaseFile(path);
    copy.setEncryptionKey(withKey);
    if (!copy.connect())
        return false;
    if (rows)
        *rows = LibraryFixture::dump(copy);
    return true;
}

} // namespace

TEST(Backup, CopiesPlainAndEncryptedLibrariesInStepsIntoAnOwnerOnlyFile) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        Library lib(encrypted);
        Recorder recorder;
        SQLiteBackup backup(lib.db, lib.target(), &recorder);
        // Small steps, so that the copy takes more than two of them and its progress can be
        // followed.
        backup.setPagesPerStep(8);
        ASSERT_TRUE(backup.run()) << backup.errorMessage().toStdString();

        EXPECT_EQ(recorder.completions, 1);
        EXPECT_TRUE(recorder.errors.empty());
        ASSERT_GT(recorder.percents.size(), 2u);
        EXPECT_TRUE(std::is_sorted(recorder.percents.begin(), recorder.percents.end()));
        EXPECT_GE(recorder.percents.front(), 0.0);
        // The last report need not be 100, but percent() must be once run() has succeeded.
        EXPECT_LE(recorder.percents.back(), 100.0);
        EXPECT_EQ(backup.percent(), 100.0);

        QMap<QString, QStringList> copied;
        EXPECT_TRUE(opensWith(lib.target(), encrypted ? key : QString(), &copied));
        EXPECT_EQ(copied, lib.original);
        EXPECT_EQ(SQLiteDatabase::isEncryptedFile(lib.target()), encrypted);
        if (encrypted) {
            EXPECT_FALSE(opensWith(lib.target(), QString()));
            // The marker text must not be readable in any file below the folder, which covers the
            // library and its side files as well as the copy.
            EXPECT_EQ(LibraryFixture::filesContaining(lib.folder.path(), LibraryFixture::marker), QStringList());
        }
        EXPECT_EQ(LibraryFixture::mode(lib.target()), 0600);
        EXPECT_EQ(LibraryFixture::allFiles(lib.backups), QStringList{backupName});
        // The connection is not multi-user while a backup runs, as a later test checks from a
        // progress report, so by now it must have been switched back.
        EXPECT_TRUE(lib.db.multiUser());
        EXPECT_EQ(LibraryFixture::dump(lib.db), lib.original);
    }
}

// Each turn of the event loop copies for the time budget, then the program goes on: a budget that outlasts the
// copy does it all in one turn, one too small for a second step takes a turn per step.
TEST(Backup, StartCopiesStepsForItsTimeBudgetBetweenTurnsOfTheEventLoop) {
    for (const int budget : {600000, 0}) {
        SCOPED_TRACE(budget);
        Library lib;
        Recorder recorder;
        int turns = 0;
        std::vector<int> turnOfStep;
        QEventLoop loop;
        recorder.onEnd = [&loop] {
            loop.quit();
        };
        recorder.cancelAt = [&](int) {
            turnOfStep.push_back(turns);
            return false;
        };
        // A timer with interval 0 fires once in each turn of the event loop, so turns counts the
        // turns.
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
        turn.start(0);
        SQLiteBackup backup(lib.db, lib.target(), &recorder);
        backup.setPagesPerStep(4);
        ASSERT_TRUE(backup.start(budget));
        // Ends the loop after a minute if the backup never does; the state check then fails
        // instead of the test hanging.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();

        ASSERT_EQ(backup.state(), SQLiteBackup::State::Completed) << backup.errorMessage().toStdString();
        ASSERT_GT(turnOfStep.size(), 2u);
        // With budget 0 the reports must lie in different turns: five reports span at least four
        // turns from first to last, hence size - 1. With the large budget the first and the last
        // share one turn.
        if (budget > 0)
            EXPECT_EQ(turnOfStep.front(), turnOfStep.back()) << "one turn";
        else
            EXPECT_GE(turnOfStep.back() - turnOfStep.front(), int(turnOfStep.size()) - 1) << "a turn per step";
        EXPECT_TRUE(lib.db.multiUser());
    }
}

TEST(Backup, StartReturnsAtOnceAndCopiesWhatIsWrittenWhileItRuns) {
    Library lib(true);
    Recorder recorder;
    QEventLoop loop;
    recorder.onEnd = [&loop] {
        loop.quit();
    };
    recorder.cancelAt = [&lib](int call) {
        // The program goes on writing between steps.
        if (call == 1) {
            // Written through the library's own connection in the middle of the copy; the row must
            // still be in the finished backup.
            EXPECT_TRUE(lib.db.sqlExecute(QStringLiteral("insert into tags(tag) values('written meanwhile')")));
        }
        EXPECT_FALSE(lib.db.multiUser());
        return false;
    };
    SQLiteBackup backup(lib.db, lib.target(), &recorder);
    backup.setPagesPerStep(16);
    ASSERT_TRUE(backup.start(1));
    EXPECT_EQ(backup.state(), SQLiteBackup::State::Running);
    // start() only arranges the work: no step has run before the event loop does, and nothing
    // bears the target's name yet.
    EXPECT_TRUE(recorder.percents.empty());
    EXPECT_FALSE(QFile::exists(lib.target()));
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_EQ(backup.state(), SQLiteBackup::State::Completed) << backup.errorMessage().toStdString();
    EXPECT_EQ(recorder.completions, 1);
    EXPECT_GT(recorder.percents.size(), 2u);
    EXPECT_TRUE(lib.db.multiUser());
    QMap<QString, QStringList> copied;
    ASSERT_TRUE(opensWith(lib.target(), key, &copied));
    EXPECT_TRUE(
        copied.value(QStringLiteral("tags")).join(QLatin1Char('\n')).contains(QStringLiteral("written meanwhile")));
}

TEST(Backup, AStoppedBackupLeavesNoFileAndAnOlderBackupUntouched) {
    // stop gets the unique_ptr itself because the third case destroys the backup while it runs;
    // the state is then not checked, as there is no object left to ask. A stop by the caller is no
    // error, so errors is 0 in each case.
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<SQLiteBackup>&, Recorder&)> stop;
        SQLiteBackup::State ending;
        int errors;
    } cases[] = {
        {"cancelled from the progress report",
         [](std::unique_ptr<SQLiteBackup>& backup, Recorder& recorder) {
             recorder.cancelAt = [](int call) {
                 return call == 2;
             };
             EXPECT_FALSE(backup->run());
         },
         SQLiteBackup::State::Cancelled, 0},
        {"cancelled between steps",
         [](std::unique_ptr<SQLiteBackup>& backup, Recorder&) {
             backup->step();
             backup->cancel();
         },
         SQLiteBackup::State::Cancelled, 0},
        {"dropped while running",
         [](std::unique_ptr<SQLiteBackup>& backup, Recorder&) {
             backup->step();
             backup.reset();
         },
         SQLiteBackup::State::Cancelled, 0},
    };
    for (const auto& c : cases) {
        for (const bool encrypted : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (encrypted ? ", encrypted" : ", plain"));
            Library lib(encrypted);
            const QByteArray older("an older backup");
            QFile existing(lib.target());
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write(older);
            existing.close();

            Recorder recorder;
            auto backup = std::make_unique<SQLiteBackup>(lib.db, lib.target(), &recorder);
            backup->setPagesPerStep(8);
            c.stop(backup, recorder);
            if (backup) {
                EXPECT_EQ(backup->state(), c.ending);
            }
            EXPECT_EQ(recorder.completions, 0);
            EXPECT_EQ(int(recorder.errors.size()), c.errors);
            // Destroys the backup in the other cases too, so the files are judged after its
            // destructor has run.
            backup.reset();

            QFile kept(lib.target());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), older);
            EXPECT_EQ(LibraryFixture::allFiles(lib.backups), QStringList{backupName});
            EXPECT_TRUE(lib.db.multiUser());
            EXPECT_EQ(LibraryFixture::dump(lib.db), lib.original);
        }
    }
}

TEST(Backup, ALibraryClosedDuringTheCopyEndsInAnErrorWithoutAFile) {
    Library lib;
    Recorder recorder;
    SQLiteBackup backup(lib.db, lib.target(), &recorder);
    backup.setPagesPerStep(8);
    // One step of 8 pages must leave the copy unfinished, so that closing the library hits it
    // midway.
    ASSERT_EQ(backup.step(), SQLiteBackup::State::Running);
    lib.db.close();
    EXPECT_EQ(backup.step(), SQLiteBackup::State::Failed);
    EXPECT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.completions, 0);
    EXPECT_EQ(LibraryFixture::allFiles(lib.backups), QStringList());
}

TEST(Backup, RefusesTheLibraryItselfAndItsJournalsAsTarget) {
    Library lib;
    const QString library = lib.path;
    const QString link = lib.folder.filePath(QStringLiteral("backups/link to library"));
    ASSERT_TRUE(QFile::link(library, link));
    // The library by its own path, by a path with ".." and by a symbolic link; the three names
    // SQLite gives its side files; then a folder, and a path in a folder that does not exist.
    const QString targets[] = {
        library,
        lib.folder.filePath(QStringLiteral("backups/../library/Snippets.sql")),
        link,
        library + QStringLiteral("-wal"),
        library + QStringLiteral("-shm"),
        library + QStringLiteral("-journal"),
        lib.backups,
        lib.folder.filePath(QStringLiteral("no such folder/backup")),
    };
    const QStringList filesBefore = LibraryFixture::allFiles(lib.folder.path());
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        Recorder recorder;
        SQLiteBackup backup(lib.db, target, &recorder);
        EXPECT_FALSE(backup.begin());
        EXPECT_FALSE(backup.run());
        EXPECT_EQ(backup.state(), SQLiteBackup::State::Failed);
        EXPECT_FALSE(backup.errorMessage().isEmpty());
        // A refusal before the copy starts is told by the return value and errorMessage() alone;
        // the receiver's error() is for a backup that fails on the way.
        EXPECT_TRUE(recorder.percents.empty());
        EXPECT_TRUE(recorder.errors.empty());
    }
    EXPECT_EQ(LibraryFixture::allFiles(lib.folder.path()), filesBefore);
    EXPECT_EQ(LibraryFixture::dump(lib.db), lib.original);
    EXPECT_TRUE(lib.db.multiUser());
}

TEST(Backup, RemovesOnlyThePartialCopiesAKilledBackupLeftBesideTheTarget) {
    Library lib;
    // A partial copy is called "." + backup name + ".part-" + six characters, with an optional
    // journal ending. The other files each miss that by one point: five or seven characters,
    // another backup's name, no leading dot, or "rewrite" in place of "part".
    const QString prefix = QStringLiteral(".") + backupName + QStringLiteral(".part-");
    const QStringList ours = {prefix + QStringLiteral("Ab12Cd"), prefix + QStringLiteral("Ab12Cd-journal"),
                              prefix + QStringLiteral("999999-wal")};
    const QStringList others = {prefix + QStringLiteral("Ab12C"), prefix + QStringLiteral("Ab12Cde"),
                                QStringLiteral(".Other backup.part-Ab12Cd"),
                                backupName + QStringLiteral(".part-Ab12Cd"),
                                QStringLiteral(".") + backupName + QStringLiteral(".rewrite-Ab12Cd")};
    for (const QString& name : ours + others) {
        QFile file(QDir(lib.backups).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left by a killed run");
    }
    SQLiteBackup backup(lib.db, lib.target());
    ASSERT_TRUE(backup.run()) << backup.errorMessage().toStdString();
    QStringList expected = others;
    expected << backupName;
    expected.sort();
    EXPECT_EQ(LibraryFixture::allFiles(lib.backups), expected);
}

TEST(Backup, WritersRacingTheCopyStillGiveACompleteConsistentCopy) {
    // Each write adds a snippet and its tag link in one transaction, so a copy taken between two
    // commits has exactly one link per added snippet.
    Library lib;
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    // Each writer opens its own connection, so the two compete for the file as separate programs
    // would.
    auto writer = [&](int id) {
        SQLiteDatabase db;
        db.setDatabaseFile(lib.path);
        if (!db.connect())
            return;
        for (int i = 0; !stop; ++i) {
            // BEGIN IMMEDIATE takes the write lock at once, so a writer that finds the library
            // busy fails here and not halfway. The && chain stops at the first statement that
            // fails, and the ROLLBACK then clears what was begun. last_insert_rowid() is the
            // snippet just added.
            const bool ok =
                db.sqlExecute(QStringLiteral("BEGIN IMMEDIATE")) &&
                db.sqlExecute(QStringLiteral("insert into snippets(title, snippet) values('w%1-%2', "
                                             "'added while the backup ran')")
                                  .arg(id)
                                  .arg(i)) &&
                db.sqlExecute(QStringLiteral("insert into tagsforsnippet values(last_insert_rowid(), 9)")) &&
                db.commit();
            if (ok)
                ++written;
            else
                db.sqlExecute(QStringLiteral("ROLLBACK"));
        }
    };
    std::thread first(writer, 1), second(writer, 2);
    const int originalSnippets = lib.original.value(QStringLiteral("snippets")).size();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(lib.target());
        SQLiteBackup backup(lib.db, lib.target());
        backup.setPagesPerStep(4);
        ASSERT_TRUE(backup.run()) << backup.errorMessage().toStdString();
        SQLiteDatabase copy;
        copy.setDatabaseFile(lib.target());
        ASSERT_TRUE(copy.connect());
        EXPECT_EQ(copy.selectValue(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        // Each added snippet has one link to tag 9, so the number of links must equal the number
        // added. This needs a library that starts without links to that tag.
        const int added = copy.selectValue(QStringLiteral("select count(*) from snippets")).toInt() - originalSnippets;
        EXPECT_EQ(copy.selectValue(QStringLiteral("select count(*) from tagsforsnippet where tagid = 9")).toInt(),
                  added);
        // Equal counts could also come from one link too many and one too few, so this looks for a
        // new snippet without a link. New ones are told by rowid, which takes the original rows to
        // be numbered from 1 without gaps.
        EXPECT_EQ(copy.selectValue(QStringLiteral("select count(*) from snippets s where s.rowid > %1 and not exists "
                                                  "(select 1 from tagsforsnippet l where l.snippetid = s.rowid)")
                                       .arg(originalSnippets)),
                  QStringLiteral("0"));
    }
    stop = true;
    first.join();
    second.join();
    // Without a single successful write the rounds would have raced nothing.
    EXPECT_GT(written.load(), 0);
    EXPECT_EQ(LibraryFixture::allFiles(lib.backups), QStringList{backupName});
}

// A library read through another library's log, whose pages parse, gives a copy that fails SQLite's integrity
// check: the backup ends in an error and the older backup of the same name stays as it was.
TEST(Backup, ADamagedCopyNeverReplacesAnOlderBackup) {
    Library lib;
    ASSERT_TRUE(SQLiteBackup(lib.db, lib.target()).run());
    const QByteArray older = fileBytes(lib.target());
    ASSERT_FALSE(older.isEmpty());
    lib.db.close();
    {
        TempFolder folder;
        SQLiteDatabase other;
        LibraryFixture::create(other, folder.filePath(QStringLiteral("other.sql")), 300);
        ASSERT_TRUE(other.sqlExecute(QStringLiteral("update snippets set title = 'other ' || title")));
        other.close();
        ASSERT_TRUE(plantAnotherLibrarysLog(lib.path, other.databaseFile()));
    }
    // Opening succeeds, so the damage has to be found by the backup itself.
    ASSERT_TRUE(lib.db.connect()) << lib.db.errorMessage().toStdString();

    Recorder recorder;
    SQLiteBackup backup(lib.db, lib.target(), &recorder);
    EXPECT_FALSE(backup.run());
    EXPECT_EQ(backup.state(), SQLiteBackup::State::Failed);
    EXPECT_EQ(backup.errorCode(), SQLITE_CORRUPT);
    EXPECT_TRUE(backup.errorMessage().contains(QStringLiteral("malformed"))) << backup.errorMessage().toStdString();
    EXPECT_EQ(recorder.completions, 0);
    EXPECT_EQ(recorder.errors, std::vector<int>{SQLITE_CORRUPT});
    // Compared inside EXPECT_TRUE so that a failure does not print two whole database files.
    EXPECT_TRUE(fileBytes(lib.target()) == older) << "the older backup was replaced";
    EXPECT_EQ(LibraryFixture::allFiles(lib.backups), QStringList{backupName});
}

// After the last page the copy is checked, which takes seconds on a large library: the receiver hears of it once,
// progress reports go on meanwhile, and a cancel then still stops the backup without a file.
TEST(Backup, TellsWhenTheCopyIsCheckedAndACancelThenStillStopsIt) {
    for (const bool cancelWhileChecking : {false, true}) {
        SCOPED_TRACE(cancelWhileChecking ? "cancelled while checking" : "checked and put in place");
        Library lib(true);
        struct Events : Recorder {
            QStringList seen;
            void checking() override { seen << QStringLiteral("checking"); }
        } recorder;
        // The test's own check holds until checkReleased is set, which keeps the backup in its
        // checking phase for as long as the test needs. It runs on another thread than step(), so
        // the flags are atomic.
        std::atomic<bool> checkStarted{false}, checkReleased{false};
        recorder.cancelAt = [&](int) {
            recorder.seen << QStringLiteral("progress");
            if (!recorder.seen.contains(QStringLiteral("checking")) || !cancelWhileChecking)
                return false;
            checkReleased = true;
            return true;
        };
        recorder.onEnd = [&] {
            recorder.seen << (recorder.completions ? QStringLiteral("complete") : QStringLiteral("error"));
        };
        SQLiteBackup backup(lib.db, lib.target(), &recorder);
        backup.setPagesPerStep(8);
        backup.setCopyCheck([&](sqlite3*) -> std::optional<QString> {
            checkStarted = true;
            while (!checkReleased)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return QString();
        });
        // Whatever fails here, the held check ends before the backup waits for it.
        const auto letGo = qScopeGuard([&] { checkReleased = true; });
        // Also ends when the backup leaves the Running state, so a check that never starts fails
        // the next assertion instead of looping forever.
        while (!checkStarted && backup.step() == SQLiteBackup::State::Running) {
        }
        ASSERT_TRUE(checkStarted.load());
        // With a cancel, the first of these steps reports progress once and ends the backup, which
        // gives "checking", "progress" below. Without one, the three steps must return while the
        // check is still held, and their reports make up the three counted further down.
        for (int i = 0; i < 3 && backup.state() == SQLiteBackup::State::Running; ++i)
            backup.step();
        const QStringList copying = recorder.seen.mid(0, recorder.seen.indexOf(QStringLiteral("checking")));
        EXPECT_GT(copying.size(), 2);
        EXPECT_EQ(copying, QStringList(copying.size(), QStringLiteral("progress")));
        if (cancelWhileChecking) {
            EXPECT_EQ(backup.state(), SQLiteBackup::State::Cancelled);
            EXPECT_EQ(recorder.seen.mid(copying.size()),
                      (QStringList{QStringLiteral("checking"), QStringLiteral("progress")}));
            EXPECT_EQ(LibraryFixture::allFiles(lib.backups), QStringList());
        } else {
            EXPECT_EQ(backup.state(), SQLiteBackup::State::Running);
            checkReleased = true;
            EXPECT_TRUE(backup.run()) << backup.errorMessage().toStdString();
            const QStringList rest = recorder.seen.mid(copying.size());
            EXPECT_EQ(rest.count(QStringLiteral("checking")), 1);
            EXPECT_EQ(rest.front(), QStringLiteral("checking"));
            EXPECT_EQ(rest.back(), QStringLiteral("complete"));
            EXPECT_GE(rest.count(QStringLiteral("progress")), 3) << "progress goes on while the copy is checked";
            EXPECT_TRUE(opensWith(lib.target(), key));
        }
        EXPECT_TRUE(lib.db.multiUser());
    }
}
