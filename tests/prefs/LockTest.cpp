/*
 * Runs the whole program against encrypted and plain libraries and checks the password prompt at
 * start-up, at the lock and before decrypting. A test queues steps on the modal driver, which
 * plays them on the prompts as they appear, then starts the program or dispatches a command and
 * looks at windows, messages, quit requests and the library. Steps have to be queued before the
 * action that opens their window, since some prompts run inside that call. Windows are held by
 * QPointer, because a lock may delete them. Helpers further down walk the open menus and search
 * the screen for the library's words.
 */
#include "LockTestSupport.h"
#include "app/wAboutBox.h"
#include "mainwindow/mainWindow.h"
#include "mainwindow/wHelper.h"
#include "markdown/wMarkdownCheatsheet.h"
#include "prefs/wPasswordEntry.h"
#include "prefs/wPreferences.h"
#include "store/SnippetsDatabase.h"
#include "support/FailingWrites.h"
#include "ui/IdleLockTimer.h"
#include "ui/LinkLabel.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Holds a capital and a single inner blank, so "secret key" and "Secret  key" with two blanks are
// near misses that must not open the library.
const QString key = QStringLiteral("Secret key");
const QString passwordError = QStringLiteral("Password Error\n\nVerbatix will quit now.");
const QString wrongPassword = QStringLiteral("Password Error\n\nThe password is not right. Please try again.");

