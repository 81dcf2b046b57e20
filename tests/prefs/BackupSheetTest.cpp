/*
 * Drives File ▸ Backup… in a running app, from the menu command through the save dialog to the
 * sheet, and then looks at what is on disk. Answers to the dialogs are queued on a driver before
 * the command is dispatched. The command returns with the sheet open and the copy still to run, so
 * a test can change its step size, cancel it or replace its check before waiting for the sheet to
 * go. Afterwards the files, the messages shown and the library's WAL mode tell whether the backup
 * succeeded or left everything as it was.
 */
#include "LockTestSupport.h"
#include "app/App.h"
#include "mainwindow/mainWindow.h"
#include "platform/SQLiteBackup.h"
#include "prefs/wBackupWindow.h"
#include "store/SnippetsDatabase.h"
#include "ui/MenuCommands.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <sys/stat.h>

namespace {

const QString key = QStringLiteral("vault key");

class BackupSheet : public LockFixture {
protected:
    void SetUp() override {
        LockFixture::SetUp();
        // The driver answers dialogs, but the sheet has to stay up for the tests to act on, so its
        // name goes on the ignore list.
        driver.ignoredNames << QStringLiteral("wBackupWindow");
    }
    void start(bool encrypted) {
        if (encrypted) {
            putEncryptedLibrary(key);
            // Stored before startApp, so the key is already in the keychain when the app opens the
            // library.
            keychain->stored = key;
        } else {
            putPlainLibrary();
        }
        startApp();
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(app->database->isEncripted, encrypted);
    }
    // The key that reads both the library and a backup of it. It asks the running app, so it is
    // valid only between start and stopApp.
    QString libraryKey() const { return app->database->isEncripted ? key : QString(); }

    // File ▸ Backup… with the target chosen in the save dialog; answers the sheet, or null.
    wBackupWindow* backUpTo(const QString& target) {
        // Queued before the dispatch, because the dialogs are answered while that call is still
        // running. The step also stores the name the app suggested in proposedName.
        driver.then(saveAs(target, &proposedName));
        // Only an existing target brings up the question about replacing it. Queued for a new
        // target, the answer would be left over and fail the pending check below.
        if (QFileInfo::exists(target))
            driver.then(answerYes());
        EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileBackup…")));
        EXPECT_EQ(driver.pending(), 0);
        return qobject_cast<wBackupWindow*>(app->wBackUp.data());
    }
    // Names in the folder, hidden ones included: a temporary copy must not be left.
    static QStringList namesIn(const QString& folder) {
        // QDir sorts by name unless told otherwise, so the lists can be compared with fixed ones.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Backups go into a folder of the test's home, so its bytes can be searched with everything else.
    QTemporaryDir targets{QDir::home().filePath(QStringLiteral("backups-XXXXXX"))};
    // Filled in by the save dialog step of backUpTo.
    QString proposedName;
};

TEST_F(BackupSheet, ACompleteBackupOpensWithTheSameRowsAndTheLibrarysKey) {
    // The encrypted one first: then no plain copy lies in the home when its bytes are searched.
    for (const bool encrypted : {true, false}) {
        SCOPED_TRACE(encrypted ? "encrypted library" : "plain library");
        // Each round has its own library and app; the end of the loop stops the app and clears the
        // folder for the next.
        start(encrypted);
        const QString target = targets.filePath(encrypted ? QStringLiteral("sealed") : QStringLiteral("open"));
        // A QPointer turns null when the sheet is destroyed, so it can still be tested after the
        // sheet has deleted itself.
        QPointer<wBackupWindow> sheet = backUpTo(target);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), mainWindow::instanceIfOpen());
        EXPECT_EQ(sheet->Label2->text(),
                  QStringLiteral("Target Backup file will be encrypted if Encryption is enabled on main database."));
        // The time is written with hyphens, as in 14-07-09, which keeps colons out of the file
        // name.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Verbatix Backup \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d$"))
                        .match(proposedName)
                        .hasMatch())
            << proposedName.toStdString();

