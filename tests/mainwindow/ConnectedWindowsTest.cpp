// The windows the main window opens, and the expander in its editor, on real libraries.
#include "LocalHttpServer.h"
#include "SnippetWindowFixture.h"
#include "expansion/wExpandTextEditor.h"
#include "expansion/wPlaceholdersEditor.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/wHelper.h"
#include "mainwindow/wURL.h"
#include "prefs/wPreferences.h"
#include "shell/wShell.h"
#include "store/SnippetsDatabase.h"
#include "support/TempFolder.h"
#include "texttools/wFindReplace.h"
#include "texttools/wPrefixSuffixProcess.h"
#include "ui/ColorSelector.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using ConnectedWindows = SnippetWindow;

// By row, ids[0] is Alpha, ids[1] is Beta and ids[2] is Gamma. The third value is the stored text
// size; left empty, the snippet has no size of its own.
const QList<Seed> threeSnippets = {
    {"Alpha", "alpha text", "", {}},
    {"Beta", "beta text", "", {}},
    {"Gamma", "gamma text", "", {}},
};

// Stores an expansion; gives its row id.
QString addExpansion(SnippetsDatabase& library, const QString& shortcut, const QString& text,
                     const QString& caret = QStringLiteral("-1")) {
    // The record is made first, and its row id then addresses the update that fills it. A failed
    // creation gives an empty id. With the default caret of "-1" the caret ends up behind the
    // inserted text.
    const auto record = library.newExpansionRecord();
    EXPECT_TRUE(record);
    if (!record)
        return {};
    EXPECT_TRUE(library.updateExpansionRecord(shortcut, shortcut, text, caret, record->second));
    return record->second;
}

TEST_F(ConnectedWindows, AltClickOpensTheSnippetInItsOwnWindowOnce) {
    open(threeSnippets);
    // The unsaved edit shows whether the Alt-click goes through the normal change of snippet: if
    // it did, the list would move to row 1 and the edit would be settled.
    typeInEditor(QStringLiteral(" unsaved"));
    clickRow(1, Qt::AltModifier);
    wHelper* helper = wHelper::findOpen(ids[1]);
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->isVisible());
    EXPECT_EQ(helper->windowTitle(), QStringLiteral("Beta"));
    EXPECT_EQ(helper->tSnippet->toPlainText(), QStringLiteral("beta text"));
    EXPECT_TRUE(helper->tSnippet->isReadOnly());
    EXPECT_EQ(w->lEntries->ListIndex(), 0) << "the list keeps its row and the editor its edit";
    EXPECT_TRUE(w->ContentsChanged());

    clickRow(1, Qt::AltModifier);
    // findOpen gives a single window for an id, so it could not reveal a second one. Counting the
    // visible wHelper windows does.
    int helpers = 0;
    for (const QWidget* window : QApplication::topLevelWidgets())
        helpers += qobject_cast<const wHelper*>(window) && window->isVisible() ? 1 : 0;
    EXPECT_EQ(helpers, 1);
}

