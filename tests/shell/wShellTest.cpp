/*
 * Drives the shell window through real key clicks, mouse clicks and menu actions, with its
 * commands going to a live shell process, and checks what reaches the output area, the History
 * menu, the database, the clipboard and the main window. The window tests share one fixture that
 * opens the application first. Its helpers type a command, wait for output, store a shell run and
 * pick it from the popup, so a run has to be stored before it can be chosen, and chosen before it
 * can be played or edited. Shell output arrives asynchronously and closed windows are destroyed
 * later, which is why the tests wait on conditions with a long timeout. The last tests use the
 * output view alone, without a window or a shell, to pin down what is kept when output exceeds the
 * limits.
 */
#include "shell/wShell.h"

#include "expansion/ExpansionWindowTestSupport.h"
#include "expansion/wPlaceholdersEditor.h"
#include "mainwindow/mainWindow.h"
#include "shell/ShellDriver.h"
#include "shell/ShellOutputView.h"
#include "shell/ShellRunFormat.h"
#include "shell/ShellRunPlayer.h"
#include "shell/ShellToolbar.h"
#include "shell/wShellRunEditor.h"
#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"
#include "ui/LanguageColorizer.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/MyBevelButton.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Generous: a sanitizer build on a busy machine starts a shell slowly. Nothing here measures speed.
constexpr int patience = 20000;

// Starts the application before a test and undoes the one static hook the tests change. The
// helpers are mostly static and take the window as an argument, because several tests work with
// two windows at once.
struct ShellWindow : AppFixture {
    void SetUp() override {
        AppFixture::SetUp();
        openApp();
    }
    void TearDown() override {
        // The driver is a static member, and the lambdas stored in it capture a test's locals by
        // reference. Left in place, it would outlive those locals and be called by the next test
        // that opens the editor.
        wShell::editorDriver = {};
        AppFixture::TearDown();
    }

    // Hands out a plain pointer that nothing here deletes. A test that expects the window to go
    // away keeps it in a QPointer, which turns null on destruction. Waiting for activation matters
    // because keyboard focus, and menu commands that name no window, depend on which window is
    // active. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    wShell* openShell() {
        auto* window = new wShell;
        window->addWindowMenuEntry();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    // Types at the caret, so text already in the field stays and becomes part of the command. An
    // empty command comes down to pressing Return alone, which one test uses to record an empty
    // line.
    static void type(wShell* window, const QString& command) {
        window->tShellCommand->setFocus();
        QTest::keyClicks(window->tShellCommand, command);
        QTest::keyClick(window->tShellCommand, Qt::Key_Return);
    }

    // Polls while events are being processed, so output can arrive during the wait, and returns as
    // soon as the text appears anywhere in the output. It says nothing about output that follows,
    // and a text still there from an earlier command matches at once.
    static bool outputShows(wShell* window, const QString& text) {
        return QTest::qWaitFor([&] { return window->tResult->toPlainText().contains(text); }, patience);
    }

    // Lets a closed window really be destroyed. processEvents() alone leaves deleteLater()
    // requests pending when no event loop has been entered, so they are flushed explicitly by the
    // second call.
    static void settleClose() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns the id of the new run. It takes the last pair of the list, title first and id
    // second, and so relies on the store listing the newest run at the end.
    QString storeRun(const QString& title, const QList<ShellRunEntry>& entries) {
        EXPECT_TRUE(app->database->newShellRun(title, ShellRunFormat::encode(entries)));
        return app->database->getAllShellRuns().constLast().second;
    }

    // Sets the popup's row from code, which signals a change only if the row differs from the
    // current one. A failed ASSERT leaves this helper but not the calling test, which then carries
    // on without a chosen run.
    static void choose(wShell* window, const QString& title) {
        const int row = window->pMenuShellRuns->findText(title);
        ASSERT_GE(row, 0);
        window->pMenuShellRuns->setCurrentIndex(row);
    }

    // Finds an item by its exact caption. Callers use the result without checking it for null, so
    // a renamed button has to be renamed in the tests too.
    static QAction* toolbarButton(wShell* window, const char* caption) {
        for (QAction* item : window->MainShellToolbar->items()) {
            if (item->text() == QLatin1String(caption))
                return item;
        }
        return nullptr;
    }

    static QStringList popupTitles(wShell* window) {
        QStringList titles;
        for (int row = 0; row < window->pMenuShellRuns->count(); ++row)
            titles << window->pMenuShellRuns->itemText(row);
        return titles;
    }
};

TEST_F(ShellWindow, TheMenuButtonsShowTheirCaptionsInFull) {
    wShell* window = openShell();
    // The cast gives both elements the same pointer type, without which the type of the braced
    // list could not be deduced.
    for (QToolButton* button : {static_cast<QToolButton*>(window->mHistory), window->mOutput}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_NE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(button->arrowType(), Qt::NoArrow) << "an arrow would stand in for the caption";
        EXPECT_GE(button->width(), button->sizeHint().width());
        // QRect::right() is x + width - 1, so 21 here means a free margin of 20 pixels: in a 600
        // pixel wide widget the last button column is 579, leaving 580 to 599.
        EXPECT_EQ(button->geometry().right(), window->centralWidget()->width() - 21) << "right edge as built";
    }
    EXPECT_EQ(window->mHistory->text(), QStringLiteral("History"));
    EXPECT_EQ(window->mOutput->text(), QStringLiteral("Untitled"));
    EXPECT_LT(window->tShellCommand->geometry().right(), window->mHistory->x());
    EXPECT_LT(window->tResult->geometry().right(), window->mOutput->x());
}