        ASSERT_TRUE(waitUntilGone(sheet));
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(hasPlainHeader(target), !encrypted);
        EXPECT_EQ(libraryContents(target, libraryKey()), libraryContents(libraryFile(), libraryKey()));
        // A file that cannot be read gives an empty list, so two unreadable files would pass the
        // comparison above.
        EXPECT_FALSE(libraryContents(target, libraryKey()).isEmpty());
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(target).constData(), &info), 0);
        // The mask drops the file type from st_mode and keeps the permission bits; 0600 is read
        // and write for the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "owner only";
        EXPECT_TRUE(app->database->multiUser()) << "WAL is back";
        if (encrypted) {
            EXPECT_TRUE(libraryContents(target, QString()).isEmpty());
            // The search covers the home, with the backup folder in it, so a plain temporary copy
            // left there would be found too.
            EXPECT_EQ(filesContaining(QDir::homePath(), snippetMarker.toUtf8()), QStringList{});
        }
        // The app is stopped first, so it no longer has the library open when the folder is
        // removed.
        stopApp();
        QDir(libraryFolder()).removeRecursively();
    }
    // Exactly the two targets: a temporary copy left by either round would appear as a third name.
    EXPECT_EQ(namesIn(targets.path()), (QStringList{QStringLiteral("open"), QStringLiteral("sealed")}));
}

TEST_F(BackupSheet, AnEditOnScreenIsSavedBeforeTheBackupAndARefusedSaveStopsIt) {
    start(false);
    mainWindow* window = mainWindow::instanceIfOpen();
    ASSERT_NE(window, nullptr);
    window->tSnippet->setFocus();
    window->tSnippet->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->tSnippet, QStringLiteral(" typed-before-backup"));
    // Makes sure there is an unsaved edit; otherwise the checks after the backup would pass
    // without proving anything.
    ASSERT_TRUE(window->ContentsChanged());
    const QString target = targets.filePath(QStringLiteral("settled"));
    QPointer<wBackupWindow> sheet = backUpTo(target);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntilGone(sheet));
    EXPECT_FALSE(window->ContentsChanged());
    // The typed words are in the copy, so the save came before the pages were read.
    EXPECT_TRUE(libraryContents(target, {}).join(QLatin1Char('|')).contains(QStringLiteral("typed-before-backup")));

    // A save the library refuses: the user is told, the edit stays, and no backup starts.
    QTest::keyClicks(window->tSnippet, QStringLiteral(" refused"));
    // The trigger aborts every update of a snippet row, so saving the edit fails while the library
    // can still be read.
    ASSERT_TRUE(app->database->sqlExecute(
        QStringLiteral("create trigger refuse before update on snippets begin select raise(abort, 'full'); end")));
    const QString refused = targets.filePath(QStringLiteral("refused"));
    // backUpTo is not used here because it insists that the queued answers are used up, while a
    // refused save may stop the command before the save dialog.
    driver.then(saveAs(refused));
    EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileBackup…")));
    EXPECT_EQ(app->wBackUp.data(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(refused));
    EXPECT_TRUE(window->ContentsChanged());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.first().startsWith(QStringLiteral("Save Error")))
        << messages.messages.first().toStdString();
}