TEST_F(ConnectedWindows, SearchAndReplaceKeepsOneWindowOnTheEditorAndForgetsItsSearchWithTheSnippet) {
    open(threeSnippets);
    // The first setPosition places both anchor and caret, the second moves the caret alone, which
    // makes the selection. textCursor() gives a copy, so nothing changes in the editor until
    // setTextCursor.
    const auto select = [this](int from, int to) {
        QTextCursor cursor = w->tSnippet->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        w->tSnippet->setTextCursor(cursor);
    };
    select(0, 5);
    clickToolbar(QStringLiteral("Search"));
    // A guarded pointer, because the search window is deleted after it is closed further down.
    QPointer<wFindReplace> find = w->windowSearch;
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->source, w->tSnippet);
    EXPECT_EQ(find->tFind->toPlainText(), QStringLiteral("alpha"));

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // In "alpha text" positions 6 to 10 are "text". The search window is still open with "alpha"
    // in it, so this shows that opening it again takes over the new selection instead of only
    // raising the window.
    select(6, 10);
    ASSERT_TRUE(choose(QStringLiteral("SnippetFindandReplace")));
    EXPECT_EQ(w->windowSearch, find) << "one window per main window";
    EXPECT_EQ(find->tFind->toPlainText(), QStringLiteral("text"));
    find->doSearch();
    // Without a search under way here, the check after the change of snippet would pass without
    // proving anything.
    ASSERT_TRUE(find->hasSearch());
    clickRow(1);
    EXPECT_FALSE(find->hasSearch()) << "another snippet is searched afresh";

    find->close();
    // Closing leaves the deletion to a deferred event. It is delivered by hand here, so that
    // windowSearch can be seen to become null and the next command has to make a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->windowSearch, nullptr);
    ASSERT_TRUE(choose(QStringLiteral("SnippetFindandReplace")));
    EXPECT_NE(w->windowSearch, nullptr);
}

TEST_F(ConnectedWindows, APageFromTheWebBecomesANewSavedSnippetAndARefusedOneWritesNothing) {
    LocalHttpServer server;
    server.answer(QStringLiteral("/page"), LocalHttpServer::response(200, "page text"));
    open(threeSnippets);
    // Fetches the page through the dialog as a user would. The answer is queued before the command
    // is chosen because the dialog is dealt with while choose runs: allAnswered is expected to
    // hold straight after it.
    const auto fetchPage = [&] {
        dialogs.act(QStringLiteral("wURL"), [&server](QWidget* window) {
            auto* dialog = static_cast<wURL*>(window);
            QTest::keyClicks(dialog->tURL, server.address(QStringLiteral("/page")));
            QTest::keyClick(dialog->tURL, Qt::Key_Return);
        });
        EXPECT_TRUE(choose(QStringLiteral("FileNewSnippetfromURL\u2026")));
        EXPECT_TRUE(dialogs.allAnswered());
    };

    // The trigger makes the database itself refuse the new row, so the failure comes after the
    // page has been fetched. It fires on inserts only; updates of the existing snippets still go
    // through.
    ASSERT_TRUE(app->database->sqlExecute(QStringLiteral(
        "create trigger refuseNew before insert on snippets begin select raise(abort, 'refused'); end")));
    typeInEditor(QStringLiteral(" edited"));
    fetchPage();
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(messages.messages, QStringList{QStringLiteral("Snippet Error\n\nThe new snippet could not be created.")});
    EXPECT_EQ(titles(), (QStringList{"Alpha", "Beta", "Gamma"}));
    // After the refusal the window is still on Alpha, and the text typed before the attempt is
    // still in the editor.
    EXPECT_EQ(w->currentSnippetID, ids[0]);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("alpha text edited"));
    // The page's text must not have been written over one of the existing snippets either.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(stored(ids[i]).text, QStringLiteral("page text"));

    ASSERT_TRUE(app->database->sqlExecute(QStringLiteral("drop trigger refuseNew")));
    // The refused attempt left its error here; without emptying the list, the check for no
    // messages would fail.
    messages.messages.clear();
    fetchPage();
    EXPECT_TRUE(messages.messages.isEmpty());
    ASSERT_EQ(titles(), (QStringList{"Alpha", "Beta", "Gamma", "New Snippet"}));
    EXPECT_EQ(w->lEntries->ListIndex(), 3);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("page text"));
    EXPECT_EQ(stored(w->currentSnippetID).text, QStringLiteral("page text"));
    EXPECT_FALSE(w->ContentsChanged());
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("alpha text edited")) << "settled before the new snippet";
}