TEST_F(ShellWindow, OpensWithItsBuiltContentUnderTheMenuBarAndToolbar) {
    wShell* window = openShell();
    // The size is that of the central widget, so the menu bar and the toolbar have to add to the
    // window's height instead of eating into the content.
    EXPECT_EQ(window->centralWidget()->size(), QSize(wShell::builtWidth, wShell::builtHeight));
    // The width is taken from the widget itself, so this pins down the position and the height but
    // not the width. The output area ends at 52 + 204 = 256, which leaves 12 pixels above the
    // command field at 268.
    EXPECT_EQ(window->tResult->geometry(), QRect(20, 52, window->tResult->width(), 204));
    EXPECT_EQ(window->tShellCommand->y(), 268);
    EXPECT_EQ(window->bExecute->geometry(), QRect(500, 321, 80, 20));
}

TEST_F(ShellWindow, TypedCommandsRunInARealShellAndAreRecordedInTheHistory) {
    wShell* window = openShell();
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Shell ")));
    // The count runs one ahead of the number of commands: 1 for an empty history, 4 after three
    // commands, and 1 again once the history is cleared.
    EXPECT_EQ(window->mHistory->listCount, 1);

    // The quotes split the word so that "hello" does not occur in the command text. Finding it in
    // the output therefore proves that a shell interpreted the command, not that the command was
    // merely echoed.
    type(window, QStringLiteral("echo hel''lo"));
    EXPECT_TRUE(outputShows(window, QStringLiteral("hello")));
    EXPECT_TRUE(window->tShellCommand->toPlainText().isEmpty());

    // "clear" (any case, untrimmed) empties the output and the field and goes nowhere.
    for (const QString& clear : {QStringLiteral("clear"), QStringLiteral("CLEAR")}) {
        window->tShellCommand->setPlainText(clear);
        QTest::keyClick(window->tShellCommand, Qt::Key_Return);
        EXPECT_TRUE(window->tResult->toPlainText().isEmpty()) << qPrintable(clear);
        EXPECT_TRUE(window->tShellCommand->toPlainText().isEmpty()) << qPrintable(clear);
    }
    // A directive and an empty line are recorded like any command.
    type(window, QStringLiteral("{refresh:50}"));
    // Checked without waiting: the directive takes effect while Return is being handled, with no
    // round trip through the shell.
    EXPECT_EQ(window->driver().pollPeriod(), 50);
    type(window, QString());
    EXPECT_EQ(window->historyCommands(),
              (QStringList{QStringLiteral("echo hel''lo"), QStringLiteral("{refresh:50}"), QString()}));
    EXPECT_EQ(window->mHistory->listCount, 4);

    // A History item is sent again without being added twice or touching the field.
    window->tShellCommand->setPlainText(QStringLiteral("half typed"));
    // Row 0 is the oldest command, the echo. The "clear" above emptied the output, so the "hello"
    // awaited next has to come from this second run.
    window->mHistory->rowMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(outputShows(window, QStringLiteral("hello")));
    EXPECT_EQ(window->mHistory->listCount, 4);
    EXPECT_EQ(window->tShellCommand->toPlainText(), QStringLiteral("half typed"));

    // The output menu's Clear, then Clear History.
    window->mOutput->menu()->actions().at(0)->trigger();
    EXPECT_TRUE(window->tResult->toPlainText().isEmpty());
    // The clearing action is the last one in the menu, after the commands, so it is fetched from
    // the end and its index does not depend on how many commands there are.
    window->mHistory->rowMenu()->actions().constLast()->trigger();
    EXPECT_TRUE(window->historyCommands().isEmpty());
    EXPECT_EQ(window->mHistory->listCount, 1);
}

// The walk goes round a ring made of the commands plus one empty row. With a, b and c that makes
// four rows, and the walk starts on the empty one.
TEST_F(ShellWindow, HistoryWalkWrapsThroughTheRowAfterTheLastCommand) {
    wShell* window = openShell();
    for (const char* command : {"a", "b", "c"})
        type(window, QString::fromLatin1(command));
    ASSERT_EQ(window->historyCommands(), (QStringList{"a", "b", "c"}));

    QStringList shown;
    // Five steps up make one full turn and one step more: c, b, a, the empty row, then c again.
    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(window->tShellCommand, Qt::Key_Up, Qt::AltModifier);
        shown << window->tShellCommand->toPlainText();
    }
    EXPECT_EQ(shown, (QStringList{"c", "b", "a", "", "c"}));
    // Right moves forward like Down: from c to the empty row. The Down that follows wraps from the
    // empty row to the first command, a.
    QTest::keyClick(window->tShellCommand, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(window->tShellCommand->toPlainText(), QString());
    QTest::keyClick(window->tShellCommand, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(window->tShellCommand->toPlainText(), QStringLiteral("a"));
    // Position 1 is the end of the one-letter command, so the caret lands behind the recalled
    // text, ready for typing on.
    EXPECT_EQ(window->tShellCommand->textCursor().position(), 1);
    // Without Option an arrow only moves the caret.
    QTest::keyClick(window->tShellCommand, Qt::Key_Up);
    EXPECT_EQ(window->tShellCommand->toPlainText(), QStringLiteral("a"));
}

TEST_F(ShellWindow, TitlesCountEveryWindowOfTheRunAndEachWindowHasItsOwnMenuEntry) {
    QPointer<wShell> first = openShell();
    // Read after the first window is open, so it is that window's own number. It is not assumed to
    // be 1, since the counter covers the whole run and not just this test.
    const int number = wShell::shellSession();
    wShell* second = openShell();
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Shell %1").arg(number));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Shell %1").arg(number + 1));

    QMenu* windowMenu = MainMenuBar::instance()->menu(QStringLiteral("WindowMenu"));
    ASSERT_TRUE(windowMenu->actions().contains(first->windowMenuEntry()));
    first->close();
    settleClose();
    EXPECT_FALSE(first);
    // The first window has been destroyed by now, so its menu entry can no longer be asked for.
    // The loop below looks for its title among the remaining entries instead.
    EXPECT_EQ(wShell::openWindows(), QList<wShell*>{second});
    for (const QAction* entry : windowMenu->actions())
        EXPECT_NE(entry->text(), QStringLiteral("Shell %1").arg(number));
    // Numbers are not reused after a close.
    EXPECT_EQ(openShell()->windowTitle(), QStringLiteral("Shell %1").arg(number + 2));
}