TEST_F(BackupSheet, CancelLeavesNoFileAndAnOlderBackupUntouched) {
    start(true);
    const QByteArray older = "an older backup";
    const struct {
        const char* name;
        bool olderThere;
    } cases[] = {{"new target", false}, {"an older backup as target", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = targets.filePath(QStringLiteral("copy"));
        // Both rounds use the same name, so anything left by the one before is cleared first.
        QFile::remove(target);
        if (c.olderThere) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(older);
        }
        // With an older file there, backUpTo also agrees to replace it. Even after that yes, the
        // file must survive a cancelled copy.
        QPointer<wBackupWindow> sheet = backUpTo(target);
        ASSERT_TRUE(sheet);
        // Page by page, so there is a step to cancel at.
        sheet->backup->setPagesPerStep(1);
        QTest::mouseClick(sheet->bCancel, Qt::LeftButton);
        // The click sets the flag at once; the sheet itself may go later, which is why the wait
        // follows.
        EXPECT_TRUE(sheet->cancelState);
        ASSERT_TRUE(waitUntilGone(sheet));

        EXPECT_TRUE(messages.messages.isEmpty());
        // Hidden files are listed too, so a half-written temporary copy would fail this.
        EXPECT_EQ(namesIn(targets.path()), c.olderThere ? QStringList{QStringLiteral("copy")} : QStringList{});
        if (c.olderThere) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), older);
        }
        EXPECT_TRUE(app->database->multiUser());
        EXPECT_FALSE(app->checkforpassword());
    }
}

TEST_F(BackupSheet, AFailedCopyIsToldWithItsCodeAndWhyAndLeavesNothing) {
    start(false);
    // A folder of its own, since the test deletes it while the backup is under way.
    QTemporaryDir doomed(QDir::home().filePath(QStringLiteral("doomed-XXXXXX")));
    const QString target = doomed.filePath(QStringLiteral("copy"));
    QPointer<wBackupWindow> sheet = backUpTo(target);
    ASSERT_TRUE(sheet);
    // The target's folder disappears before the first page is copied.
    ASSERT_TRUE(QDir(doomed.path()).removeRecursively());
    ASSERT_TRUE(waitUntilGone(sheet));
    ASSERT_EQ(messages.messages.size(), 1);
    // The message has three parts with blank lines between them: the code, the reason (group 1)
    // and what became of the target (group 2). A dot does not match a line break, so each group is
    // a single line.
    const QRegularExpressionMatch told =
        QRegularExpression(QStringLiteral("^Backup Error with code: \\d+\n\n(.+)\n\n(.+)$"))
            .match(messages.messages.first());
    ASSERT_TRUE(told.hasMatch()) << messages.messages.first().toStdString();
    EXPECT_EQ(told.captured(2), QStringLiteral("Nothing was written to %1.").arg(QDir::toNativeSeparators(target)));
    EXPECT_TRUE(app->database->multiUser());
    // The failing backup must not bring the deleted folder back.
    EXPECT_FALSE(QFileInfo::exists(doomed.path()));
}