// Answers an empty array if the file cannot be opened, so a comparison with bytes kept earlier
// also fails when the library has vanished.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records the addresses handed to the system's default handlers instead of opening them.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its slot name, which is why the class needs Q_OBJECT and the slot
    // has to be called "open". The handlers hold for the whole process, one for each scheme.
    OpenedUrls() {
        for (const char* scheme : {"mailto", "https", "http"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Takes the handlers back, or Qt would go on calling an object that is gone.
    ~OpenedUrls() override {
        for (const char* scheme : {"mailto", "https", "http"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Skips hidden sheets, so one that is closed but not yet deleted does not count as open. Answers
// null if none is shown.
wMarkdownCheatsheet* openCheatsheet() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* sheet = qobject_cast<wMarkdownCheatsheet*>(window); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

using StartupUnlock = LockFixture;

// The typed list doubles as the expected number of prompts: an empty list demands a start without
// any. A wrong or empty entry gets no second try here, unlike at the lock.
TEST_F(StartupUnlock, TheKeyComesFromTheKeychainOrOnePrompt) {
    const struct {
        const char* name;
        std::optional<QString> stored;
        bool keychainAvailable;
        QStringList typed; // at most one prompt
        bool opens;
    } cases[] = {
        {"key in the keychain: no prompt", key, true, {}, true},
        {"no keychain item: the prompt", std::nullopt, true, {QStringLiteral("  Secret key \t")}, true},
        {"no keychain service: the prompt", std::nullopt, false, {key}, true},
        {"a stale keychain key: the prompt", QStringLiteral("old key"), true, {key}, true},
        {"a wrong entry ends the program", std::nullopt, true, {QStringLiteral("secret key")}, false},
        {"an empty entry is tried like any other", QStringLiteral("old key"), true, {QString()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putEncryptedLibrary(key);
        // Kept before the start, so the rows that do not open can show that the file was left as
        // it was, byte for byte.
        const QByteArray before = readFile(libraryFile());
        keychain->stored = c.stored;
        keychain->available = c.keychainAvailable;
        messages.messages.clear();
        quitRequests = 0;
        // Queued ahead of the start because the prompt is answered inside startApp: the check
        // right after it expects no step to be left.
        for (const QString& entry : c.typed)
            driver.then(typePassword(entry));

        startApp();
        EXPECT_EQ(driver.pending(), 0);
        // Counts the windows the driver met, so an extra prompt fails the row even if the library
        // opens in the end.
        EXPECT_EQ(driver.seen.size(), c.typed.size());
        EXPECT_TRUE(app->database->isEncripted);
        EXPECT_FALSE(app->checkforpassword()) << "the start-up prompt is gone";
        if (c.opens) {
            EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(quitRequests, 0);
            EXPECT_FALSE(app->database->error());
            EXPECT_EQ(app->database->selectValue(QStringLiteral("select count(*) from snippets")),
                      QStringLiteral("12"));
            // A negative cache_size counts KiB in SQLite, so this is 65536 KiB or 64 MiB. The
            // setting belongs to the connection, not the file, and shows that a connection opened
            // with a key is set up as well.
            EXPECT_EQ(app->database->selectValue(QStringLiteral("PRAGMA cache_size")), QStringLiteral("-65536"));
            // The inner select sorts the names before they are joined, so the expected string does
            // not depend on the order in which the indexes were made.
            EXPECT_EQ(app->database->selectValue(
                          QStringLiteral("select group_concat(name) from (select name from sqlite_master where "
                                         "type='index' order by name)")),
                      QStringLiteral("snippets_modificationdate,snippets_rowid,tagsforsnippet_snippetid,"
                                     "tagsforsnippet_tagid"));
            EXPECT_NE(mainWindow::instanceIfOpen(), nullptr);
            // Fatal, as the next line goes through the pointer.
            ASSERT_NE(app->blokerTimer, nullptr);
            EXPECT_TRUE(app->blokerTimer->isCounting());
        } else {
            EXPECT_EQ(messages.messages, QStringList{passwordError}) << "no connection message besides";
            EXPECT_EQ(quitRequests, 1);
            EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr);
            EXPECT_EQ(app->blokerTimer, nullptr) << "the open step ends there";
            EXPECT_EQ(readFile(libraryFile()), before) << "the library is not touched";
        }
        // The program lets go of the file before it is removed, and the list of seen windows is
        // emptied because its size is compared in each row.
        stopApp();
        QFile::remove(libraryFile());
        driver.seen.clear();
    }
}

// A file without the plain header is taken for an encrypted one, so the prompt comes up although
// no key can fit. The end is the same as after a wrong password, and the bytes stay as they were.
TEST_F(StartupUnlock, AFileThatOnlyLooksEncryptedEndsTheSameWayAfterThePrompt) {
    const QByteArray noise(4096, '\x5a');
    putLibraryFile(noise);
    driver.then(typePassword(key));
    startApp();
    EXPECT_EQ(messages.messages, QStringList{passwordError});
    EXPECT_EQ(quitRequests, 1);
    EXPECT_EQ(readFile(libraryFile()), noise);
}

// Has no SetUp of its own, so each test chooses between startEncrypted and a plain library.
class Lock : public LockFixture {
protected:
    // An encrypted library, opened with the key from the keychain: no prompt at start.
    void startEncrypted() {
        // The keychain has to hold the key before the start, or the program would stop at a prompt
        // for which no step is queued.
        putEncryptedLibrary(key);
        keychain->stored = key;
        startApp();
        ASSERT_TRUE(app->database->isEncripted);
        ASSERT_NE(mainWindow::instanceIfOpen(), nullptr);
    }
    // An unsaved edit of the snippet the window shows; answers the edited text.
    static QString typeIntoTheSnippet(mainWindow* window) {
        // Needs a current snippet to edit. The cursor goes to the end so that the old text stays
        // whole in front of the new, and the answered text is what the library or the window has
        // to show later.
        EXPECT_FALSE(window->currentSnippetID.isEmpty());
        window->tSnippet->setFocus();
        window->tSnippet->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->tSnippet, QStringLiteral(" and more"));
        EXPECT_TRUE(window->ContentsChanged());
        return window->tSnippet->toPlainText();
    }
    void lockFromTheMenu() { ASSERT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileLock"))); }
    // Lets the lock's prompt run until the driver has used every step and the program is unlocked.
    void waitForUnlock() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return driver.pending() == 0 && !app->checkforpassword(); }, 20000));
    }
};

TEST_F(Lock, LockSavesClosesEveryWindowAndOnlyTheKeyOpensItAgain) {
    startEncrypted();
    // The lock deletes this window, so a plain pointer would dangle in the steps below. The
    // snippet's id is copied for the same reason.
    QPointer<mainWindow> before = mainWindow::instanceIfOpen();
    const QString edited = typeIntoTheSnippet(before);
    const QString id = before->currentSnippetID;
    // Another window of the program.
    QPointer<QWidget> other = new QWidget;
    // Makes closing the window delete it, so the null check inside the first step can tell that
    // the lock closed it.
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();

    driver
        .then([&](QWidget* window) {
            // While the prompt is up, the library is on no screen.
            EXPECT_TRUE(before.isNull()) << "the old main window is gone";
            EXPECT_TRUE(other.isNull()) << "every other window closed with it";
            EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr);
            // typePassword makes a step; it is called here at once with the prompt, so the checks
            // above run first in the same step.
            typePassword(QStringLiteral("secret key"))(window);
        })
        .then([&](QWidget* window) {
            // Each wrong entry is told before the prompt comes back with it.
            EXPECT_EQ(messages.messages, QStringList{wrongPassword});
            // The first argument is the entry the prompt should still show, the second the one
            // typed over it. Two blanks between the words make this entry wrong: blanks inside the
            // password count.
            retypePassword(QStringLiteral("secret key"), QStringLiteral("Secret  key"))(window);
        })
        .then([&](QWidget* window) {
            EXPECT_EQ(messages.messages, QStringList(2, wrongPassword));
            // The blanks around this entry are dropped, so it is the right key after two wrong
            // ones.
            retypePassword(QStringLiteral("Secret  key"), QStringLiteral("  Secret key  "))(window);
        });
    lockFromTheMenu();
    // The command returns with the lock already on and the prompt still unanswered; the queued
    // steps run later, while waitForUnlock turns the event loop. That leaves room here to look at
    // the locked state.
    EXPECT_TRUE(app->checkforpassword());
    // The connection stays open during the lock, so the saved text can be read back before any
    // password is typed.
    EXPECT_EQ(app->database->selectValue(QStringLiteral("select snippet from snippets where rowid=") + id), edited)
        << "saved without asking";
    EXPECT_EQ(quitRequests, 0) << "closing for the lock does not quit";

    waitForUnlock();
    EXPECT_EQ(driver.seen.size(), 3);
    EXPECT_EQ(messages.messages, QStringList(2, wrongPassword)) << "the right entry gets none";
    mainWindow* after = mainWindow::instanceIfOpen();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->isVisible());
    // A window made after the unlock shows the saved snippet, so nothing may count as unsaved in
    // it.
    EXPECT_FALSE(after->ContentsChanged());
    EXPECT_EQ(after->currentSnippetID, id);
    EXPECT_EQ(after->tSnippet->toPlainText(), edited);
    // Both are checked because a timer can be enabled and yet stand still; after an unlock it has
    // to be counting towards the next lock.
    EXPECT_TRUE(app->blokerTimer->isEnabled());
    EXPECT_TRUE(app->blokerTimer->isCounting());
    EXPECT_EQ(quitRequests, 0);
}

// The lock cannot wait for a disk to get room, and closing the window would lose the edit. It is
// hidden instead and shown again with the edit still unsaved.
TEST_F(Lock, AnEditTheLibraryRefusesWaitsOutTheLockInItsHiddenWindow) {
    startEncrypted();
    QPointer<mainWindow> window = mainWindow::instanceIfOpen();
    const QString edited = typeIntoTheSnippet(window);
    // Checked from inside the prompt, the one moment at which the window has to exist without
    // being visible.
    driver.then([&](QWidget* prompt) {
        ASSERT_TRUE(window) << "kept, with the edit in it";
        EXPECT_FALSE(window->isVisible());
        typePassword(key)(prompt);
    });
    {
        // Writes fail just while the lock command tries to save. The scope ends before the unlock,
        // so the program comes back with a library it can write to.
        DiskFull full(0);
        lockFromTheMenu();
    }
    waitForUnlock();
    ASSERT_TRUE(window);
    // The same window object comes back. A new one would have loaded the old text from the library
    // and lost the edit.
    EXPECT_EQ(mainWindow::instanceIfOpen(), window.data());
    EXPECT_TRUE(window->isVisible());
    // Unlocking does not save by itself: the edit still counts as a change.
    EXPECT_TRUE(window->ContentsChanged());
    EXPECT_EQ(window->tSnippet->toPlainText(), edited);
    EXPECT_EQ(quitRequests, 0);
}

// The period is made short to bring on the lock and set back inside the step, before the password
// is typed. Left at 50, it could lock again while the test still looks at the result.
TEST_F(Lock, TheIdleTimerLocksAndALockedProgramIgnoresItsTimer) {
    startEncrypted();
    driver.then([this](QWidget* window) {
        // Firing again while locked changes nothing.
        app->block();
        // Back to a period that does not lock again at once.
        app->blokerTimer->setPeriod(IdleLockTimer::defaultPeriod);
        typePassword(key)(window);
    });
    app->blokerTimer->setPeriod(50);
    // Starts the count afresh, now with the short period.
    app->blokerTimer->reset();
    waitForUnlock();
    // One entry in the list means one prompt: the second call of block while locked did not open
    // another.
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("wPasswordEntry")});
    EXPECT_NE(mainWindow::instanceIfOpen(), nullptr);
}