TEST_F(ShellWindow, TextSizeCommandsChangeTheOutputAreaOnly) {
    wShell* window = openShell();
    const int start = window->tResult->font().pointSize();
    // The sizes below are absolute, so the test stops here if the start is not 12. From there one
    // step up gives 13, and two steps down give 12 and then 11.
    ASSERT_EQ(start, 12);
    EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("EditIncrementSize")));
    EXPECT_EQ(window->tResult->font().pointSize(), 13);
    EXPECT_EQ(window->tShellCommand->font().pointSize(), 12);
    EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("EditReduceSize")));
    EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("EditReduceSize")));
    EXPECT_EQ(window->tResult->font().pointSize(), 11);
}

TEST_F(ShellWindow, ChoosingAShellRunLoadsItsEnabledCommandsAndEnablesTheToolbar) {
    storeRun(QStringLiteral("Listing"), {{"ls", true}, {"pwd", false}, {"date", true}});
    wShell* window = openShell();
    EXPECT_EQ(popupTitles(window), QStringList{QStringLiteral("Listing")});
    // A stored run is listed but not preselected, which is why Delete, Run and Edit start out
    // disabled while Add, which needs no run, is available.
    EXPECT_EQ(window->pMenuShellRuns->currentIndex(), -1);
    EXPECT_TRUE(toolbarButton(window, "Add")->isEnabled());
    for (const char* caption : {"Delete", "Run", "Edit"})
        EXPECT_FALSE(toolbarButton(window, caption)->isEnabled()) << caption;

    // Gives the history and the field something to lose. Choosing the run has to replace the typed
    // command, not append to it, and has to discard the pending text.
    type(window, QStringLiteral("typed"));
    window->tShellCommand->setPlainText(QStringLiteral("pending"));
    choose(window, QStringLiteral("Listing"));
    // "pwd" is stored as disabled and is left out of the history. Playback treats such entries
    // differently and sends them as well.
    EXPECT_EQ(window->historyCommands(), (QStringList{"ls", "date"}));
    EXPECT_TRUE(window->tShellCommand->toPlainText().isEmpty());
    for (const char* caption : {"Add", "Delete", "Run", "Edit"})
        EXPECT_TRUE(toolbarButton(window, caption)->isEnabled()) << caption;
}

TEST_F(ShellWindow, PlaybackSendsEveryEntryInOrderThroughWaitsAndDirectives) {
    // The 300 ms wait gives the first echo time to print before the clear. Without it, "before"
    // could arrive after the output was emptied. The unchecked entry is there to show that
    // playback sends it even though the history leaves it out.
    storeRun(QStringLiteral("Play"), {{"echo before", true},
                                      {"{wait:300}", true},
                                      {"{clear}", true},
                                      {"echo after", true},
                                      {"echo unchecked", false},
                                      {"echo last", true}});
    wShell* window = openShell();
    choose(window, QStringLiteral("Play"));
    window->player().setStepInterval(50);
    toolbarButton(window, "Run")->trigger();
    EXPECT_TRUE(window->player().isPlaying());
    // The end of playback means that the last entry was sent, not that its output has arrived,
    // hence the second wait for "last".
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->player().isPlaying(); }, patience));
    EXPECT_TRUE(outputShows(window, QStringLiteral("last")));

    const QString output = window->tResult->toPlainText();
    EXPECT_FALSE(output.contains(QStringLiteral("before"))) << qPrintable(output);
    const qsizetype after = output.indexOf(QStringLiteral("after"));
    const qsizetype unchecked = output.indexOf(QStringLiteral("unchecked"));
    const qsizetype last = output.indexOf(QStringLiteral("last"));
    // These three checks work as a chain. indexOf() gives -1 for a missing text, so if "unchecked"
    // were absent, "after" could not be less than it, and a missing "last" would fail the same
    // way.
    EXPECT_GE(after, 0);
    EXPECT_LT(after, unchecked);
    EXPECT_LT(unchecked, last);
    // Played commands stay out of the History menu and the field.
    EXPECT_EQ(window->historyCommands(),
              (QStringList{"echo before", "{wait:300}", "{clear}", "echo after", "echo last"}));
    EXPECT_TRUE(window->tShellCommand->toPlainText().isEmpty());
}

