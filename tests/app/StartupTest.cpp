/*
 * Runs the program's start inside the test process and checks what comes of it. A test first sets
 * the scene (a library file, a resource folder, a full disk, another library's log), then starts
 * the app and looks at the messages recorded, the windows shown and the bytes left on disk.
 * Answers to a modal box are queued before the start, because the box can come up while the start
 * is still running. Tests that start more than once stop the app in between, and reset the
 * counters or remove the library where a later round would otherwise see the earlier one.
 */
#include "app/App.h"
#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/mainWindow.h"
#include "platform/DatabaseFiles.h"
#include "platform/RecordSet.h"
#include "platform/SQLiteBackup.h"
#include "prefs/wPasswordEntry.h"
#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"
#include "support/DamagedLibrary.h"
#include "support/FailingWrites.h"
#include "support/ModalDriver.h"
#include "support/TempFolder.h"
#include "support/TempLibrary.h"
#include "ui/IdleLockTimer.h"
#include "ui/LanguageColorizer.h"
#include "ui/ResourceFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The tests match this lead-in alone and leave the wording after it open, since that part comes
// from the store.
const QString connectionError = QStringLiteral("Error while connecting to database: ");

// A file that cannot be opened gives a marker text instead of an empty array, so a library or log
// that has vanished does not compare equal to the contents read before the start.
QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Calls back as each widget of the application is shown, while it lives.
class ShowWatcher : public QObject {
public:
    // A filter on the application object sees the events of the main thread's objects before they
    // do, so windows the start creates itself are caught without being known beforehand.
    explicit ShowWatcher(std::function<void(QWidget*)> shown) : m_shown(std::move(shown)) {
        QApplication::instance()->installEventFilter(this);
    }
    ~ShowWatcher() override { QApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Show events also go to QWindow objects, which are no widgets; the type check keeps them
        // out and makes the static_cast valid.
        if (event->type() == QEvent::Show && watched->isWidgetType())
            m_shown(static_cast<QWidget*>(watched));
        // False passes the event on. True would swallow it, and the widget would miss its own show
        // handling.
        return false;
    }

private:
    // Runs inside the delivery of the event, so the order of the calls is the order in which the
    // widgets were shown.
    std::function<void(QWidget*)> m_shown;
};

using Startup = AppFixture;

TEST_F(Startup, FirstStartCreatesTheLibraryAndOpensTheMainWindow) {
    // Without this, a file left from earlier would let the test pass with nothing created.
    ASSERT_FALSE(QFileInfo::exists(libraryFile()));
    startApp();
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFileInfo(libraryFile()).isFile());
    ASSERT_NE(app->database, nullptr);
    EXPECT_TRUE(app->database->isConnected());
    EXPECT_FALSE(app->database->error());
    EXPECT_EQ(libraryFile(), app->database->databaseFile());
    EXPECT_TRUE(libraryFile().endsWith(QStringLiteral("/" VERBATIX_IDENTIFIER ".Snippets/Snippets.sql")));

    ASSERT_NE(app->blokerTimer, nullptr);
    // Five minutes in milliseconds: the period in force while the library holds no "idle"
    // preference.
    EXPECT_EQ(app->blokerTimer->period(), 300000);
    EXPECT_TRUE(app->blokerTimer->isCounting());
    ASSERT_NE(app->RegExColorizer, nullptr);
    ASSERT_NE(app->VerbatixColorizer, nullptr);
    EXPECT_FALSE(app->RegExColorizer->pLanguage().isEmpty());
    EXPECT_FALSE(app->VerbatixColorizer->pLanguage().isEmpty());
    EXPECT_FALSE(app->processingText);

    mainWindow* window = mainWindow::instanceIfOpen();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(App::instance(), app.get());
}

TEST_F(Startup, SecondStartOpensTheExistingLibraryAndReadsTheLockPeriod) {
    openApp();
    app->database->sqlExecute(QStringLiteral("insert into snippets(title) values('kept')"));
    // The preference is in minutes and the timer in milliseconds, so "10" must come back as 600000
    // after the restart. That differs from the 300000 of a library without the preference, so a
    // start that failed to read it would be noticed.
    ASSERT_TRUE(app->database->setPreferenceFor(QStringLiteral("idle"), QStringLiteral("10")));
    stopApp();

    openApp();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(app->database->selectValue(QStringLiteral("select title from snippets")), QStringLiteral("kept"));
    EXPECT_EQ(app->blokerTimer->period(), 10 * 60 * 1000);
}