TEST_F(BackupSheet, TheLibraryCannotBeItsOwnBackupAndACancelledDialogDoesNothing) {
    start(true);
    // The raw bytes are kept, so that any change to the file shows, not just a change in its rows.
    const QByteArray before = [] {
        QFile file(libraryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The library exists, so backUpTo queues a yes to replacing it as well; the app has to refuse
    // in spite of that answer.
    EXPECT_EQ(backUpTo(libraryFile()), nullptr);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.first().startsWith(QStringLiteral("Backup Error\n\n")));
    QFile file(libraryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(app->database->multiUser());
    // The 12 rows of the test library can still be read, so the app's connection has survived the
    // refusal.
    EXPECT_EQ(app->database->selectValue(QStringLiteral("select count(*) from snippets")), QStringLiteral("12"));

    messages.messages.clear();
    // Closes the save dialog as its Cancel button would, without choosing a file.
    driver.then([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->done(QDialog::Rejected); });
    ASSERT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileBackup…")));
    EXPECT_EQ(app->wBackUp, nullptr);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(app->database->multiUser());
}

// The copy's check holds until the test lets it end, with what it is to find.
struct HeldCheck {
    // Both flags are atomic because the check waits on another thread while the test's thread
    // keeps the window running.
    std::atomic<bool> released{false};
    std::atomic<bool> started{false};
    // Left unset, the copy passes; any text refuses it and becomes the reason shown. It is not
    // atomic, so it has to be set before the check can start.
    QString finding;
    std::function<std::optional<QString>(sqlite3*)> check() {
        // The lambda keeps a pointer to this object, which must therefore live until the check has
        // ended. The tests wait for the sheet to go before their HeldCheck leaves scope.
        return [this](sqlite3*) -> std::optional<QString> {
            started = true;
            // Looks again every 2 ms. If released was set beforehand, the check ends at once.
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return finding;
        };
    }
};

// Checking a large copy takes seconds after the last page: the sheet says so rather than standing at 99%.
TEST_F(BackupSheet, WhileTheCopyIsCheckedTheSheetSaysSo) {
    start(true);
    const QString target = targets.filePath(QStringLiteral("checked"));
    QPointer<wBackupWindow> sheet = backUpTo(target);
    ASSERT_TRUE(sheet);
    HeldCheck held;
    // No events are processed between backUpTo and this line, so the check is in place before the
    // copy can finish.
    sheet->backup->setCopyCheck(held.check());
    // Kept to show below that the text really changes between copying and checking.
    const QString copying = sheet->Label2->text();
    // qWaitFor processes events while it waits, which lets the copy go on until the check has
    // begun, for 20 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.started.load(); }, 20000));
    // The window goes on while the check runs, and shows it.
    QTest::qWait(50);
    EXPECT_EQ(sheet->Label2->text(), QStringLiteral("Checking the copy before it is put in place…"));
    EXPECT_NE(sheet->Label2->text(), copying);
    EXPECT_EQ(sheet->pProgress->maximum(), 0) << "a busy bar, not a share";
    EXPECT_TRUE(sheet->isVisible());
    // The target's name must not exist until the check has passed, so nobody can take an unchecked
    // copy for a backup.
    EXPECT_FALSE(QFileInfo::exists(target));
    // Has to come before the wait: the sheet cannot finish while the check is held.
    held.released = true;
    ASSERT_TRUE(waitUntilGone(sheet));
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(libraryContents(target, key), libraryContents(libraryFile(), key));
}

// A copy the check refuses is told with the caption, why, and what became of the backup at that name.
TEST_F(BackupSheet, ARefusedCopyIsToldWithWhyAndThatTheOldBackupIsKept) {
    start(false);
    const QByteArray older = "an older backup";
    for (const bool olderThere : {true, false}) {
        SCOPED_TRACE(olderThere ? "an older backup at the target" : "a new target");
        // Messages pile up across rounds, and the comparison below expects exactly one.
        messages.messages.clear();
        const QString target = targets.filePath(QStringLiteral("refused"));
        QFile::remove(target);
        if (olderThere) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(older);
        }
        QPointer<wBackupWindow> sheet = backUpTo(target);
        ASSERT_TRUE(sheet);
        HeldCheck held;
        held.finding = QStringLiteral("database disk image is malformed: Page 7: btreeInitPage() returns error code 11");
        // Released in advance, because this test needs the finding and not the pause.
        held.released = true;
        sheet->backup->setCopyCheck(held.check());
        ASSERT_TRUE(waitUntilGone(sheet));

        const QString kept = olderThere ? QStringLiteral("Nothing was written: the old backup %1 is kept as it was.")
                                        : QStringLiteral("Nothing was written to %1.");
        // Code 11 is SQLITE_CORRUPT. The finding is quoted in full, and the last paragraph depends
        // on the target: with an older file there it says that the backup is kept, otherwise that
        // nothing was written.
        EXPECT_EQ(messages.messages,
                  QStringList{QStringLiteral("Backup Error with code: 11\n\nThe copy is damaged: ") + held.finding +
                              QStringLiteral("\n\n") + kept.arg(QDir::toNativeSeparators(target))});
        // In the first round the one name is the older backup, whose bytes are compared next; in
        // the second the folder must be empty.
        EXPECT_EQ(namesIn(targets.path()), olderThere ? QStringList{QStringLiteral("refused")} : QStringList{});
        if (olderThere) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), older);
        }
        EXPECT_TRUE(app->database->multiUser());
    }
}

} // namespace