TEST_F(ShellWindow, RunWithoutACurrentShellRunStartsNothing) {
    wShell* window = openShell();
    // Calls the method directly because the Run button is disabled while no run is chosen, so the
    // button could not reach this case.
    window->runShell();
    EXPECT_FALSE(window->player().isPlaying());
}

TEST_F(ShellWindow, EditorRefusesAnEmptyNameAndCommandsHoldingASeparator) {
    wShell* window = openShell();
    type(window, QStringLiteral("echo one"));
    type(window, QStringLiteral("echo two"));

    QList<ShellRunEntry> shownRows;
    QString shownName = QStringLiteral("unset");
    bool stayedOpen = false;
    // Runs while the editor is open, inside the trigger() call below, and plays the user's part.
    // What it sees is copied into locals and compared after the editor has closed.
    wShell::editorDriver = [&](wShellRunEditor& editor) {
        shownRows = editor.entries();
        shownName = editor.tTitle->text();
        EXPECT_FALSE(editor.bDelete->isEnabled());
        // First refusal: the title is still empty, so OK reports an error and the dialog stays
        // open for the next steps.
        QTest::mouseClick(editor.bOK, Qt::LeftButton);
        // A command holding a separator cannot be stored: the dialog stays as edited.
        editor.tTitle->setText(QStringLiteral("Two echoes"));
        editor.addEntry(QStringLiteral("echo a##_ITEM_##b"), true);
        QTest::mouseClick(editor.bOK, Qt::LeftButton);
        // Noted right after the second refusal, before the offending row is removed and OK is
        // pressed for the last time.
        stayedOpen = editor.isVisible();
        // Index 2 is the entry just added, behind the two taken from the history. Selecting it is
        // what enables Delete, which was disabled above with nothing selected.
        editor.lEntries->topLevelItem(2)->setSelected(true);
        EXPECT_TRUE(editor.bDelete->isEnabled());
        QTest::mouseClick(editor.bDelete, Qt::LeftButton);
        editor.lEntries->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(editor.bOK, Qt::LeftButton);
    };
    toolbarButton(window, "Add")->trigger();

    // A new run starts from the commands in the window's history, all of them checked, with an
    // empty name.
    EXPECT_EQ(shownRows, (QList<ShellRunEntry>{{"echo one", true}, {"echo two", true}}));
    EXPECT_TRUE(shownName.isEmpty());
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages.at(0),
              QStringLiteral("Shell Run Editor Error: Name field is empty.\n\n"
                             "Please, introduce the text you want to use to identify this Shell Run."));
    // The message counts rows from one, so the entry at index 2 is reported as row 3.
    EXPECT_TRUE(messages.messages.at(1).contains(QStringLiteral("row 3"))) << qPrintable(messages.messages.at(1));

    const auto runs = app->database->getAllShellRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.at(0).first, QStringLiteral("Two echoes"));
    EXPECT_EQ(ShellRunFormat::decode(app->database->getShellRunWithID(runs.at(0).second)->second),
              (QList<ShellRunEntry>{{"echo one", true}, {"echo two", false}}));
    EXPECT_EQ(popupTitles(window), QStringList{QStringLiteral("Two echoes")});
    EXPECT_EQ(window->pMenuShellRuns->currentIndex(), -1);
}