TEST_F(ConnectedWindows, AShortcutTypedInTheEditorExpandsOnSpaceOnlyWhereItWasTyped) {
    open({{"Notes", "", "", {}}});
    addExpansion(*app->database, QStringLiteral("sig"), QStringLiteral("Best regards"));
    addExpansion(*app->database, QStringLiteral("nil"), QString());
    // "Best regards" has 12 characters, so the caret ends at 7 + 12 = 19 in the first case and at
    // 2 + 12 = 14 in the second, and the Space that set off the expansion is not inserted. In the
    // other cases the Space is typed as usual. "sigh" begins with a shortcut but is not one, so
    // the whole word has to match.
    const struct {
        const char* name;
        QString before;
        int caret;
        QString typed;
        bool moveCaretToStart; // as a click would, between the word and its Space
        QString after;
        int caretAfter;
        bool onClipboard;
    } cases[] = {
        {"at the end", "Thanks ", 7, "sig", false, "Thanks Best regards", 19, true},
        {"inside a line", "A  B", 2, "sig", false, "A Best regards B", 14, true},
        {"after the caret moved", "", 0, "sig", true, " sig", 1, false},
        {"an empty expansion", "x ", 2, "nil", false, "x nil ", 6, false},
        {"no shortcut", "", 0, "sigh", false, "sigh ", 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->tSnippet->setPlainText(c.before);
        QTextCursor cursor = w->tSnippet->textCursor();
        cursor.setPosition(c.caret);
        w->tSnippet->setTextCursor(cursor);
        w->tSnippet->setFocus();
        // A known text tells a clipboard filled by the expansion from one left alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QTest::keyClicks(w->tSnippet, c.typed);
        // The move leaves the typed word in place but takes the caret away from its end. The Space
        // then goes in at position 0, giving " sig" with the caret at 1.
        if (c.moveCaretToStart)
            w->tSnippet->moveCursor(QTextCursor::Start);
        QTest::keyClick(w->tSnippet, Qt::Key_Space);
        EXPECT_EQ(w->tSnippet->toPlainText(), c.after);
        EXPECT_EQ(w->tSnippet->textCursor().position(), c.caretAfter);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.onClipboard ? QStringLiteral("Best regards") : "kept");
    }

    // The expansion is one edit: a single undo brings the shortcut back.
    w->tSnippet->setPlainText(QStringLiteral("Thanks "));
    // Setting the whole text puts the caret at the start and empties the undo history, so the
    // caret has to be moved and the undo below can only take back what is typed from here on.
    w->tSnippet->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->tSnippet, QStringLiteral("sig "));
    ASSERT_EQ(w->tSnippet->toPlainText(), QStringLiteral("Thanks Best regards"));
    EXPECT_TRUE(w->ContentsChanged());
    w->tSnippet->undo();
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("Thanks sig"));
}

TEST_F(ConnectedWindows, AnExpandItemLeftWithCopyToClipboardOnlyFillsTheClipboard) {
    open({{"Notes", "Hello ", "", {}}});
    addExpansion(*app->database, QStringLiteral("greet"), QStringLiteral("Dear $1,"));
    // The submenu is rebuilt once the expansion editor closes.
    dialogs.close(QStringLiteral("wExpandTextEditor"));
    ASSERT_TRUE(choose(QStringLiteral("ViewTextExpansionEditor")));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QMenu* expand = MainMenuBar::instance()->menu(QStringLiteral("EditExpand"));
    ASSERT_EQ(expand->actions().size(), 1);

    // Queues the reply to the next placeholders dialog: $1 becomes Ann, and the dialog is left by
    // the chosen button. It has to be called before the menu item is triggered, because the dialog
    // is answered during the trigger.
    const auto answer = [this](bool toClipboard) {
        dialogs.act(QStringLiteral("wPlaceholdersEditor"), [toClipboard](QWidget* window) {
            auto* dialog = static_cast<wPlaceholdersEditor*>(window);
            // Its rows come when it first becomes active.
            ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->lEntries->rowCount() == 1; }));
            dialog->lEntries->item(0, 1)->setText(QStringLiteral("Ann"));
            (toClipboard ? dialog->btCopyToCliboard : dialog->bOk)->click();
        });
    };
    w->tSnippet->moveCursor(QTextCursor::End);
    answer(true);
    expand->actions().first()->trigger();
    ASSERT_TRUE(dialogs.allAnswered());
    // Leaving by the clipboard button keeps the editor's text unchanged, and a message tells the
    // user where the result went. Only the second round, left with OK, inserts it.
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("Hello "));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Dear Ann,"));
    EXPECT_EQ(messages.messages,
              QStringList{QStringLiteral("Expansion done\n\nThe resulting text is on the Clipboard.")});

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    answer(false);
    expand->actions().first()->trigger();
    ASSERT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("Hello Dear Ann,"));
}