// Each row makes the program busy in its own way and answers a function that ends it. In between,
// the lock has to hold back without being forgotten: it comes by itself once the busy state is
// over.
TEST_F(Lock, TheLockWaitsForAnOpenDialogOrARunningTextCommand) {
    startEncrypted();
    mainWindow* window = mainWindow::instanceIfOpen();
    // The dialogs belong to the test, so the driver passes over them, and its list of seen windows
    // stays empty until the lock's prompt appears.
    driver.ignoredNames = {QStringLiteral("busyDialog")};
    const struct {
        const char* name;
        std::function<std::function<void()>()> begin; // starts the busy state, answers how to end it
    } cases[] = {
        {"a modal dialog of the main window",
         [window] {
             auto* dialog = new QDialog(window);
             dialog->setObjectName(QStringLiteral("busyDialog"));
             dialog->setAttribute(Qt::WA_DeleteOnClose);
             // open() returns at once and blocks the parent window alone, unlike exec(), which
             // would not return to the test.
             dialog->open();
             return std::function<void()>([dialog] { dialog->close(); });
         }},
        {"an application-modal dialog",
         [] {
             auto* dialog = new QDialog;
             dialog->setObjectName(QStringLiteral("busyDialog"));
             dialog->setAttribute(Qt::WA_DeleteOnClose);
             // Set before show(), because a change of modality has no effect on a window that is
             // already visible.
             dialog->setWindowModality(Qt::ApplicationModal);
             dialog->show();
             return std::function<void()>([dialog] { dialog->close(); });
         }},
        {"a text command",
         [this] {
             // No window shows this state; the flag is all the lock can go by.
             app->processingText = true;
             return std::function<void()>([this] { app->processingText = false; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lock of the row before closed the main window and the unlock made a new one, so the
        // pointer is fetched again.
        window = mainWindow::instanceIfOpen();
        ASSERT_NE(window, nullptr);
        driver.seen.clear();
        const std::function<void()> end = c.begin();
        lockFromTheMenu();
        // Twice the retry interval gives the lock time for at least one more attempt during the
        // busy state, so a retry that ignores the dialog would be caught, not just the first
        // attempt.
        QTest::qWait(2 * App::lockRetryMilliseconds);
        EXPECT_FALSE(app->checkforpassword()) << "postponed";
        EXPECT_TRUE(window->isVisible());

        EXPECT_TRUE(driver.seen.isEmpty());

        // Queued before the busy state ends, since the next retry may open the prompt as soon as
        // the event loop turns.
        driver.then(typePassword(key));
        end();
        waitForUnlock();
    }
}

// They hold nothing: the lock closes them and goes ahead, even from inside the credits' own modal loop.
TEST_F(Lock, TheAboutBoxAndItsCreditsGiveWayToTheIdleLock) {
    // The second row is the harder one, because the lock then starts from a timer event inside a
    // loop that the credits run themselves.
    startEncrypted();
    driver.ignoredNames = {QStringLiteral("wAboutBox"), QStringLiteral("wCredits")};
    const struct {
        const char* name;
        bool credits;
    } cases[] = {{"the about box", false}, {"the credits over the about box", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver.seen.clear();
        QPointer<wAboutBox> box = wAboutBox::instance();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        driver.then([&](QWidget* prompt) {
            // Closed is enough here; the deletion may still be on its way. That the box is really
            // gone is checked at the end, after posted events are delivered.
            EXPECT_TRUE(box.isNull() || !box->isVisible());
            // The prompt has to be the topmost modal window, or the credits would keep the
            // password field from getting any input.
            EXPECT_EQ(QApplication::activeModalWidget(), prompt);
            app->blokerTimer->setPeriod(IdleLockTimer::defaultPeriod);
            typePassword(key)(prompt);
        });
        // Armed before the click on the label, as that click does not return while the credits are
        // open and nothing after it could start the timer.
        app->blokerTimer->setPeriod(50);
        app->blokerTimer->reset();
        // The credits run their own modal loop: the idle timer fires inside it.
        if (c.credits)
            QTest::mouseClick(box->Label1, Qt::LeftButton, {}, QPoint(3, 3));
        waitForUnlock();
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("wPasswordEntry")});
        EXPECT_NE(mainWindow::instanceIfOpen(), nullptr);
        // The box may still wait for its deletion. Delivering it also makes sure that the next row
        // gets a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull());
    }
}

// A later start of the program hands over its files while the lock's prompt is up: they become
// snippets once the key has been typed, in the main window brought to the front.
TEST_F(Lock, FilesOfALaterStartWaitForTheUnlock) {
    startEncrypted();
    const QString file = QDir(libraryFolder()).filePath(QStringLiteral("handed.txt"));
    QFile document(file);
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write("handed over while locked");
    document.close();
    // Looks for the exact text of the file, so the library's other snippets do not disturb the
    // count.
    const QString count = QStringLiteral("select count(*) from snippets where snippet='handed over while locked'");
    driver.then([&](QWidget* prompt) {
        // Called as a second start of the program would do it, in the middle of the prompt. The
        // count read straight afterwards has to be 0: the files are kept for later, not dropped
        // and not yet taken in.
        app->receiveDocuments({file});
        EXPECT_EQ(app->database->selectValue(count), QStringLiteral("0")) << "nothing while locked";
        typePassword(key)(prompt);
    });
    lockFromTheMenu();
    waitForUnlock();
    // The hand-over goes on after the unlock at some later turn of the event loop, so it is
    // awaited. Exactly one row is demanded, which also rules out taking the file twice.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->database->selectValue(count) == QLatin1String("1"); }, 20000));
    mainWindow* window = mainWindow::instanceIfOpen();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
}

// Both ways into the lock are tried, the call the timer makes and the menu command. Without a
// password there would be nothing to open the program with, so neither may lock it.
TEST_F(Lock, APlainLibraryIsNeverLockedAndLockOnlyStopsTheTimer) {
    putPlainLibrary();
    startApp();
    mainWindow* window = mainWindow::instanceIfOpen();
    app->block();
    EXPECT_FALSE(app->checkforpassword());
    lockFromTheMenu();
    QTest::qWait(50);
    EXPECT_FALSE(app->checkforpassword());
    // The same pointer as before: the window was not closed and opened anew.
    EXPECT_EQ(mainWindow::instanceIfOpen(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app->blokerTimer->isCounting());
    // A reset starts the count over in a timer that runs, but must not bring a stopped one back to
    // life.
    app->blokerTimer->reset();
    EXPECT_FALSE(app->blokerTimer->isCounting()) << "stopped until something arms it again";
}

// Builds the locked state by hand instead of going through the lock, so commands can be dispatched
// from the test itself without a modal loop around them.
TEST_F(Lock, WhileLockedTheApplicationCommandsDoNothing) {
    putPlainLibrary();
    startApp();
    OpenedUrls opened;
    MenuCommands* commands = MenuCommands::instance();
    const QStringList refused = {QStringLiteral("FileAboutVerbatix"),    QStringLiteral("FileBackup…"),
                                 QStringLiteral("FileDecrypt"),          QStringLiteral("HelpNewInThisRelease"),
                                 QStringLiteral("HelpVerbatixFeedback"), QStringLiteral("HelpVerbatixontheWeb"),
                                 QStringLiteral("FilePreferences"),      QStringLiteral("markdown")};
    {
        // An existing prompt is what makes the program count as locked; it is neither shown nor
        // answered here. The end of this scope destroys it, and the same commands are accepted
        // again below.
        auto prompt = std::make_unique<wPasswordEntry>();
        // With the main window gone, a command that wrongly opens one can be told from one that
        // does nothing.
        mainWindow::instanceIfOpen()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QString& item : refused) {
            SCOPED_TRACE(item.toStdString());
            EXPECT_FALSE(commands->dispatch(item));
        }
        // Unlike the refused commands, this one is answered as handled, yet no window may come of
        // it.
        EXPECT_TRUE(commands->dispatch(QStringLiteral("WindowMainWindow")));
        EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr) << "the main window stays closed";
        EXPECT_EQ(wAboutBox::instanceIfOpen(), nullptr);
        EXPECT_EQ(wPreferences::instanceIfOpen(), nullptr);
        EXPECT_EQ(openCheatsheet(), nullptr);
        EXPECT_TRUE(opened.urls.isEmpty());
    }

    ASSERT_TRUE(commands->dispatch(QStringLiteral("WindowMainWindow")));
    EXPECT_NE(mainWindow::instanceIfOpen(), nullptr);
    ASSERT_TRUE(commands->dispatch(QStringLiteral("FilePreferences")));
    ASSERT_NE(wPreferences::instanceIfOpen(), nullptr);
    EXPECT_TRUE(wPreferences::instanceIfOpen()->isVisible());
    ASSERT_TRUE(commands->dispatch(QStringLiteral("HelpVerbatixFeedback")));
    ASSERT_TRUE(commands->dispatch(QStringLiteral("HelpVerbatixontheWeb")));
    // Fatal, because the next lines index the list. The count also shows that the refused attempts
    // added no address.
    ASSERT_EQ(opened.urls.size(), 2);
    // FullyEncoded keeps the %20 of the subject; the default form of toString would show it as a
    // blank and not match.
    EXPECT_EQ(opened.urls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:") + App::feedbackAddress() + QStringLiteral("?subject=Verbatix%20Feedback"));
    EXPECT_EQ(opened.urls[1], QUrl(App::webAddress()));
}

// A word that only the library's own names and texts hold: titles, tags, searches, Shell Runs, expansions.
const QString libraryWord = QStringLiteral("Quokka");

// Puts the word into a snippet's text, title and tag, and into the names of a search, a Shell Run
// and an expansion, so each place where the program lists such names can give it away. Passed to
// putEncryptedLibrary, which runs it on the new library before the program starts.
void addNamedRows(SnippetsDatabase& library) {
    const TextPair added = library.newSnippet();
    ASSERT_TRUE(library.saveSnippetForID(added.first, libraryWord + QStringLiteral(" text"),
                                         libraryWord + QStringLiteral(" title"), QStringLiteral("12"),
                                         {libraryWord + QStringLiteral(" tag")}));
    ASSERT_TRUE(library.addSearch({{QStringLiteral("title"), libraryWord + QStringLiteral(" search")},
                                   {QStringLiteral("search"), QStringLiteral("x")},
                                   {QStringLiteral("replace"), QStringLiteral("y")}}));
    ASSERT_TRUE(library.newShellRun(libraryWord + QStringLiteral(" run"), QStringLiteral("true")));
    // The new expansion record comes as a pair whose second part identifies it for the update.
    const auto expansion = library.newExpansionRecord();
    ASSERT_TRUE(expansion.has_value());
    ASSERT_TRUE(library.updateExpansionRecord(libraryWord + QStringLiteral(" expansion"), QStringLiteral("qk"),
                                              libraryWord + QStringLiteral(" expanded"), QStringLiteral("-1"),
                                              expansion->second));
}

// A note taken while the menu is open, kept by value because the items may be gone once the prompt
// has closed.
struct ShownItem {
    QString path; // the captions from the menu bar down
    QString name;
    bool enabled;
    bool submenu;
    bool ofTheBar; // one of the bar's own items, not an entry a window added
};

// Goes through the open menu and every submenu that can be opened, noting each item shown.
void walkMenu(QMenu* menu, const QString& path, QList<ShownItem>& shown) {
    // A menu opened by a click or key is shown by way of the window system, so it is awaited
    // before its items are read.
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); })) << path.toStdString();
    // With VERBATIX_SCREENSHOT set, each open menu is saved there as a PNG.
    if (const QString folder = qEnvironmentVariable("VERBATIX_SCREENSHOT"); !folder.isEmpty())
        menu->grab().save(folder + QStringLiteral("/lock-menu-") + menu->objectName() + QStringLiteral(".png"));
    for (QAction* item : menu->actions()) {
        if (item->isSeparator() || !item->isVisible())
            continue;
        const QString itemPath = path + QStringLiteral(" > ") + item->text();
        // Compares the item itself with the one the bar has under that name, so an entry added by
        // a window is told apart even if it has no name or a name already in use.
        const bool ofTheBar = MainMenuBar::instance()->item(item->objectName()) == item;
        // Noted before the submenu is tried, so a disabled submenu is in the list too, though
        // nothing inside it is.
        shown.append({itemPath, item->objectName(), item->isEnabled(), item->menu() != nullptr, ofTheBar});
        if (!item->menu() || !item->isEnabled())
            continue;
        // Opens the submenu as a user at the keyboard would, by moving to the item and pressing
        // Right. This proves that it can be reached, which reading its actions would not.
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Right);
        walkMenu(item->menu(), itemPath, shown);
        // Closed again before the next item, so that two submenus of one menu are not open
        // together.
        item->menu()->hide();
    }
}