TEST_F(ShellWindow, EditAndDeleteReachTheStoreAndTheOtherShellWindows) {
    const QString id = storeRun(QStringLiteral("Old name"), {{"ls", true}, {"pwd", true}});
    wShell* window = openShell();
    wShell* other = openShell();
    choose(other, QStringLiteral("Old name"));
    choose(window, QStringLiteral("Old name"));

    // Cancel stores nothing and tells nobody.
    type(other, QStringLiteral("typed in other"));
    wShell::editorDriver = [](wShellRunEditor& editor) {
        editor.tTitle->setText(QStringLiteral("Never"));
        QTest::mouseClick(editor.bCancel, Qt::LeftButton);
    };
    toolbarButton(window, "Edit")->trigger();
    EXPECT_EQ(popupTitles(window), QStringList{QStringLiteral("Old name")});
    EXPECT_EQ(other->historyCommands(), (QStringList{"ls", "pwd", "typed in other"}));

    QString shownName;
    wShell::editorDriver = [&](wShellRunEditor& editor) {
        shownName = editor.tTitle->text();
        editor.tTitle->setText(QStringLiteral("New name"));
        editor.addEntry(QStringLiteral("date"), true);
        editor.lEntries->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(editor.bOK, Qt::LeftButton);
    };
    choose(window, QStringLiteral("Old name"));
    toolbarButton(window, "Edit")->trigger();
    EXPECT_EQ(shownName, QStringLiteral("Old name"));
    const auto stored = app->database->getShellRunWithID(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, QStringLiteral("New name"));
    // The unchecked "ls" stays in the stored run with its flag off. Disabling an entry does not
    // remove it.
    EXPECT_EQ(ShellRunFormat::decode(stored->second),
              (QList<ShellRunEntry>{{"ls", false}, {"pwd", true}, {"date", true}}));
    // Both popups are refilled with the new title and left without a selection, so the run has to
    // be chosen again before the toolbar can act on it.
    for (wShell* shell : {window, other}) {
        EXPECT_EQ(popupTitles(shell), QStringList{QStringLiteral("New name")});
        EXPECT_EQ(shell->pMenuShellRuns->currentIndex(), -1);
        EXPECT_FALSE(toolbarButton(shell, "Edit")->isEnabled());
    }
    // The other window showed the edited run: its History is reloaded; this one keeps its own.
    EXPECT_EQ(other->historyCommands(), (QStringList{"pwd", "date"}));
    EXPECT_EQ(window->historyCommands(), (QStringList{"ls", "pwd"}));

    // Delete asks nothing, and no window lists the run afterwards.
    choose(window, QStringLiteral("New name"));
    toolbarButton(window, "Delete")->trigger();
    EXPECT_FALSE(app->database->getShellRunWithID(id));
    EXPECT_TRUE(popupTitles(window).isEmpty());
    EXPECT_TRUE(popupTitles(other).isEmpty());
    // Choosing the renamed run loaded its enabled commands. Deleting the run takes it out of the
    // store and the popups but leaves the history it had filled.
    EXPECT_EQ(window->historyCommands(), (QStringList{"pwd", "date"}));
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ShellWindow, EditOfAShellRunThatLeftTheStoreStoresItAnew) {
    const QString id = storeRun(QStringLiteral("Gone"), {{"ls", true}});
    // A later row keeps the store from handing the freed rowid out again.
    storeRun(QStringLiteral("Kept"), {});
    wShell* window = openShell();
    choose(window, QStringLiteral("Gone"));
    wShell::editorDriver = [&](wShellRunEditor& editor) {
        // The run disappears between opening the editor and pressing OK, so the id the window is
        // working with no longer matches a row when the result is saved.
        app->database->deleteShellRunWithID(id);
        QTest::mouseClick(editor.bOK, Qt::LeftButton);
    };
    toolbarButton(window, "Edit")->trigger();
    // The old id stays unused. The content is stored as a new row with an id of its own, which
    // makes two runs together with "Kept".
    EXPECT_FALSE(app->database->getShellRunWithID(id));
    const auto runs = app->database->getAllShellRuns();
    ASSERT_EQ(runs.size(), 2);
    const auto renewed = std::find_if(runs.cbegin(), runs.cend(), [](const auto& run) { return run.first == "Gone"; });
    ASSERT_NE(renewed, runs.cend());
    // The stored form of one entry is the command, the value separator and a flag, 1 for enabled.
    EXPECT_EQ(app->database->getShellRunWithID(renewed->second)->second, QStringLiteral("ls##_VALUE_##1"));
    EXPECT_TRUE(popupTitles(window).contains(QStringLiteral("Gone")));
}

TEST_F(ShellWindow, ClosingEndsTheShellAndStopsEveryTimer) {
    // The wait of 60000 ms is three times the patience of 20000 ms, so it cannot run out by itself
    // while the test is waiting for something else.
    storeRun(QStringLiteral("Slow"), {{"echo started", true}, {"{wait:60000}", true}, {"echo never", true}});
    QPointer<wShell> window = openShell();
    choose(window, QStringLiteral("Slow"));
    window->player().setStepInterval(20);
    toolbarButton(window, "Run")->trigger();
    ASSERT_TRUE(outputShows(window, QStringLiteral("started")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->driver().waitingStatus(); }, patience));
    // Read while the window still exists. After the close there is no driver left to ask, yet the
    // process has to be checked by its id.
    const qint64 pid = window->driver().shell().processId();
    ASSERT_GT(pid, 0);

    // Closed in the middle of a playback that is waiting.
    EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("FileCloseWindow")));
    // The window can still be questioned right after the command, because closing only marks it
    // and its destruction follows later. Playback, in contrast, has to have stopped already.
    EXPECT_TRUE(window->isClosing());
    EXPECT_FALSE(window->player().isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, patience));
    // Signal 0 delivers nothing and only tests whether the process exists. ESRCH means there is no
    // such process. A child that has ended but has not been waited for still counts as existing,
    // so this also requires it to be reaped.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH; }, patience));
    EXPECT_TRUE(wShell::openWindows().isEmpty());
}

TEST_F(ShellWindow, DoCreatePlayedFromAShellRunMakesAChangedSnippetAndClosesTheWindow) {
    storeRun(QStringLiteral("Make"),
             {{"echo made here", true}, {"{wait:200}", true}, {"{doCreate}", true}, {"echo too late", true}});
    mainWindow* main = mainWindow::instance();
    QPointer<wShell> window = openShell();
    choose(window, QStringLiteral("Make"));
    window->player().setStepInterval(20);
    toolbarButton(window, "Run")->trigger();
    // The test never closes the window itself. The directive does so, and that ends the playback
    // before "echo too late" is reached. The 200 ms wait in the run lets the first echo arrive in
    // the output before it is turned into a snippet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, patience));

    EXPECT_TRUE(main->tSnippet->toPlainText().contains(QStringLiteral("made here")));
    EXPECT_FALSE(main->tSnippet->toPlainText().contains(QStringLiteral("too late")));
    EXPECT_TRUE(main->ContentsChanged());
    EXPECT_EQ(main->currentTitle, QStringLiteral("New Snippet"));
}