TEST_F(Startup, AnUnreadableLibraryIsReportedOnceAndTheProgramGoesOn) {
    // The bytes are a valid 16-byte SQLite header followed by 4000 bytes of filler. The length 16
    // is given because the header ends in a NUL, at which a QByteArray made from a plain C string
    // would stop after 15 bytes. With the header readable the file counts as damaged, not as
    // encrypted.
    const struct {
        const char* name;
        QByteArray bytes;
        bool looksEncrypted;
    } cases[] = {
        {"damaged plain library", QByteArray("SQLite format 3\0", 16) + QByteArray(4000, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putLibraryFile(c.bytes);
        messages.messages.clear();
        startApp();
        ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages.messages.first().startsWith(connectionError));
        // Equal sizes would mean that the lead-in stands alone, with no reason after it.
        EXPECT_GT(messages.messages.first().size(), connectionError.size()) << "with the store's own message";
        EXPECT_EQ(app->database->isEncripted, c.looksEncrypted);
        EXPECT_NE(mainWindow::instanceIfOpen(), nullptr);
        EXPECT_EQ(app->blokerTimer->period(), 300000);
        // The library is left as it was.
        QFile file(libraryFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compares all 4016 bytes, so neither a repair nor a fresh library may have replaced the
        // file.
        EXPECT_EQ(file.readAll(), c.bytes);
        stopApp();
    }
}

TEST_F(Startup, ALibraryFolderThatCannotBeMadeIsReportedOnce) {
    // A file where the folder belongs.
    QDir().mkpath(QFileInfo(libraryFolder()).absolutePath());
    // Only the parent folder was made above, so this plain file takes the very name the library
    // folder needs, and making the folder has to fail.
    QFile blocker(libraryFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    startApp();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.first().startsWith(connectionError));
    EXPECT_NE(mainWindow::instanceIfOpen(), nullptr);
    QFile::remove(libraryFolder());
}

TEST_F(Startup, ALibraryWhoseTablesCannotBeWrittenIsReportedOnceAndMadeAtTheNextStart) {
    {
        // Room for the first page, none for the tables.
        DiskFull full(16384);
        // The limit holds until the end of this block, so the second start below can write again.
        openApp();
    }
    ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.messages.first().startsWith(QStringLiteral("Error creating database table")));
    // A half-made file left here would be met by the next start as an existing library without its
    // tables.
    EXPECT_FALSE(QFileInfo::exists(libraryFile()));
    stopApp();

    messages.messages.clear();
    openApp();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(app->database->isConnected());
}

// Another start may have put it there between the look and the creation: only what this process made
// is removed when making the library fails.
TEST_F(Startup, ALibraryFileThisProcessDidNotMakeIsNeverRemoved) {
    QDir().mkpath(libraryFolder());
    // The link points into a folder that does not exist. A look that follows links therefore finds
    // no file, although the name is taken, and opening or creating the library through the link
    // fails. That gives the state described above without a second process.
    ASSERT_TRUE(QFile::link(libraryFolder() + QStringLiteral("/elsewhere/Snippets.sql"), libraryFile()));
    openApp();
    EXPECT_EQ(messages.messages.size(), 1);
    // isSymLink looks at the link itself, so it holds although the target is missing.
    EXPECT_TRUE(QFileInfo(libraryFile()).isSymLink());
    QFile::remove(libraryFile());
}

TEST_F(Startup, ABrokenColouringDefinitionIsReportedBeforeTheIdleTimerIsMade) {
    TempFolder resources;
    // The copying comes before setPath, while path() still names the folder with the real
    // definitions. Everything but the one file replaced below is then intact, so a message can
    // only be about that file.
    for (const QString& name : QDir(ResourceFolder::path()).entryList(QDir::Files))
        QFile::copy(ResourceFolder::filePath(name), resources.filePath(name));
    // Three braces are opened and one is closed, so the JSON does not parse. The broken text names
    // "(", the same text parse is asked about below, so a definition taken over in part would show
    // as a colour.
    resources.write(QStringLiteral("regex.colorizer"), "{\"Dictionary\": {\"(\": {\"style\": \"FF0000\"}");
    ResourceFolder::setPath(resources.path());

    // Gets one entry for each message, saying whether the timer was there at that moment. A list
    // of exactly one false proves both the order and that there was a single message.
    QList<bool> timerExisted;
    messages.onMessage = [this, &timerExisted](const QString&) {
        // A message that comes before the app instance is set counts as "no timer" instead of
        // dereferencing null.
        timerExisted << (App::instance() && App::instance()->blokerTimer != nullptr);
    };
    openApp();
    ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.messages.first().contains(QStringLiteral("regex.colorizer")));
    EXPECT_EQ(timerExisted, QList<bool>{false});
    // Both definitions are there; the broken one colours nothing, the other works.
    ASSERT_NE(app->RegExColorizer, nullptr);
    EXPECT_TRUE(app->RegExColorizer->pLanguage().isEmpty());
    quint32 rgb = 0;
    EXPECT_FALSE(app->RegExColorizer->parse(QStringLiteral("("), QString(), rgb));
    ASSERT_NE(app->VerbatixColorizer, nullptr);
    EXPECT_TRUE(app->VerbatixColorizer->parse(QStringLiteral("$"), QString(), rgb));
}