// Works on the menu bar inside the prompt, found by its object name. Real clicks show that the bar
// takes input under the modal prompt. Without a bar the failure is noted and an empty list
// answered.
QList<ShownItem> menusAsShown(QWidget* prompt) {
    QList<ShownItem> shown;
    auto* bar = prompt->findChild<QMenuBar*>(QStringLiteral("MainMenuBar"));
    EXPECT_NE(bar, nullptr);
    if (!bar)
        return shown;
    for (QAction* top : bar->actions()) {
        if (!top->menu() || !top->isVisible())
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        walkMenu(top->menu(), top->text(), shown);
        top->menu()->hide();
    }
    return shown;
}

// What the library would give away on the screen: every visible item of the menus (opened or not), and the title,
// tooltips and texts of every window shown.
QStringList libraryTextsOnScreen() {
    QStringList found;
    // Keeps the place along with the text, so a failure says where the word was shown. Letter case
    // is ignored, as a caption might change it.
    const auto check = [&found](const QString& where, const QString& text) {
        if (text.contains(libraryWord, Qt::CaseInsensitive))
            found << where + QStringLiteral(": ") + text;
    };
    // A std::function, because a plain lambda cannot call itself by name. It goes through submenus
    // without opening them and so also covers those under disabled items.
    std::function<void(const QMenu*)> checkMenu = [&](const QMenu* menu) {
        for (const QAction* item : menu->actions()) {
            if (!item->isVisible())
                continue;
            for (const QString& text : {item->text(), item->toolTip(), item->statusTip(), item->whatsThis()})
                check(QStringLiteral("menu item ") + item->objectName(), text);
            if (item->menu())
                checkMenu(item->menu());
        }
    };
    for (const QMenu* menu : MainMenuBar::instance()->topLevelMenus())
        checkMenu(menu);
    // Hidden windows are passed over: the main window kept with an unsaved edit holds the
    // library's text, but no one can see it.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        check(QStringLiteral("window ") + window->objectName(), window->windowTitle());
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            const QString where = widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName();
            check(QStringLiteral("tooltip of ") + where, widget->toolTip());
            if (const auto* label = qobject_cast<const QLabel*>(widget))
                check(where, label->text());
            else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                check(where, button->text());
            else if (const auto* line = qobject_cast<const QLineEdit*>(widget))
                check(where, line->text());
            else if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget))
                check(where, text->toPlainText());
            else if (const auto* choices = qobject_cast<const QComboBox*>(widget)) {
                // The rows of the closed list count as well, since one click would show them.
                for (int row = 0; row < choices->count(); ++row)
                    check(where, choices->itemText(row));
            }
        }
    }
    // A menu item's tooltip is its caption unless set.
    found.removeDuplicates();
    return found;
}