TEST_F(ConnectedWindows, NewExpansionFromSelectionOpensTheEditorOnANewExpansionOfTheSelectedText) {
    open({{"Notes", "first line\nsecond line", "", {}}});
    QMenu* expand = MainMenuBar::instance()->menu(QStringLiteral("EditExpand"));
    ASSERT_TRUE(expand->actions().isEmpty()) << "no expansion yet";
    // A text cursor gives a selection over several lines with paragraph separators instead of
    // newlines. The two-line text therefore checks that the expansion editor receives, and the
    // library stores, ordinary line breaks.
    w->tSnippet->selectAll();
    // Filled while the dialog is open and compared after it has closed.
    QString shown;
    dialogs.act(QStringLiteral("wExpandTextEditor"), [&shown](QWidget* window) {
        auto* editor = static_cast<wExpandTextEditor*>(window);
        shown = editor->tExpandedText->toPlainText();
        editor->tName->setText(QStringLiteral("Two lines"));
        editor->tShortCut->setText(QStringLiteral("two"));
        editor->bOK->click();
    });
    ASSERT_TRUE(choose(QStringLiteral("EditNewExpansionfromSelection\u2026")));
    ASSERT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(shown, QStringLiteral("first line\nsecond line"));
    // The lookup goes by the shortcut, not the name, and the first part of the result is the
    // expansion's text.
    const auto stored = app->database->textExpandForString(QStringLiteral("two"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, QStringLiteral("first line\nsecond line"));

    // Edit > Expand lists it at once, and choosing it there expands it at the caret.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QStringList captions;
    for (const QAction* item : expand->actions())
        captions << item->text();
    // The menu shows the name "Two lines", not the shortcut "two".
    ASSERT_EQ(captions, QStringList{QStringLiteral("Two lines")});
    w->tSnippet->moveCursor(QTextCursor::End);
    expand->actions().constFirst()->trigger();
    // The expansion goes in directly at the caret with no separator added, so the old last line
    // and the new first line run together.
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("first line\nsecond linefirst line\nsecond line"));
}

// An empty submenu that was opened once stays an empty window in the toolkit, even after items are added to it, so
// Edit > Expand cannot be opened while it holds nothing, and opens once an expansion is made.
TEST_F(ConnectedWindows, ExpandOpensOnlyOnceItHoldsAnExpansion) {
    open({{"Notes", "first line", "", {}}});
    QMenu* edit = MainMenuBar::instance()->menu(QStringLiteral("EditMenu"));
    QAction* expand = MainMenuBar::instance()->menu(QStringLiteral("EditExpand"))->menuAction();
    // Emitting the signal lets the Edit menu bring its items up to date as it would on opening,
    // without putting a menu on the screen.
    emit edit->aboutToShow();
    EXPECT_FALSE(expand->isEnabled()) << "nothing in it";

    w->tSnippet->selectAll();
    dialogs.act(QStringLiteral("wExpandTextEditor"), [](QWidget* window) {
        auto* editor = static_cast<wExpandTextEditor*>(window);
        editor->tShortCut->setText(QStringLiteral("fl"));
        editor->bOK->click();
    });
    ASSERT_TRUE(choose(QStringLiteral("EditNewExpansionfromSelection\u2026")));
    ASSERT_TRUE(dialogs.allAnswered());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The enabled state is checked after another aboutToShow, as when the user next opens the
    // menu.
    emit edit->aboutToShow();
    EXPECT_TRUE(expand->isEnabled());
    EXPECT_EQ(expand->menu()->actions().size(), 1);
}

