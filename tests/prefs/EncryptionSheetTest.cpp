/*
 * Drives the encryption sheet as a user would and checks what becomes of the library file, the
 * running program and the keychain. The fixture starts the program on a plain library and keeps
 * its rows; a test opens the sheet through the menu command, types, clicks, and compares the file
 * with those rows. Two tests go below the sheet and call LibraryRewriteProgress::run with a change
 * of their own, held by semaphores until the event loop has turned. Sheets go through deferred
 * deletion, so posted events are delivered before a QPointer is checked for null.
 */
#include "LockTestSupport.h"
#include "mainwindow/mainWindow.h"
#include "prefs/LibraryRewriteProgress.h"
#include "prefs/wEncrypt.h"
#include "store/SnippetsDatabase.h"
#include "support/FailingWrites.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// Compared as whole strings with the recorded messages, so the title, the blank line and the text
// have to match to the letter.
const QString emptyPassword = QStringLiteral("Password field is empty\n\nThe Password field cannot be left blank.");
const QString differentPasswords = QStringLiteral("Please, type the same password in both textfields.");

class EncryptionSheet : public LockFixture {
protected:
    // The library has to lie in place before startApp opens it. The rows are read after the start,
    // so whatever the start itself writes is part of the baseline, and they must not be empty: two
    // empty lists would compare equal and prove nothing.
    void SetUp() override {
        LockFixture::SetUp();
        // The tests hold the sheet themselves, so the driver must not take it for a window that
        // needs a step.
        driver.ignoredNames << QStringLiteral("wEncrypt");
        putPlainLibrary();
        startApp();
        contentsBefore = libraryContents(libraryFile(), QString());
        ASSERT_FALSE(contentsBefore.isEmpty());
    }

    // File ▸ Encrypt: the sheet over the main window.
    wEncrypt* openSheet() {
        // The command returns with the sheet open, which is then found by its type among the main
        // window's children. The keychain box has to start unchecked. A null answer is left to the
        // caller to check.
        EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileEncrypt")));
        auto* sheet = mainWindow::instanceIfOpen()->findChild<wEncrypt*>();
        EXPECT_NE(sheet, nullptr);
        if (sheet) {
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
            EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Encrypt Verbatix"));
            EXPECT_FALSE(sheet->cbSaveKeychain->isChecked());
        }
        return sheet;
    }
    void fill(wEncrypt* sheet, const QString& password, const QString& confirmation, bool keep) {
        QTest::keyClicks(sheet->tPassword, password);
        QTest::keyClicks(sheet->tPasswordConfirm, confirmation);
        sheet->cbSaveKeychain->setChecked(keep);
    }
    // Clicks OK and lets a closing sheet go.
    void ok(wEncrypt* sheet) {
        QTest::mouseClick(sheet->PushButton1, Qt::LeftButton);
        // A closing sheet is deleted through a posted event, which would otherwise wait for the
        // event loop. Delivering it here lets the caller's QPointer tell at once whether the sheet
        // went or stayed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Looks at three things that could drift apart: the program's own flag, the first bytes of the
    // file, and the rows read without a key.
    void expectStillPlain() {
        EXPECT_FALSE(app->database->isEncripted);
        EXPECT_TRUE(hasPlainHeader(libraryFile()));
        EXPECT_EQ(libraryContents(libraryFile(), QString()), contentsBefore);
    }

    QStringList contentsBefore;
};

// The message shows which check comes first: an empty password confirmed with "word" is told as
// empty, not as different, while "word" with an empty confirmation is told as different. Three
// blanks count as empty, since the password is trimmed.
TEST_F(EncryptionSheet, RefusedEntriesLeaveTheLibraryAndTheSheetAsTheyWere) {
    const struct {
        const char* name;
        QString password;
        QString confirmation;
        QString message;
    } cases[] = {
        {"empty", QString(), QString(), emptyPassword},
        {"blanks only", QStringLiteral("   "), QStringLiteral("   "), emptyPassword},
        {"empty but confirmed", QString(), QStringLiteral("word"), emptyPassword},
        {"different", QStringLiteral("one"), QStringLiteral("two"), differentPasswords},
        {"letter case differs", QStringLiteral("Word"), QStringLiteral("word"), differentPasswords},
        {"confirmation empty", QStringLiteral("word"), QString(), differentPasswords},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        QPointer<wEncrypt> sheet = openSheet();
        ASSERT_TRUE(sheet);
        // The box is checked in each row, so a keychain write made before the entries are checked
        // would show up in the counters below.
        fill(sheet, c.password, c.confirmation, true);
        ok(sheet);
        EXPECT_EQ(messages.messages, QStringList{c.message});
        ASSERT_TRUE(sheet) << "the sheet stays open";
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->tPassword->text(), c.password);
        EXPECT_EQ(sheet->tPasswordConfirm->text(), c.confirmation);
        expectStillPlain();
        EXPECT_EQ(keychain->writes + keychain->deletes, 0);

        // Sent to the sheet after the refusal, to show that a refused entry does not stop it from
        // being left, and to clear the way for the next row's findChild.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull()) << "Escape is Cancel";
    }
    expectStillPlain();
}