// Opens the windows that show the library's names, locks, and then judges the prompt's menus from
// three sides: what is shown, what is enabled, and whether the enabled items do anything. The
// second row keeps the main window hidden, as its entries could otherwise stay in the menus
// unnoticed.
TEST_F(Lock, ThePromptsMenusOfferOnlyWhatCanActWhileLocked) {
    // Cut and Copy too: the password field never gives its text away.
    const QStringList refused = {"FileBackup…",
                                 "FileDecrypt",
                                 "FileEncrypt",
                                 "FileLock",
                                 "FilePreferences",
                                 "FileAboutVerbatix",
                                 "HelpNewInThisRelease",
                                 "HelpVerbatixFeedback",
                                 "HelpVerbatixontheWeb",
                                 "WindowMainWindow",
                                 "markdown",
                                 "EditCut",
                                 "EditCopy"};
    const struct {
        const char* name;
        bool keepTheMainWindow; // an edit the library refuses keeps it, hidden, through the lock
    } cases[] = {{"the main window closed", false}, {"the main window kept hidden", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putEncryptedLibrary(key, addNamedRows);
        keychain->stored = key;
        startApp();
        mainWindow* window = mainWindow::instanceIfOpen();
        ASSERT_NE(window, nullptr);
        MenuCommands* commands = MenuCommands::instance();
        QMenu* expand = MainMenuBar::instance()->menu(QStringLiteral("EditExpand"));
        // The windows that show the library's names: a snippet's own window, a shell window (its Shell Runs), the
        // search and replace window (its saved searches), each with its Window menu entry where it has one.
        const QString named = app->database->selectValue(
            QStringLiteral("select rowid from snippets where title='%1 title'").arg(libraryWord));
        ASSERT_NE(wHelper::openSnippet(named, libraryWord + QStringLiteral(" title")), nullptr);
        // The snippet's own window has just been opened, so the main window is brought back to the
        // front for the commands. Activation comes from the window system a little later and has
        // to be awaited.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
        ASSERT_TRUE(commands->dispatch(QStringLiteral("SnippetFindandReplace")));
        ASSERT_TRUE(commands->dispatch(QStringLiteral("FileNewSnippetfromShell…")));
        // Proves that the search finds the word where it is shown. Without this, the empty result
        // during the lock could come from a search that finds nothing at all.
        ASSERT_FALSE(libraryTextsOnScreen().isEmpty()) << "the names are on the screen before the lock";
        if (c.keepTheMainWindow) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
            typeIntoTheSnippet(window);
        }

        // Filled inside the driver's step and judged after the unlock, so a failed check cannot
        // leave the prompt standing without its password.
        QList<ShownItem> locked;
        QStringList onScreen;
        QStringList didNotAct;
        driver.then([&](QWidget* prompt) {
            // As the user finds it: the focus in the password field, something typed and selected there.
            auto* field = static_cast<wPasswordEntry*>(prompt)->tPassword;
            field->setFocus();
            // The enabled state of editing commands depends on the widget with the focus, so the
            // menus are opened only after the field has it.
            EXPECT_TRUE(QTest::qWaitFor([field] { return QApplication::focusWidget() == field; }));
            field->setText(QStringLiteral("typed"));
            field->selectAll();
            locked = menusAsShown(prompt);
            onScreen = libraryTextsOnScreen();
            for (const ShownItem& shown : locked) {
                // Disabled items and submenus have nothing to carry out, and Quit is left out
                // because it would end the program under the test.
                if (!shown.enabled || shown.submenu || shown.name == QLatin1String("FileQuit"))
                    continue;
                // Only the bar's own items can act here: an entry a window added acts for that window.
                if (!shown.ofTheBar || !commands->dispatch(shown.name))
                    didNotAct << shown.path;
            }
            // Nor does what they open show anything of the library.
            onScreen << libraryTextsOnScreen();
            typePassword(key)(prompt);
        });
        {
            // An optional lets one block serve both rows: the disk is full for the second alone,
            // and just while the lock tries to save.
            std::optional<DiskFull> full;
            if (c.keepTheMainWindow)
                full.emplace(0);
            lockFromTheMenu();
        }
        waitForUnlock();

        EXPECT_EQ(onScreen, QStringList()) << "nothing of the library while locked";
        EXPECT_EQ(didNotAct, QStringList()) << "every enabled item acts";
        QMap<QString, bool> enabled;
        for (const ShownItem& shown : locked) {
            enabled.insert(shown.name, shown.enabled);
            if (!shown.submenu || !shown.enabled)
                continue;
            // The separator is part of the prefix, so an item "Find" does not count entries under
            // "Find Next" as its own, and it does not count itself. An enabled submenu needs at
            // least one enabled entry somewhere below it.
            const bool acting = std::any_of(locked.begin(), locked.end(), [&shown](const ShownItem& inside) {
                return inside.path.startsWith(shown.path + QStringLiteral(" > ")) && inside.enabled;
            });
            EXPECT_TRUE(acting) << shown.path.toStdString() << " opens on nothing that acts";
        }
        for (const QString& item : refused) {
            // Looked up first, because value() answers false for a missing name, and an item that
            // was not shown at all would pass as disabled.
            ASSERT_TRUE(enabled.contains(item)) << item.toStdString();
            EXPECT_FALSE(enabled.value(item)) << item.toStdString() << " is enabled while locked";
        }
        EXPECT_TRUE(enabled.value(QStringLiteral("FileQuit"))) << "Quit still acts";
        EXPECT_TRUE(enabled.value(QStringLiteral("EditPaste"))) << "so does editing in the password field";

        // Unlocked, they act again, and Expand lists the library's expansions.
        commands->refresh();
        // The reverse check: items that were disabled for the lock must not stay so after it.
        for (const char* item :
             {"FileBackup…", "FileDecrypt", "FileLock", "FilePreferences", "WindowMainWindow", "markdown"})
            EXPECT_TRUE(MainMenuBar::instance()->item(QString::fromUtf8(item))->isEnabled()) << item;
        QStringList expansions;
        for (const QAction* item : expand->actions()) {
            // Hidden or disabled entries do not count; the expansion has to be there for use.
            if (item->isVisible() && item->isEnabled())
                expansions << item->text();
        }
        EXPECT_TRUE(expansions.contains(libraryWord + QStringLiteral(" expansion")))
            << expansions.join(u'|').toStdString();

        // The program is stopped before its folder is removed, so the second row starts with a new
        // library and without windows of the first.
        stopApp();
        QDir(libraryFolder()).removeRecursively();
        driver.seen.clear();
    }
}