TEST_F(Startup, DefinitionsThatAreMissingOrNoObjectGiveEmptyColouring) {
    TempFolder resources;
    // Valid JSON, but with an array at the top where an object is expected. The folder is
    // otherwise empty, so regex.colorizer is the missing one.
    resources.write(QStringLiteral("verbatix.colorizer"), "[1, 2, 3]");
    ResourceFolder::setPath(resources.path());
    openApp();
    // The missing one is silent; the array is not a definition and is reported.
    ASSERT_EQ(messages.messages.size(), 1) << messages.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.messages.first().contains(QStringLiteral("\n\n")));
    EXPECT_TRUE(app->RegExColorizer->pLanguage().isEmpty());
    EXPECT_TRUE(app->VerbatixColorizer->pLanguage().isEmpty());
    EXPECT_NE(app->blokerTimer, nullptr);
}

TEST_F(Startup, QuitCommitsAndClosesTheLibrary) {
    openApp();
    // The transaction is left open on purpose of the check: SQLite rolls back what is uncommitted
    // when a connection closes, so the row survives only if closing commits first.
    ASSERT_TRUE(app->database->sqlExecute(QStringLiteral("begin transaction")));
    ASSERT_TRUE(app->database->sqlExecute(QStringLiteral("insert into snippets(title) values('pending')")));
    app->Event_Close();
    EXPECT_EQ(app->database, nullptr);

    // A new connection to the file sees committed rows only, so the title cannot come from the
    // state of the old one.
    SnippetsDatabase reopened(libraryFile());
    ASSERT_TRUE(reopened.isConnected());
    EXPECT_EQ(reopened.selectValue(QStringLiteral("select title from snippets")), QStringLiteral("pending"));
}