// Both fields match and the box is checked, so OK would have gone through: what keeps the library
// plain here is the Cancel button alone.
TEST_F(EncryptionSheet, CancelChangesNothing) {
    QPointer<wEncrypt> sheet = openSheet();
    fill(sheet, QStringLiteral("word"), QStringLiteral("word"), true);
    QTest::mouseClick(sheet->PushButton2, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    expectStillPlain();
    EXPECT_EQ(keychain->writes + keychain->deletes, 0);
}

// Follows one password through its whole life: typed with blanks, used as the key of the file,
// stored in the keychain, then typed again at the lock and at a new start.
TEST_F(EncryptionSheet, OkEncryptsTheWholeLibraryWithTheTrimmedPassword) {
    QPointer<wEncrypt> sheet = openSheet();
    // Blanks at either end are no part of the password, in either field.
    fill(sheet, QStringLiteral("  Open sesame "), QStringLiteral("Open sesame"), true);
    // Has to exist before the click, because the rewrite runs and ends inside ok(). Afterwards the
    // progress window is gone and only the watch still knows what it showed.
    RewriteWatch watch;
    ok(sheet);
    EXPECT_GT(watch.turns, 0);
    EXPECT_EQ(watch.label, QStringLiteral("Encrypting the library…"));
    EXPECT_TRUE(watch.modal);
    EXPECT_TRUE(watch.busyBar);
    EXPECT_TRUE(watch.busyCursor);
    // The busy cursor is an override on the whole application, so one left on the stack would
    // outlive the sheet.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(app->database->isEncripted);

    EXPECT_FALSE(hasPlainHeader(libraryFile()));
    // Three reads of the same file: the trimmed key gives the old rows, no key gives none, and the
    // entry with its blanks gives none either. The last one fails if the blanks were made part of
    // the key.
    EXPECT_EQ(libraryContents(libraryFile(), QStringLiteral("Open sesame")), contentsBefore);
    EXPECT_TRUE(libraryContents(libraryFile(), QString()).isEmpty()) << "no key, no rows";
    EXPECT_TRUE(libraryContents(libraryFile(), QStringLiteral("  Open sesame ")).isEmpty());
    // The open connection goes on with the new key.
    EXPECT_EQ(app->database->selectValue(QStringLiteral("select count(*) from snippets")), QStringLiteral("12"));
    EXPECT_EQ(keychain->stored, QStringLiteral("Open sesame"));
    // Searches the files of the home folder, not just the library, so a plain copy left behind by
    // the rewrite would be found too.
    EXPECT_EQ(filesContaining(QDir::homePath(), snippetMarker.toUtf8()), QStringList{})
        << "no snippet text is readable in any file of the test's home";

    // The enabled states are read from the menu items, which are brought up to date by the
    // refresh.
    MenuCommands::instance()->refresh();
    EXPECT_FALSE(MainMenuBar::instance()->item(QStringLiteral("FileEncrypt"))->isEnabled());
    EXPECT_TRUE(MainMenuBar::instance()->item(QStringLiteral("FileDecrypt"))->isEnabled());
    EXPECT_TRUE(MainMenuBar::instance()->item(QStringLiteral("FileBackup…"))->isEnabled());

    // The password given to the sheet opens the lock, and the next start.
    driver.then(typePassword(QStringLiteral("Open sesame")));
    ASSERT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileLock")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return driver.pending() == 0 && !app->checkforpassword(); }, 20000));
    stopApp();
    // Without this the start would find the password in the keychain and show no prompt, and the
    // step below would stay unused.
    keychain->stored.reset();
    driver.then(typePassword(QStringLiteral("Open sesame")));
    startApp();
    EXPECT_TRUE(app->database->isEncripted);
    EXPECT_EQ(app->database->selectValue(QStringLiteral("select count(*) from snippets")), QStringLiteral("12"));
}

// A change that throws has to end like one that answers false: run returns false, the cursor is
// restored and the progress window goes away.
TEST_F(EncryptionSheet, TheLibraryChangesOnAThreadWhileTheProgramStaysLive) {
    const struct {
        const char* name;
        std::function<bool()> answer;
        bool changed;
    } cases[] = {
        {"done", [] { return true; }, true},
        {"failed", [] { return false; }, false},
        {"threw", []() -> bool { throw std::runtime_error("disk gone"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two semaphores make the order certain. The change releases "entered" and waits on
        // "release"; the watch, on a turn of the event loop, takes "entered" and gives "release".
        // The change can therefore end in time only if the loop turns while it runs.
        QSemaphore entered;
        QSemaphore release;
        RewriteWatch watch;
        // The change is held until the event loop has turned while it runs.
        watch.onTurn = [&] {
            // Does not block, since this runs on the event loop's own thread. The single permit
            // makes the hand-over happen once, however many turns follow.
            if (entered.tryAcquire())
                release.release();
        };
        // On a time-out the change answers the opposite of what the row expects, so a frozen event
        // loop fails the comparison below instead of passing by chance in the rows that expect
        // false.
        const bool changed = LibraryRewriteProgress::run(mainWindow::instanceIfOpen(), QStringLiteral("Changing"), [&] {
            entered.release();
            // Held as long as the event loop stands still; a frozen program ends the wait as a failure.
            if (!release.tryAcquire(1, 60000))
                return !c.changed;
            return c.answer();
        });
        EXPECT_EQ(changed, c.changed);
        EXPECT_GT(watch.turns, 1);
        EXPECT_EQ(watch.label, QStringLiteral("Changing"));
        EXPECT_TRUE(watch.busyCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The progress window may still wait for its deferred deletion when run returns, so that
        // is delivered before looking for a leftover child.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(mainWindow::instanceIfOpen()->findChild<LibraryRewriteProgress*>(), nullptr);
    }
}

// The library's connection belongs to the change's thread while it runs: what the program would write meanwhile
// waits for the end.
TEST_F(EncryptionSheet, WritesDueDuringTheChangeWaitForItsEnd) {
    mainWindow* window = mainWindow::instanceIfOpen();
    // The frame the window stores once shown is in before the change starts.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !app->database->getPreferenceFor(QStringLiteral("mainWindow")).isEmpty(); }));
    const QString file = QDir(libraryFolder()).filePath(QStringLiteral("handed.txt"));
    QFile document(file);
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write("handed over meanwhile");
    document.close();
    const struct {
        const char* name;
        std::function<void()> act;
        // Reads the stored value that the row's act should change, so one loop can compare it
        // before, during and after the change.
        std::function<QString()> read;
    } cases[] = {
        {"window moved",
         [window] {
             window->move(window->pos() + QPoint(40, 30));
             // As the frame's timer does once the window stands still.
             window->updatePreference();
         },
         [this] {
             return app->database->getPreferenceFor(QStringLiteral("mainWindow"));
         }},
        {"files of a later start", [this, file] { app->receiveDocuments({file}); },
         [this] {
             return app->database->selectValue(
                 QStringLiteral("select count(*) from snippets where snippet='handed over meanwhile'"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSemaphore entered;
        QSemaphore release;
        RewriteWatch watch;
        // Acts on the event loop's thread while the change is held on its own, which is the moment
        // at which a write would meet a connection in use elsewhere. The change goes on only after
        // act has returned.
        watch.onTurn = [&] {
            if (!entered.tryAcquire())
                return;
            c.act();
            release.release();
        };
        const QString before = c.read();
        QString during;
        EXPECT_TRUE(LibraryRewriteProgress::run(window, QStringLiteral("Changing"), [&] {
            entered.release();
            if (!release.tryAcquire(1, 60000))
                return false;
            // Read by the change itself, on the thread that holds the connection at this point.
            // Reading from the test's thread would be the very access that has to wait.
            during = c.read();
            return true;
        }));
        EXPECT_EQ(during, before);
        // The write that was put off is made some time after run has returned, so it is awaited
        // rather than expected at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.read() != before; }, 20000));
    }
}

TEST_F(EncryptionSheet, TheKeychainKeepsOrDropsThePasswordAndRefusalsAreTold) {
    const struct {
        const char* name;
        bool keep;
        bool available;
        bool refuseWrites;
        bool refuseDeletes;
        // What the keychain holds in the end, nullopt meaning no item. "older" is put in before
        // each row, so the table tells a replaced item from a removed one and from one left alone.
        std::optional<QString> storedAfter;
        bool told;
    } cases[] = {
        {"kept, replacing an older one", true, true, false, false, QStringLiteral("new word"), false},
        {"not kept: the older one goes", false, true, false, false, std::nullopt, false},
        {"kept, but no keychain service", true, false, false, false, QStringLiteral("older"), true},
        {"not kept, no keychain service", false, false, false, false, QStringLiteral("older"), false},
        {"kept, but the keychain refuses", true, true, true, false, QStringLiteral("older"), true},
        {"not kept, but the keychain refuses to remove", false, true, false, true, QStringLiteral("older"), true},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already started the program for the first row. Later rows find an encrypted
        // library, so they stop the program, empty the folder and start again on a plain one.
        if (!first) {
            stopApp();
            QDir(libraryFolder()).removeRecursively();
            putPlainLibrary();
            startApp();
        }
        first = false;
        messages.messages.clear();
        keychain->stored = QStringLiteral("older");
        keychain->available = c.available;
        keychain->refuseWrites = c.refuseWrites;
        keychain->refuseDeletes = c.refuseDeletes;

        QPointer<wEncrypt> sheet = openSheet();
        fill(sheet, QStringLiteral("new word"), QStringLiteral("new word"), c.keep);
        ok(sheet);
        EXPECT_TRUE(sheet.isNull());
        EXPECT_TRUE(app->database->isEncripted) << "the library is encrypted whatever the keychain did";
        EXPECT_FALSE(hasPlainHeader(libraryFile()));
        EXPECT_EQ(keychain->stored, c.storedAfter);
        // A missing service is told only if the password was to be kept; with nothing to keep it
        // passes in silence. A refused removal is told, because the old password stays stored.
        if (c.told) {
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_TRUE(messages.messages.first().startsWith(QStringLiteral("Keychain Error\n\n")));
        } else {
            EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST_F(EncryptionSheet, AnEncryptionThatFailsIsToldAndChangesNothing) {
    QPointer<wEncrypt> sheet = openSheet();
    fill(sheet, QStringLiteral("word"), QStringLiteral("word"), true);
    {
        // No new file can be made beside the library.
        ReadOnly folder({libraryFolder()});
        // The folder is read-only just for the click. It is writable again before the checks,
        // which then look at the library under ordinary conditions.
        ok(sheet);
    }
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.first().startsWith(QStringLiteral("Encryption Error\n\n")));
    ASSERT_TRUE(sheet) << "the sheet stays for another try or Cancel";
    expectStillPlain();
    EXPECT_EQ(keychain->writes + keychain->deletes, 0);
    // The connection has to survive the failed rewrite and still answer queries, not merely leave
    // the file intact.
    EXPECT_EQ(app->database->selectValue(QStringLiteral("select count(*) from snippets")), QStringLiteral("12"));
}

} // namespace