// Notes which kinds of user input reach a window's widgets.
class InputSeen : public QObject {
public:
    // Installed on the application, the filter sees events for all widgets, whichever child of the
    // window ends up getting them.
    explicit InputSeen(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    QSet<QEvent::Type> types;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Events for objects that are not widgets are passed over, so the window system's own
        // handling does not count. A widget counts if its top-level window is the one watched; the
        // pointer turns null if that window is deleted.
        if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && watched->isWidgetType() && m_window &&
            static_cast<QWidget*>(watched)->window() == m_window)
            types.insert(type);
        // The base class does not hold the event back, so watching leaves the behaviour of the
        // window unchanged.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
};

// Whether keys and clicks from the window system reach the window, as they do not while a modal window blocks it.
bool takesInput(QWidget* window) {
    InputSeen seen(window);
    // Sent to the QWindow, not the widget: QTest hands events for a widget straight to it, past
    // the blocking by a modal window that this function is meant to detect.
    QTest::keyClick(window->windowHandle(), Qt::Key_PageDown);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(window->width() / 2, window->height() / 2));
    // Both kinds have to arrive; a window that takes keys but no clicks does not pass.
    return seen.types == QSet<QEvent::Type>{QEvent::KeyPress, QEvent::MouseButtonPress};
}