TEST_F(ConnectedWindows, PreferencesOkRestylesTheEditor) {
    open(threeSnippets);
    ASSERT_TRUE(choose(QStringLiteral("FilePreferences")));
    wPreferences* preferences = wPreferences::instanceIfOpen();
    ASSERT_NE(preferences, nullptr);
    // "System" is not looked up as a family name. It stands for the platform's fixed-width font,
    // which is the family expected from the editor below.
    preferences->cbFont->setEditText(QStringLiteral("System"));
    preferences->cbSize->setEditText(QStringLiteral("21"));
    preferences->cColorSelector->setCurrentColor(QColor(10, 120, 30));
    preferences->btnOK->click();
    EXPECT_EQ(w->tSnippet->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(w->tSnippet->font().pointSize(), 21);
    // The colour group is named because a palette can hold a different text colour for active and
    // inactive windows, and the result should not depend on which window is active at this moment.
    EXPECT_EQ(w->tSnippet->palette().color(QPalette::Active, QPalette::Text), QColor(10, 120, 30));
    EXPECT_EQ(w->editorTextSize(), 21);
}

TEST_F(ConnectedWindows, PreferencesOkWithNothingChangedKeepsTheEditorsFixedWidthFont) {
    // "System" is the editor's own fixed-width font at start and after OK, by key or by button.
    open(threeSnippets, {{"font", "System"}});
    const QString fixedWidth = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    // The fixed-width font must differ from the application font, or the checks below could not
    // tell a kept font from a fall back to the default one.
    ASSERT_NE(fixedWidth, QApplication::font().family());
    EXPECT_EQ(w->tSnippet->font().family(), fixedWidth);
    QTest::keyClick(w, Qt::Key_Comma, Qt::ControlModifier);
    wPreferences* preferences = wPreferences::instanceIfOpen();
    ASSERT_NE(preferences, nullptr);
    // The key is sent to the font box, not to the button, so this also shows that the box lets
    // Return through to confirm the window. The window being gone afterwards is the proof.
    QTest::keyClick(preferences->cbFont, Qt::Key_Return);
    ASSERT_EQ(wPreferences::instanceIfOpen(), nullptr);
    EXPECT_EQ(w->tSnippet->font().family(), fixedWidth);
    ASSERT_TRUE(choose(QStringLiteral("FilePreferences")));
    wPreferences::instanceIfOpen()->btnOK->click();
    EXPECT_EQ(w->tSnippet->font().family(), fixedWidth);
}

} // namespace

namespace {

using TextAndShellCommands = SnippetWindow;

TEST_F(TextAndShellCommands, TextMenuCommandsRewriteTheSnippetAsOneUndoStep) {
    open({{"Lines", "pear\napple\nfig", "", {}}});
    w->tSnippet->selectAll();
    ASSERT_TRUE(choose(QStringLiteral("TextUppercase")));
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("PEAR\nAPPLE\nFIG"));
    EXPECT_TRUE(w->ContentsChanged());
    // One undo has to bring back all three lines together, not line by line.
    w->tSnippet->undo();
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("pear\napple\nfig"));
}