TEST_F(ShellWindow, OutputGoesToTheClipboardOrAnEmptySnippetAndTheWindowCloses) {
    mainWindow* main = mainWindow::instance();
    QPointer<wShell> window = openShell();
    type(window, QStringLiteral("echo clipped"));
    ASSERT_TRUE(outputShows(window, QStringLiteral("clipped")));
    // Copied first, because the button puts the text on the clipboard and also closes the window
    // that holds it.
    const QString output = window->tResult->toPlainText();
    QTest::mouseClick(window->btnCopyToClipboard, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), output);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, patience));

    const qsizetype before = app->database->retrieveAllRecords().size();
    // A fresh window with no output: the button still adds one record, and the new snippet is
    // empty.
    window = openShell();
    QTest::mouseClick(window->bExecute, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, patience));
    EXPECT_EQ(app->database->retrieveAllRecords().size(), before + 1);
    EXPECT_TRUE(main->tSnippet->toPlainText().isEmpty());

    // Escape is Cancel: the output is dropped and no snippet is made.
    window = openShell();
    type(window, QStringLiteral("echo dropped"));
    ASSERT_TRUE(outputShows(window, QStringLiteral("dropped")));
    QTest::keyClick(window->tShellCommand, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, patience));
    // The count is still the one reached by the empty snippet above, so Escape added no record.
    EXPECT_EQ(app->database->retrieveAllRecords().size(), before + 1);
}

} // namespace

namespace {

TEST_F(ShellWindow, ShortcutsOfStoredExpansionsExpandInTheFieldAndInTheHistory) {
    const auto record = app->database->newExpansionRecord();
    ASSERT_TRUE(record);
    const QString id = record->second;
    ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Echo"), QStringLiteral("xp"),
                                                     QStringLiteral("echo expanded-text"), QStringLiteral("-1"), id));
    storeRun(QStringLiteral("Short"), {{"xp", true}});
    wShell* window = openShell();

    window->tShellCommand->setFocus();
    // The trailing space is what sets off the expansion of "xp". Just the start of the field is
    // compared, which leaves open what follows the expanded text.
    QTest::keyClicks(window->tShellCommand, QStringLiteral("xp "));
    EXPECT_TRUE(window->tShellCommand->toPlainText().startsWith(QStringLiteral("echo expanded-text")))
        << qPrintable(window->tShellCommand->toPlainText());

    window->tShellCommand->clear();
    window->doExpandText(id);
    EXPECT_EQ(window->tShellCommand->toPlainText(), QStringLiteral("echo expanded-text"));
    // Expanding fills the field and does not send the command, so there is no output yet.
    EXPECT_TRUE(window->tResult->toPlainText().isEmpty());

    // A History row that is a shortcut sends its expansion.
    choose(window, QStringLiteral("Short"));
    // The history row holds the stored shortcut "xp", and it is expanded on its way to the shell.
    window->mHistory->rowMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(outputShows(window, QStringLiteral("expanded-text")));
}

TEST_F(ShellWindow, EditExpandWithPlaceholdersPutsTheFilledTextInTheFieldOrOnTheClipboard) {
    const auto record = app->database->newExpansionRecord();
    ASSERT_TRUE(record);
    const QString id = record->second;
    ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Greet"), QStringLiteral("gr"),
                                                     QStringLiteral("echo hello $1"), QStringLiteral("-1"), id));
    const QString done = QStringLiteral("Expansion done\n\nThe resulting text is on the Clipboard.");
    const struct {
        const char* exit;
        bool toClipboard;
    } cases[] = {{"OK", false}, {"Copy to Clipboard", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        wShell* window = openShell();
        window->tShellCommand->setPlainText(QStringLiteral("typed"));
        // The expansion goes in at the caret. With the caret at the end, "typed" and the filled
        // text join up as "typedecho hello Ann", without a space.
        window->tShellCommand->moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->setText(QStringLiteral("copied before"));
        // Both cases share one fixture, so messages from the previous round would otherwise be
        // counted again.
        messages.messages.clear();
        // Has to be set up before the expansion is requested: doExpandText() does not return until
        // the dialog is finished, so nothing after that call could operate it.
        ModalDriver modals;
        modals.then(expansion_window_test::whenModal<wPlaceholdersEditor>(
            [&](wPlaceholdersEditor* dialog) {
                // The first value is being edited from the start.
                auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                // A failed ASSERT inside this lambda ends the lambda, not the test.
                ASSERT_NE(editor, nullptr);
                EXPECT_TRUE(dialog->lEntries->isAncestorOf(editor));
                QTest::keyClicks(editor, QStringLiteral("Ann"));
                QTest::mouseClick(c.toClipboard ? dialog->btCopyToCliboard : dialog->bOk, Qt::LeftButton);
            },
            [](wPlaceholdersEditor* dialog) { dialog->close(); }));
        window->doExpandText(id);
        // Holds for both exits: OK also leaves the filled text on the clipboard, replacing what
        // was copied before. The difference lies in the command field and in the message.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("echo hello Ann"));
        if (c.toClipboard) {
            EXPECT_EQ(window->tShellCommand->toPlainText(), QStringLiteral("typed"));
            EXPECT_EQ(messages.messages, QStringList{done});
        } else {
            EXPECT_EQ(window->tShellCommand->toPlainText(), QStringLiteral("typedecho hello Ann"));
            EXPECT_TRUE(messages.messages.isEmpty());
        }
        window->close();
        settleClose();
    }
}