// The lock's prompt is modal: a cheat sheet under it could not be scrolled or closed, so it waits for the unlock.
TEST_F(Lock, TheMarkdownCheatsheetWaitsForTheUnlock) {
    startEncrypted();
    MenuCommands* commands = MenuCommands::instance();
    QAction* item = MainMenuBar::instance()->item(QStringLiteral("markdown"));
    commands->refresh();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_NE(openCheatsheet(), nullptr);

    // The command is tried in two ways under the prompt, through the enabled state of its item and
    // by a direct dispatch, as a shortcut or another caller might get past a disabled item.
    driver.then([&](QWidget* prompt) {
        EXPECT_EQ(openCheatsheet(), nullptr) << "closed with the lock";
        commands->refresh();
        EXPECT_FALSE(item->isEnabled());
        EXPECT_FALSE(commands->dispatch(QStringLiteral("markdown")));
        EXPECT_EQ(openCheatsheet(), nullptr);
        typePassword(key)(prompt);
    });
    lockFromTheMenu();
    waitForUnlock();

    commands->refresh();
    EXPECT_TRUE(item->isEnabled());
    // The second sheet is opened by the same action, to show that the lock did not leave the item
    // or the window's class in a state that refuses a new one.
    item->trigger();
    QPointer<wMarkdownCheatsheet> sheet = openCheatsheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Visible is not enough: a sheet still blocked by a leftover modal window would look right and
    // yet take no input.
    EXPECT_TRUE(takesInput(sheet));
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

// The Decrypt prompt: titled for it, the entry masked, and one that Cancel, Escape or the close box leaves.
QLineEdit* decryptPrompt(QWidget* window) {
    // Repeats its checks on each call, so the prompt is tested anew whenever it comes back after a
    // wrong entry. Answers null for any other window, and the callers that assert on it stop
    // there.
    auto* prompt = qobject_cast<wPasswordEntry*>(window);
    EXPECT_NE(prompt, nullptr) << window->objectName().toStdString();
    if (!prompt)
        return nullptr;
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Decrypt Verbatix"));
    EXPECT_EQ(prompt->tPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(prompt->isModal());
    return prompt->tPassword;
}

// Makes a step that runs later, so both strings are captured by value. The default for the
// previous entry fits the first prompt, which has to come up empty; after a wrong entry the next
// step names it.
ModalDriver::Step typeToDecrypt(const QString& entry, const QString& previous = QString()) {
    return [entry, previous](QWidget* window) {
        QLineEdit* field = decryptPrompt(window);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), previous) << "the prompt keeps the previous entry";
        field->clear();
        QTest::keyClicks(field, entry);
        QTest::keyClick(field, Qt::Key_Return);
    };
}