TEST_F(TextAndShellCommands, StyleCommandsAreHandledAndLeaveThePlainTextAsItIs) {
    open({{"Plain", "keep me\nas I am", "14", {}}});
    QTextCursor cursor = w->tSnippet->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    w->tSnippet->setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    const QFont font = w->tSnippet->font();
    // dispatch answers whether a command was handled. An item that nobody handles would also leave
    // the text alone, so the answer is checked along with the unchanged text. The selection
    // survives each command, so the next one has the same word to act on.
    for (const char* item : {"EditBold", "EditItalic", "EditUnderline", "EditColor", "TextConverttoPlainText"}) {
        SCOPED_TRACE(item);
        EXPECT_TRUE(MenuCommands::instance()->dispatch(QString::fromUtf8(item)));
        EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("keep me\nas I am"));
        EXPECT_EQ(w->tSnippet->textCursor().selectedText(), QStringLiteral("keep"));
        EXPECT_EQ(w->tSnippet->font(), font);
        EXPECT_FALSE(w->ContentsChanged());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no colour picker for plain text";
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("on the clipboard")) << "the user's copy stays";

    // Remove Styles puts the preferred size back and counts as an edit of the snippet.
    EXPECT_TRUE(MenuCommands::instance()->dispatch(QStringLiteral("SnippetConverttoText")));
    // The snippet was stored with size 14, so 12 can only come from the command.
    EXPECT_EQ(w->editorTextSize(), 12);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("keep me\nas I am"));
    EXPECT_TRUE(w->ContentsChanged());
    EXPECT_EQ(w->ppEditors->currentIndex(), 0) << "the editor page is shown";
}

TEST_F(TextAndShellCommands, SizeCommandsStepTheWholeEditorWithinBoundsAndMarkItChanged) {
    open({{"Sized", "text", "12", {}}});
    ASSERT_EQ(w->editorTextSize(), 12);
    ASSERT_TRUE(choose(QStringLiteral("EditIncrementSize")));
    ASSERT_TRUE(choose(QStringLiteral("EditIncrementSize")));
    EXPECT_EQ(w->editorTextSize(), 14);
    EXPECT_EQ(w->tSnippet->font().pointSize(), 14);
    EXPECT_TRUE(w->ContentsChanged());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(choose(QStringLiteral("EditReduceSize")));
    // From 14 the first 13 steps reach 1, and the remaining 7 change nothing. The command can
    // still be chosen at the bound.
    EXPECT_EQ(w->editorTextSize(), 1) << "never so small that the text disappears";
}

TEST_F(TextAndShellCommands, SizeCommandsOnASnippetWithoutAStoredSizeStepFromTheSizeShown) {
    const struct {
        const char* item;
        int step;
    } cases[] = {{"EditIncrementSize", 1}, {"EditReduceSize", -1}};
    // Two snippets, because the first step gives a snippet a size of its own. A second step on the
    // same one would no longer start from the size merely shown.
    open({{"Unsized", "text", "", {}}, {"Unsized too", "text", "", {}}});
    for (int row = 0; row < 2; ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(c.item);
        clickRow(row);
        // 0 means that the snippet has no size of its own; the font still has a real size, which
        // is where the step has to start.
        ASSERT_EQ(w->editorTextSize(), 0);
        const int shown = w->tSnippet->font().pointSize();
        // With at least 3 shown, a step down gives 2 or more, so the lower bound of 1 cannot hide
        // a wrong result. A font without a point size, which reports -1, is caught here too.
        ASSERT_GT(shown, 2);
        ASSERT_TRUE(choose(QString::fromLatin1(c.item)));
        EXPECT_EQ(w->editorTextSize(), shown + c.step);
        EXPECT_EQ(w->tSnippet->font().pointSize(), shown + c.step);
    }
}