TEST_F(Startup, ADamagedLibraryIsReportedAndTheUserQuitsOrGoesOnReadOnly) {
    const struct {
        const char* name;
        // Runs on the open library of a program that is still running; the app is stopped
        // afterwards, and the next start is the one that meets the damage.
        std::function<bool(SQLiteDatabase&)> damage;
        // Found by the check as the library opens, rather than by a read of the window's list.
        bool foundAtOpening;
    } damages[] = {
        {"a page overwritten", [](SQLiteDatabase& db) { return damageTable(db, QStringLiteral("snippets")); }, false},
        {"another copy's log beside it", plantForeignLog, true},
    };
    for (const auto& [name, damage, foundAtOpening] : damages) {
        for (const char* choice : {"continueReadOnly", "quit"}) {
            SCOPED_TRACE(std::string(name) + ", " + choice);
            // A library the program has run with before.
            startApp();
            // Each row holds 2000 hex characters, so the 40 rows carry 80,000 and the table
            // spreads over many pages. The count comes back below as the number of titles the
            // search must find.
            for (int i = 0; i < 40; ++i)
                ASSERT_TRUE(app->database->sqlExecute(
                    QStringLiteral("insert into snippets(title, snippet) values('kept', hex(randomblob(1000)))")));
            ASSERT_TRUE(damage(*app->database));
            stopApp();
            QFile file(libraryFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Read after stopApp, so that whatever closing the library writes is already part of
            // the state compared with later.
            const QByteArray damaged = file.readAll();
            file.close();

            // The count runs on across the four rounds (two damages, two choices each), so it
            // starts again at zero for the start under test.
            quitRequests = 0;
            // Damage found as the library opens is asked about before the main window; damage met by a read of the
            // window's list is told over it.
            ModalDriver modals;
            modals.then([choice](QWidget* window) {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->objectName(), QStringLiteral("damagedLibrary"));
                const QString told = box->text() + box->informativeText();
                EXPECT_TRUE(told.contains(QDir::toNativeSeparators(libraryFile()))) << told.toStdString();
                // "malformed" is the word from SQLite's own text for a corrupt database, so the
                // box must pass the store's reason on.
                EXPECT_TRUE(told.contains(QStringLiteral("malformed"))) << told.toStdString();
                EXPECT_TRUE(told.contains(QStringLiteral("Nothing was changed; a backup can restore it")))
                    << told.toStdString();
                // The choice is also the object name of the button, so the test does not depend on
                // the caption.
                auto* button = box->findChild<QPushButton*>(QString::fromLatin1(choice));
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
            });
            startApp();
            // There are two waits because the click happens inside the queued step: first the step
            // must have run, then the box it clicked in must have closed.
            ASSERT_TRUE(QTest::qWaitFor([&modals] { return modals.pending() == 0; }, 10000));
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000));
            EXPECT_EQ(quitRequests, QByteArray(choice) == "quit" ? 1 : 0);
            mainWindow* window = mainWindow::instanceIfOpen();
            // Checked for damage found at opening alone. Damage met by a read of the window's list
            // needs the window to exist already, so there quitting comes after it was made.
            if (foundAtOpening && QByteArray(choice) == "quit")
                EXPECT_EQ(window, nullptr) << "the main window was made";
            EXPECT_TRUE(app->database->damaged());
            if (QByteArray(choice) == "continueReadOnly") {
                ASSERT_NE(window, nullptr);
                // Read-only still backs up, and searches on a connection of its own (titles only: a search that
                // meets the damage itself would not show that the damage found by another connection counts).
                TempFolder backups;
                SQLiteBackup(*app->database, backups.filePath(QStringLiteral("backup.sql"))).run();
                window->tSearch->setText(QStringLiteral("kept"));
                window->pmFilterMode->setCurrentText(QStringLiteral("Title"));
                EXPECT_EQ(window->lEntries->model()->rowCount(), 40);
            }
            // As quitting does: the library closes before the windows and their connections.
            app->Event_Close();
            stopApp();
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Comparing inside EXPECT_TRUE keeps a failure from printing two whole library files.
            EXPECT_TRUE(file.readAll() == damaged) << "the damaged library was written to";
            file.close();
            // The planted log goes as well; left behind, it would lie beside the library the next
            // round creates.
            DatabaseFiles::removeWithSidecars(libraryFile());
        }
    }
}

// Another library's log beside the library, whose pages parse: the program checks the library in a window that says
// so, tells the damage, and shows nothing of the library (one library's titles over another's texts) until the user
// has chosen; it writes neither the library nor the log.
TEST_F(Startup, AnotherLibrarysLogBesideTheLibraryIsCheckedAndToldBeforeAnythingOfItShows) {
    // Gives both libraries the same shape: 20 snippets of a few thousand characters each ("ours
    // text 0 " is 12 characters, 300 times makes 3600). They differ in the name, so pages of one
    // make sense in the other. A failing ASSERT leaves the lambda, not the test.
    const auto fill = [](SnippetsDatabase& db, const QString& name) {
        for (int i = 0; i < 20; ++i) {
            const QString id = db.newSnippet().first;
            ASSERT_TRUE(db.saveSnippetForID(id, QStringLiteral("%1 text %2 ").arg(name).arg(i).repeated(300),
                                            QStringLiteral("%1 title %2").arg(name).arg(i), {}, {name}));
        }
    };
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "Continue Read-Only" : "Quit");
        quitRequests = 0;
        startApp();
        fill(*app->database, QStringLiteral("ours"));
        stopApp();
        TempLibrary other;
        fill(*other, QStringLiteral("other"));
        other.close();
        ASSERT_TRUE(plantAnotherLibrarysLog(libraryFile(), other.path()));
        // Both are read once the log is planted and before the start, so any later write by the
        // program shows as a difference.
        const QByteArray library = fileContents(libraryFile());
        const QByteArray log = fileContents(libraryFile() + QStringLiteral("-wal"));

        // The windows shown, in order.
        QStringList shown;
        ShowWatcher watcher([&shown](QWidget* widget) {
            // Child widgets get Show events too; isWindow leaves the top-level ones.
            if (widget->isWindow())
                shown << widget->objectName();
        });
        QStringList onScreenWithTheBox;
        QString told;
        ModalDriver modals;
        modals.then([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), QStringLiteral("damagedLibrary"));
            // Looked at from inside the box's own step, while it is up. Anything else visible is
            // noted with name and title, so a failure tells which window showed too early.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top != box && top->isVisible())
                    onScreenWithTheBox << top->objectName() + QLatin1Char(' ') + top->windowTitle();
            }
            told = box->text() + box->informativeText();
            auto* button =
                box->findChild<QPushButton*>(readOnly ? QStringLiteral("continueReadOnly") : QStringLiteral("quit"));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        startApp();
        ASSERT_TRUE(QTest::qWaitFor([&modals] { return modals.pending() == 0; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000));
        EXPECT_EQ(onScreenWithTheBox, QStringList()) << "shown with the damage box";
        EXPECT_TRUE(shown.contains(QStringLiteral("LibraryCheckProgress"))) << shown.join(u',').toStdString();
        // indexOf gives -1 for a name that is absent, which would pass as "earlier"; the contains
        // check above rules that out for the progress window. With the progress window shown first
        // and the box second this compares 0 with 1.
        EXPECT_LT(shown.indexOf(QStringLiteral("LibraryCheckProgress")),
                  shown.indexOf(QStringLiteral("damagedLibrary")))
            << shown.join(u',').toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(libraryFile()))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("malformed"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Nothing was changed; a backup can restore it")))
            << told.toStdString();
        EXPECT_TRUE(app->database->damaged());
        if (readOnly) {
            EXPECT_EQ(quitRequests, 0);
            mainWindow* window = mainWindow::instanceIfOpen();
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            // An empty id is how newSnippet tells that it made nothing.
            EXPECT_TRUE(app->database->newSnippet().first.isEmpty()) << "the damaged library took a new snippet";
        } else {
            EXPECT_EQ(quitRequests, 1);
            // Stricter than asking whether a main window is open now: one shown briefly and closed
            // again would be in the list.
            EXPECT_FALSE(shown.contains(QStringLiteral("mainWindow"))) << shown.join(u',').toStdString();
        }

        app->Event_Close();
        stopApp();
        EXPECT_TRUE(fileContents(libraryFile()) == library) << "the library was written to";
        // Compared after the app has stopped, because SQLite normally copies the log into the
        // library and deletes it when the last connection closes.
        EXPECT_TRUE(fileContents(libraryFile() + QStringLiteral("-wal")) == log) << "the log was written or removed";
        DatabaseFiles::removeWithSidecars(libraryFile());
    }
}