TEST_F(Lock, DecryptTakesThePasswordFirstAndCanBeLeft) {
    startEncrypted();
    // Read with the key before anything is decrypted, as the measure for the plain file at the
    // end.
    const QStringList contents = libraryContents(libraryFile(), key);
    ASSERT_FALSE(contents.isEmpty());
    MenuCommands* commands = MenuCommands::instance();
    QAction* encrypt = MainMenuBar::instance()->item(QStringLiteral("FileEncrypt"));
    QAction* decrypt = MainMenuBar::instance()->item(QStringLiteral("FileDecrypt"));
    commands->refresh();
    EXPECT_FALSE(encrypt->isEnabled());
    EXPECT_TRUE(decrypt->isEnabled());

    const struct {
        const char* name;
        std::function<void(QWidget*)> leave;
    } ways[] = {
        {"Cancel",
         [](QWidget* prompt) {
             QPushButton* cancel = nullptr;
             // The buttons are searched by caption, since the prompt also has others, and hidden
             // ones are passed over because the user could not click them.
             for (QPushButton* button : prompt->findChildren<QPushButton*>()) {
                 if (button->text() == QLatin1String("Cancel") && button->isVisible())
                     cancel = button;
             }
             ASSERT_NE(cancel, nullptr);
             QTest::mouseClick(cancel, Qt::LeftButton);
         }},
        {"Escape",
         [](QWidget* prompt) {
             QTest::keyClick(qobject_cast<wPasswordEntry*>(prompt)->tPassword, Qt::Key_Escape);
         }},
        {"the close box",
         [](QWidget* prompt) {
             prompt->close();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        messages.messages.clear();
        // Typed but not confirmed: leaving takes nothing of it.
        driver.then([&](QWidget* prompt) {
            QLineEdit* field = decryptPrompt(prompt);
            ASSERT_NE(field, nullptr);
            // The right key is typed, so a way of leaving that took the entry after all would
            // decrypt the library and fail the checks below.
            QTest::keyClicks(field, key);
            way.leave(prompt);
            // If the prompt does not go, the failure is noted and the window hidden, so that the
            // command can return and the remaining ways are still tried.
            if (prompt->isVisible()) {
                ADD_FAILURE() << "the prompt stays up";
                prompt->hide();
            }
        });
        ASSERT_TRUE(commands->dispatch(QStringLiteral("FileDecrypt")));
        // The command returns once the prompt has been left, so the step must already be used up
        // without any waiting.
        EXPECT_EQ(driver.pending(), 0);
        EXPECT_FALSE(app->checkforpassword()) << "the prompt is gone";
        EXPECT_TRUE(app->database->isEncripted);
        EXPECT_FALSE(hasPlainHeader(libraryFile()));
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'|').toStdString();
        EXPECT_NE(mainWindow::instanceIfOpen(), nullptr);
    }

    // A wrong entry is told, as at the lock, and the prompt comes back with it; Cancel then changes nothing.
    messages.messages.clear();
    // Two steps for two prompts: the first entry differs in letter case alone, and the second step
    // finds it still in the field before leaving.
    driver.then(typeToDecrypt(QStringLiteral("secret key"))).then([&](QWidget* prompt) {
        EXPECT_EQ(messages.messages, QStringList{wrongPassword});
        EXPECT_EQ(decryptPrompt(prompt)->text(), QStringLiteral("secret key"));
        QTest::keyClick(decryptPrompt(prompt), Qt::Key_Escape);
    });
    ASSERT_TRUE(commands->dispatch(QStringLiteral("FileDecrypt")));
    EXPECT_EQ(driver.pending(), 0);
    EXPECT_FALSE(app->checkforpassword());
    EXPECT_TRUE(app->database->isEncripted) << "a wrong entry changes nothing";
    EXPECT_FALSE(hasPlainHeader(libraryFile()));
    EXPECT_EQ(messages.messages, QStringList{wrongPassword});

    // Wrong, then right.
    messages.messages.clear();
    // The first entry has two blanks between the words and is wrong; the second has them at the
    // ends, where they are dropped, and is right.
    driver.then(typeToDecrypt(QStringLiteral("Secret  key")))
        .then(typeToDecrypt(QStringLiteral(" Secret key "), QStringLiteral("Secret  key")));
    // Created before the command, because prompt, rewrite and progress window all come and go
    // inside the dispatch.
    RewriteWatch watch;
    ASSERT_TRUE(commands->dispatch(QStringLiteral("FileDecrypt")));
    EXPECT_EQ(driver.pending(), 0);
    EXPECT_EQ(messages.messages, QStringList{wrongPassword}) << "the right entry gets none";
    EXPECT_EQ(watch.label, QStringLiteral("Decrypting the library…"));
    EXPECT_TRUE(watch.modal && watch.busyBar && watch.busyCursor);
    EXPECT_FALSE(app->database->isEncripted);
    EXPECT_TRUE(hasPlainHeader(libraryFile()));
    // The same rows as before, now read without a key: nothing may be lost on the way back to a
    // plain file.
    EXPECT_EQ(libraryContents(libraryFile(), QString()), contents);
    EXPECT_EQ(keychain->stored, key) << "the keychain item is left in place";
    commands->refresh();
    EXPECT_TRUE(encrypt->isEnabled());
    EXPECT_FALSE(decrypt->isEnabled());

    // Plain again: the lock has nothing to guard.
    lockFromTheMenu();
    // Gives a wrongly started lock time to show itself before the state is read.
    QTest::qWait(50);
    EXPECT_FALSE(app->checkforpassword());
}

// Files handed over while Decrypt asks for the password wait for the prompt, and are taken when it is left.
TEST_F(Lock, FilesOfALaterStartAtDecryptsPromptAreTakenWhenItIsLeft) {
    startEncrypted();
    const QString file = QDir(libraryFolder()).filePath(QStringLiteral("handed.txt"));
    QFile document(file);
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write("handed over at the decrypt prompt");
    document.close();
    const QString count =
        QStringLiteral("select count(*) from snippets where snippet='handed over at the decrypt prompt'");
    driver.then([&](QWidget* prompt) {
        // The same hand-over as at the lock, but the prompt is left with Escape here. The files
        // must not depend on a right password, because the library is open all the while.
        app->receiveDocuments({file});
        EXPECT_EQ(app->database->selectValue(count), QStringLiteral("0")) << "nothing while the prompt is up";
        QTest::keyClick(decryptPrompt(prompt), Qt::Key_Escape);
    });
    ASSERT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileDecrypt")));
    EXPECT_EQ(driver.pending(), 0);
    // The files are taken in after the command has returned, so the row is awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->database->selectValue(count) == QLatin1String("1"); }, 20000));
}

// A quit by signal while Decrypt asks for the password closes the prompt without decrypting, and the quit goes on
// once Decrypt's command is done with it.
TEST_F(Lock, ASignalAtDecryptsPromptQuitsWithoutDecrypting) {
    startEncrypted();
    // Set inside the step, straight after the signal, to tell a prompt closed by the quit from one
    // that closes later for another reason.
    bool ended = false;
    driver.then([&](QWidget* prompt) {
        // The right key stands in the field unconfirmed. A quit that closed the prompt as if by OK
        // would decrypt the library, and the last two checks would tell.
        QTest::keyClicks(decryptPrompt(prompt), key);
        app->quitBySignal();
        ended = !prompt->isVisible();
    });
    ASSERT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileDecrypt")));
    EXPECT_EQ(driver.pending(), 0);
    EXPECT_TRUE(ended) << "the prompt stays up under the quit";
    // The quit is put off until the command has unwound, so the request comes at a later turn of
    // the event loop. The check after it makes sure that it comes once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return quitRequests > 0; }, 20000)) << "the quit went on";
    EXPECT_EQ(quitRequests, 1);
    // The library is still there at the time of the quit request; fatal because the next line
    // reads through the pointer.
    ASSERT_NE(app->database, nullptr);
    EXPECT_TRUE(app->database->isEncripted);
    EXPECT_FALSE(hasPlainHeader(libraryFile()));
}

} // namespace

#include "LockTest.moc"