TEST_F(TextAndShellCommands, QuitHandOverAndOtherWindowsWaitWhileACommandsResultGoesIn) {
    // Lines enough that the result goes in over several turns of the event loop.
    QStringList lines;
    for (int n = 60000; n > 0; --n)
        lines << QStringLiteral("line %1").arg(n, 6, 10, QLatin1Char('0'));
    open({{"Long", lines.join(QLatin1Char('\n')), "", {}}});
    typeInEditor(QStringLiteral(" typed"));
    ASSERT_TRUE(choose(QStringLiteral("filenewSnippetfromShell…")));
    wShell* shell = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<wShell*>(top); found && found->isVisible())
            shell = found;
    }
    ASSERT_NE(shell, nullptr);
    TempFolder folder;
    folder.write(QStringLiteral("handed.txt"), "handed over");
    // Counted before the timer starts, as the base for both checks: no new snippet while the
    // result goes in, and two more in the end.
    const int snippetsBefore = int(storedTitles().size());

    // Once the first part of the result is in: a file is handed over (as a later start does), the shell window
    // makes a snippet, and Quit is chosen from the shell window's menu.
    bool acted = false;
    int storedWhileGoingIn = -1;
    QTimer during;
    // An interval of 0 fires on each turn of the event loop, which lets the timer in between two
    // parts of the result.
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, &during, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<wPrefixSuffixProcess*>(top);
            // A progress value above 0 with a maximum set means that the first part is in. Until
            // then the timer simply tries again on the next turn.
            if (!sheet || !sheet->isVisible() || sheet->ProgressBar1->maximum() <= 0 ||
                sheet->ProgressBar1->value() <= 0)
                continue;
            // Stopped before anything else: the actions below may run the event loop themselves,
            // and the timer would then start them a second time.
            during.stop();
            acted = true;
            app->openDocuments({folder.filePath(QStringLiteral("handed.txt"))});
            shell->bExecute->click();
            MenuCommands::instance()->dispatch(QStringLiteral("FileQuit"));
            // Counted right after the three requests, while the sorted text is still going in, so
            // a request carried out at once would show as an extra snippet.
            storedWhileGoingIn = int(storedTitles().size());
            return;
        }
    });
    during.start();
    // The timer fires inside this call, because the command lets the event loop run while it
    // works. That is why acted can be checked directly afterwards.
    ASSERT_TRUE(choose(QStringLiteral("TextSortLine")));
    ASSERT_TRUE(acted);
    EXPECT_EQ(storedWhileGoingIn, snippetsBefore) << "nothing is made while the result goes in";
    EXPECT_TRUE(QTest::qWaitFor([this] { return quitRequests > 0; }));
    QStringList sorted = lines;
    sorted.last() += QStringLiteral(" typed");
    sorted.sort();
    // Compared inside EXPECT_TRUE, so that a failure prints the length and not 60000 lines.
    EXPECT_TRUE(stored(ids[0]).text == sorted.join(QLatin1Char('\n')))
        << "stored " << stored(ids[0]).text.size() << " characters";
    const QStringList titles = storedTitles();
    // One snippet comes from the file handed over and one from the shell window. Both requests
    // were held back, not dropped, and both were carried out although Quit was chosen as well.
    EXPECT_EQ(titles.size(), snippetsBefore + 2);
    EXPECT_EQ(messages.messages, QStringList());
}

TEST_F(TextAndShellCommands, NewSnippetFromShellOpensAShellWindowWithItsOwnMenuEntry) {
    open(threeSnippets);
    QMenu* windowMenu = MainMenuBar::instance()->menu(QStringLiteral("WindowMenu"));
    ASSERT_NE(windowMenu, nullptr);
    // Only the difference from this count matters, so the test does not depend on what else the
    // Window menu holds.
    const qsizetype before = windowMenu->actions().size();
    ASSERT_TRUE(choose(QStringLiteral("filenewSnippetfromShell…")));
    QWidget* shell = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("wShell") && top->isVisible())
            shell = top;
    }
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(windowMenu->actions().size(), before + 1);
    EXPECT_TRUE(windowMenu->actions().last()->text() == shell->windowTitle());
    shell->close();
    // The entry may go only some turns of the event loop after the close, so the test waits for
    // the count to fall back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowMenu->actions().size() == before; }))
        << windowMenu->actions().size() << " items, " << before << " before";
}

} // namespace