TEST_F(ShellWindow, BracedWordsOfTheCommandAreColouredAsTheDefinitionSays) {
    wShell* window = openShell();
    // A start of -1 marks text that must stay uncoloured. In "ls {clear}" the coloured range
    // starts at 3 and is 7 characters long, both braces included. A space or a capital letter
    // inside the braces prevents a match.
    struct Case {
        const char* text;
        int start;
        int length;
    } cases[] = {{"{date} x", 0, 6}, {"ls {clear}", 3, 7}, {"{da te}", -1, 0}, {"{Date}", -1, 0}};
    for (const Case& c : cases) {
        window->tShellCommand->setPlainText(QString::fromLatin1(c.text));
        const QList<QTextLayout::FormatRange> formats =
            window->tShellCommand->document()->firstBlock().layout()->formats();
        if (c.start < 0) {
            EXPECT_TRUE(formats.isEmpty()) << c.text;
            continue;
        }
        ASSERT_EQ(formats.size(), 1) << c.text;
        EXPECT_EQ(formats.at(0).start, c.start) << c.text;
        EXPECT_EQ(formats.at(0).length, c.length) << c.text;
        // Black is the expectation when there is no colorizer. Otherwise the colour is obtained by
        // parsing the same braced word, so the test follows the loaded definition instead of
        // repeating a colour value. QColor::fromRgb() ignores the alpha byte, so 0x000000 is
        // opaque black.
        quint32 expected = 0x000000;
        const QString word = QString::fromLatin1(c.text).mid(c.start, c.length);
        if (app->VerbatixColorizer)
            app->VerbatixColorizer->parse(word, QString(), expected);
        EXPECT_EQ(formats.at(0).format.foreground().color(), QColor::fromRgb(expected)) << c.text;
    }
}

} // namespace

namespace {

TEST_F(ShellWindow, AWindowClosedWhileItsEditorIsOpenStoresNothing) {
    QPointer<wShell> window = openShell();
    type(window, QStringLiteral("echo one"));
    bool goneUnderTheEditor = false;
    wShell::editorDriver = [&](wShellRunEditor& editor) {
        // As the idle lock does: every window closes while the editor waits.
        window->close();
        // Runs events while the editor is still open, so the window is destroyed underneath it.
        // The editor is used again right afterwards, so its lifetime must not be tied to the
        // window's.
        goneUnderTheEditor = QTest::qWaitFor([&] { return window.isNull(); }, 2000);
        editor.tTitle->setText(QStringLiteral("Orphan"));
        QTest::mouseClick(editor.bOK, Qt::LeftButton);
    };
    // By the time the editor returns, the object this method was called on is gone. Any use of its
    // members after that point would touch freed memory, so addShellRun() has to check for this
    // before storing or refreshing anything.
    window->addShellRun();
    EXPECT_TRUE(goneUnderTheEditor);
    EXPECT_TRUE(app->database->getAllShellRuns().isEmpty());
}

} // namespace

namespace {

TEST_F(ShellWindow, OutputBeyondTheLimitsKeepsTheMostRecentSaysSoAndIsWhatTheClipboardGets) {
    // Each flood exceeds one limit and stays below the other. The first is about 6 million
    // characters, but in lines of 999 that is only some 6,000 lines. The second has 150,000 lines,
    // but at two characters each that is only about 300,000 characters.
    const struct {
        const char* name;
        QString command;
    } floods[] = {
        {"more characters than kept",
         QStringLiteral("head -c 6000000 /dev/zero | tr '\\0' x | fold -w 999; echo end-of-flood")},
        {"more lines than kept", QStringLiteral("yes | head -n 150000; echo end-of-flood")},
    };
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.name);
        QPointer<wShell> window = openShell();
        type(window, flood.command);
        // Looks at the kept output, which includes text that has arrived but is not displayed yet,
        // and allows six times the usual patience, 120 seconds.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->tResult->keptOutput().contains(QStringLiteral("end-of-flood\n")); }, 6 * patience));
        EXPECT_TRUE(window->tResult->droppedEarlierOutput());
        EXPECT_TRUE(window->tResult->droppedNotice()->isVisibleTo(window));

        const QString kept = window->tResult->keptOutput();
        EXPECT_LE(kept.size(), ShellOutputView::characterLimit);
        EXPECT_LE(kept.count(QLatin1Char('\n')), ShellOutputView::lineLimit);
        // The most recent output, up to the limits: nearly full.
        EXPECT_TRUE(kept.size() > ShellOutputView::characterLimit - 2 * ShellOutputView::pieceLength ||
                    kept.count(QLatin1Char('\n')) >= ShellOutputView::lineLimit - 1);
        // Whole lines.
        EXPECT_TRUE(kept.startsWith(QString(999, QLatin1Char('x')) + QLatin1Char('\n')) ||
                    kept.startsWith(QStringLiteral("y\n")));
        QTest::mouseClick(window->btnCopyToClipboard, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kept);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, patience));
    }
}