TEST_F(Startup, ADocumentIsIgnoredWhileThePasswordPromptIsOpen) {
    startApp();
    mainWindow::instanceIfOpen()->close();
    // Carries out pending deleteLater calls at once. No event loop runs here to do it, and a
    // window still waiting for deletion could count as open below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(mainWindow::instanceIfOpen(), nullptr);

    // The prompt is made but not shown: its existence is enough for checkforpassword to answer
    // true.
    auto prompt = std::make_unique<wPasswordEntry>();
    EXPECT_TRUE(app->checkforpassword());
    app->Event_OpenDocument(QStringLiteral("/tmp/notes.txt"));
    EXPECT_EQ(mainWindow::instanceIfOpen(), nullptr) << "a locked program opens no window for a document";

    // Destroying the prompt is the one change between the two identical calls, so the window that
    // appears is due to it.
    prompt.reset();
    EXPECT_FALSE(app->checkforpassword());
    app->Event_OpenDocument(QStringLiteral("/tmp/notes.txt"));
    EXPECT_NE(mainWindow::instanceIfOpen(), nullptr) << "the document needs a main window";
}

TEST_F(Startup, ActivityInTheMainWindowRestartsTheIdleCountdown) {
    startApp();
    mainWindow* window = mainWindow::instanceIfOpen();
    ASSERT_NE(window, nullptr);
    IdleLockTimer& timer = *app->blokerTimer;
    // A short period, so that the countdown visibly moves within the test.
    timer.setPeriod(2000);

    // With a period of 2000 ms about 1700 are left after the wait. A restart brings that back to
    // about 2000, more than before; without one the remaining time can only stay or fall. The wait
    // must be long enough to show and well below the period, or the timer would run out.
    const auto countdownRestartedBy = [&timer](const std::function<void()>& activity) {
        QTest::qWait(300);
        const int before = timer.remainingTime();
        activity();
        return timer.remainingTime() > before;
    };
    EXPECT_TRUE(countdownRestartedBy([window] { QTest::keyRelease(window->tSnippet, Qt::Key_A); }));
    EXPECT_TRUE(countdownRestartedBy([window] {
        // Sent to the native window behind the widget, so that Qt hands it on to the widgets as it
        // does a real mouse move.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->windowHandle(), &move);
    }));
    // Activity elsewhere does not count.
    QWidget other;
    other.show();
    EXPECT_FALSE(countdownRestartedBy([&other] { QTest::keyRelease(&other, Qt::Key_A); }));
}

} // namespace