TEST_F(ShellWindow, AVeryLongLineIsShownInPiecesButKeptAndCopiedWhole) {
    QPointer<wShell> window = openShell();
    // As long as the 1048576 bytes requested from head below. The bare echo ends that line, so the
    // marker stands on a line of its own.
    const QString line(1024 * 1024, QLatin1Char('a'));
    type(window, QStringLiteral("head -c 1048576 /dev/zero | tr '\\0' a; echo; echo long-line-done"));
    ASSERT_TRUE(outputShows(window, QStringLiteral("long-line-done")));
    EXPECT_TRUE(window->tResult->keptOutput().contains(line + QStringLiteral("\nlong-line-done\n")));
    EXPECT_FALSE(window->tResult->droppedEarlierOutput());
    int longest = 0;
    // A block's length includes its separator, hence the subtraction. The view splits the long
    // line over several blocks, and the longest of them must not exceed one piece.
    for (QTextBlock block = window->tResult->document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    EXPECT_LE(longest, ShellOutputView::pieceLength);

    // Copying by hand has to join the pieces again: a break between two of them must not end up on
    // the clipboard as a line break.
    window->tResult->selectAll();
    window->tResult->copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(line + QStringLiteral("\nlong-line-done\n")));

    // Cleared output starts afresh.
    type(window, QStringLiteral("clear"));
    EXPECT_TRUE(window->tResult->keptOutput().isEmpty());
    type(window, QStringLiteral("echo after-clear"));
    ASSERT_TRUE(outputShows(window, QStringLiteral("after-clear")));
    // The old line ended in "a" and a line break, while "after-clear" ends in "r", so a match
    // could only be a remnant from before the clear.
    EXPECT_FALSE(window->tResult->keptOutput().contains(QLatin1Char('a') + QStringLiteral("\n")));
}

} // namespace

TEST(ShellOutputKept, TheMostRecentOutputWithinBothLimitsFromALineStartWherePossible) {
    // Four UTF-8 bytes that become two QChars, a surrogate pair, so a limit counted in QChars can
    // fall in the middle of it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // "abc\ndef\ngh\n" has 11 characters. A limit of 6 puts the cut at 5, inside "def", so it
    // moves on to 8, where "gh" starts. With "abc\ndef\n" and a limit of 4 the cut is already at a
    // line start and stays. Fifty x's have no later line start, so the cut remains at 30. In the
    // emoji row it falls at 3, between the halves of a pair, and moves to 4, which keeps two
    // QChars instead of three.
    const struct {
        const char* name;
        QString text;
        qsizetype characters;
        qsizetype lines;
        QString kept;
    } rows[] = {
        {"within both", QStringLiteral("a\nb\n"), 10, 10, QStringLiteral("a\nb\n")},
        {"characters cut a line: the next line starts it", QStringLiteral("abc\ndef\ngh\n"), 6, 10,
         QStringLiteral("gh\n")},
        {"characters cut at a line start", QStringLiteral("abc\ndef\n"), 4, 10, QStringLiteral("def\n")},
        {"lines", QStringLiteral("a\nb\nc\nd\n"), 100, 2, QStringLiteral("c\nd\n")},
        {"lines, the last one open", QStringLiteral("a\nb\nc"), 100, 2, QStringLiteral("b\nc")},
        {"one long line is cut, not dropped", QString(50, QLatin1Char('x')), 20, 10, QString(20, QLatin1Char('x'))},
        {"never half a character", QStringLiteral("xx") + emoji + emoji, 3, 10, emoji},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The function only computes an index. The text from there to the end is what is kept.
        const qsizetype start = ShellOutputView::keptStart(row.text, row.characters, row.lines);
        EXPECT_EQ(row.text.mid(start), row.kept);
    }
}

// Output that arrives faster than it is shown: what keptOutput() leaves out already counts as dropped.
TEST(ShellOutputKept, TheDroppedNoticeComesWithTheFirstOutputLeftOut) {
    // Each batch fits within the limits by itself and the two together do not: about 3 and 2
    // million characters in the first case, 60,000 and 60,000 lines in the second.
    const struct {
        const char* name;
        QString shown;
        QString waiting;
    } floods[] = {
        {"characters", QString(3 * 1024 * 1024, QLatin1Char('x')) + QLatin1Char('\n'),
         QString(2 * 1024 * 1024, QLatin1Char('y')) + QLatin1Char('\n')},
        {"lines", QStringLiteral("a\n").repeated(60'000), QStringLiteral("b\n").repeated(60'000)},
    };
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.name);
        ShellOutputView view;
        view.appendOutput(flood.shown);
        // Shown whole.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.document()->characterCount() > flood.shown.size(); }));
        // The first batch is returned unchanged, so the notice must not be set yet.
        EXPECT_EQ(view.keptOutput(), flood.shown);
        EXPECT_FALSE(view.droppedEarlierOutput());

        // Not shown yet: nothing turns the event loop before the check.
        view.appendOutput(flood.waiting);
        const QString kept = view.keptOutput();
        // Less than the sum means that something was left out, and the next check shows that it
        // was taken from the older batch and not from the new one.
        ASSERT_LT(kept.size(), flood.shown.size() + flood.waiting.size());
        EXPECT_TRUE(kept.endsWith(flood.waiting));
        EXPECT_TRUE(view.droppedEarlierOutput());
        // The view is never shown in this test, so isVisible() would be false in either case.
        // isHidden() tells whether the notice itself has been switched off.
        EXPECT_FALSE(view.droppedNotice()->isHidden());

        ASSERT_TRUE(QTest::qWaitFor([&] { return view.toPlainText().endsWith(flood.waiting.right(10)); }));
        // Once the waiting text has been displayed, the flag must still be set: catching up does
        // not bring the dropped output back.
        EXPECT_TRUE(view.droppedEarlierOutput());
    }
}
