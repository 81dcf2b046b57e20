/*
 * Checks that menu items are enabled, listed and carried out according to the state of the window,
 * without relying on a menu being opened first. The tests fill a library, bring the window into a
 * state through its own controls, and then read the shared menu bar or trigger its items by key or
 * command. Where a command opens another window, the answer is given to the dialog helper
 * beforehand, since the command itself brings that window up. The later tests follow the focus,
 * because the Edit items work on the field the user was in and not on the menu.
 */
#include "SnippetWindowFixture.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "platform/RecordSet.h"
#include "shell/wShell.h"
#include "store/SnippetsDatabase.h"
#include "ui/MainMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using MenuEnabling = SnippetWindow;

// The items whose state depends on the window, by what they need.
const QStringList needRow = {"FileDeleteSnippet", "FileDuplicate",    "FileExportSelectedAs\u2026",
                             "ExportHTML",        "SnippetEditTitle", "SnippetSendEmail"};
// Needs a selection in the editor but no selected row, so it is on in the last case of the test
// below, where the row items are off.
const QStringList needText = {"FileNewSnippetfromSelection"};
// These must be on even with an empty library and no row selected.
const QStringList alwaysOn = {"FileNewSnippet",   "FileNewSnippetfromFile\u2026",
                              "FileCloseWindow",  "ViewEditionMode",
                              "ViewPreviewMode",  "ViewHideToolbar",
                              "ViewShowFilter",   "ViewTags",
                              "WindowHTMLPreview"};

// The first setPosition moves caret and anchor together; the second moves the caret alone, which
// leaves the range from "from" to "to" selected.
void selectText(QPlainTextEdit* editor, int from, int to) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

TEST_F(MenuEnabling, ItemsFollowTheWindowsStateAsItChanges) {
    // The four flags are the expected states: "row" for needRow, "text" for needText, "changed"
    // for FileSave and "rows" for FileExportAllAs.
    const struct {
        const char* state;
        int seeds;
        std::function<void(mainWindow*)> setUp;
        bool row;
        bool text;
        bool changed;
        bool rows;
    } cases[] = {
        {"empty library", 0, [](mainWindow*) {}, false, false, false, false},
        {"row selected", 2, [](mainWindow*) {}, true, false, false, true},
        {"text selected", 2, [](mainWindow* w) { selectText(w->tSnippet, 0, 3); }, true, true, false, true},
        {"edited", 2, [](mainWindow* w) { w->tSnippet->insertPlainText(QStringLiteral("x")); }, true, false, true,
         true},
        {"no row selected", 2, [](mainWindow* w) { w->lEntries->selectRow(-1); }, false, false, false, true},
        {"no row, text selected", 2,
         [](mainWindow* w) {
             w->lEntries->selectRow(-1);
             selectText(w->tSnippet, 0, 3);
         },
         false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // mid(0, 0) gives an empty library and mid(0, 2) both snippets, so one list serves all the
        // cases.
        open(QList<Seed>({{"One", "first", "", {}}, {"Two", "second", "", {}}}).mid(0, c.seeds));
        c.setUp(w);
        // No menu is opened here: the states must already be right for a shortcut.
        QCoreApplication::processEvents();
        const auto enabled = [](const QString& name) {
            return MainMenuBar::instance()->item(name)->isEnabled();
        };
        for (const QString& name : needRow)
            EXPECT_EQ(enabled(name), c.row) << name.toStdString();
        for (const QString& name : needText)
            EXPECT_EQ(enabled(name), c.text) << name.toStdString();
        EXPECT_EQ(enabled(QStringLiteral("FileSave")), c.changed);
        // Depends on the list having rows and not on one being selected: with two snippets and no
        // selection it stays on.
        EXPECT_EQ(enabled(QStringLiteral("FileExportAllAs")), c.rows);
        EXPECT_FALSE(enabled(QStringLiteral("SnippetFIndNext"))) << "no search has run";
        EXPECT_FALSE(enabled(QStringLiteral("EditExpand"))) << "no expansion to offer";
        for (const QString& name : alwaysOn)
            EXPECT_TRUE(enabled(name)) << name.toStdString();
        stopApp();
        // Removes the snippets as well as the program; otherwise the next case would open a
        // library that still holds the ones seeded here.
        QDir(libraryFolder()).removeRecursively();
    }
}

TEST_F(MenuEnabling, SaveItsShortcutActsExactlyWhileTheWindowIsChanged) {
    open({{"One", "first", "", {}}});
    const QString longAgo = QStringLiteral("2001-01-01 00:00:00");
    // Stored times have a resolution of one second, so a save just after the seeding could leave
    // the same text. A date far back makes any new write visible.
    ASSERT_TRUE(app->database->sqlExecute(QStringLiteral("update snippets set modificationdate = '%1'").arg(longAgo)));
    const auto storedDate = [this] {
        return app->database->sqlSelect(QStringLiteral("select modificationdate from snippets"))->stringValue(0);
    };
    w->tSnippet->setFocus();
    // Sent while nothing has changed, so the shortcut has to find Save disabled and leave the old
    // date in place.
    QTest::keyClick(w->tSnippet, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(storedDate(), longAgo) << "an unchanged snippet is not written again";

    QTest::keyClick(w->tSnippet, Qt::Key_X);
    QTest::keyClick(w->tSnippet, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(storedDate(), longAgo);
    // The caret stands at the start of "first" when the key arrives, hence "xfirst".
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("xfirst"));
    EXPECT_FALSE(w->ContentsChanged());
}

TEST_F(MenuEnabling, EditExpandListsTheStoredExpansionsInTheirOrderAndExpandsAtTheCaret) {
    SnippetsDatabase* library = nullptr;
    open({{"One", "Dear ,", "", {}}});
    library = app->database.get();
    QStringList expansionIDs;
    // Titles are stored as b, a, c on purpose. The menu has to list them in that order, and
    // sorting by title would give a, b, c.
    for (const auto& [title, text] : {std::pair{"b", "bee"}, std::pair{"a", "hello there"}, std::pair{"c", "sea"}}) {
        const auto record = library->newExpansionRecord();
        ASSERT_TRUE(record);
        // The "5" is the place of the caret within the expanded text, counted from where the text
        // is put in.
        ASSERT_TRUE(library->updateExpansionRecord(QString::fromLatin1(title), QString::fromLatin1(title),
                                                   QString::fromLatin1(text), QStringLiteral("5"), record->second));
        expansionIDs << record->second;
    }
    // The menu reflects the library as it was when the window opened, so it is still empty; going
    // through the expansion editor is what brings the three items in.
    QMenu* expand = MainMenuBar::instance()->menu(QStringLiteral("EditExpand"));
    EXPECT_TRUE(expand->actions().isEmpty()) << "added since the window opened";
    // Registered before the command, as the command below is what shows the editor.
    dialogs.close(QStringLiteral("wExpandTextEditor"));
    ASSERT_TRUE(choose(QStringLiteral("ViewTextExpansionEditor")));
    EXPECT_TRUE(dialogs.allAnswered()) << "the expansion editor was shown";
    // The items act for the main window in front.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QStringList captions;
    for (const QAction* item : expand->actions())
        captions << item->text();
    ASSERT_EQ(captions, QStringList({"b", "a", "c"}));

    QTextCursor cursor = w->tSnippet->textCursor();
    // Position 5 in "Dear ," lies between the blank and the comma, so the expansion lands before
    // the comma.
    cursor.setPosition(5);
    w->tSnippet->setTextCursor(cursor);
    expand->actions().at(1)->trigger();
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("Dear hello there,"));
    // The text went in at 5 and asks for the caret 5 characters further on, so it stands at 10,
    // right after "hello" and not at the end of the text.
    EXPECT_EQ(w->tSnippet->textCursor().position(), 10) << "the caret goes where the expansion says";
    EXPECT_TRUE(w->ContentsChanged());

    // An expansion deleted since the menu was built expands nothing.
    ASSERT_TRUE(library->deleteExpansionRecordWithID(expansionIDs[2]));
    // The item is still in the menu although its record is gone, so the text has to be looked up
    // when the item is triggered; the editor stays unchanged.
    expand->actions().at(2)->trigger();
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("Dear hello there,"));
}

// Selects the first characters of a text field.
void selectStart(QWidget* field, int length) {
    // The two kinds of field have no common call for selecting. A widget of another type is left
    // alone.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setSelection(0, length);
    else if (auto* editor = qobject_cast<QPlainTextEdit*>(field))
        selectText(editor, 0, length);
}

QString fieldText(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* editor = qobject_cast<QPlainTextEdit*>(field))
        return editor->toPlainText();
    return {};
}

// The menu bar takes the focus when a menu is opened with its key; the items still act on the field the user was in,
// on the selection it had.
TEST_F(MenuEnabling, TheEditMenuOpenedWithItsKeyEditsTheFocusedField) {
    open({{"One", "first words", "", {}}});
    // The field functions run inside the loop, one case at a time, so the shell window is opened
    // after the main window's fields have been tested.
    const struct {
        const char* window;
        std::function<QWidget*()> field;
    } cases[] = {
        {"main window",
         [this]() -> QWidget* {
             return w->tSnippet;
         }},
        {"tag field",
         [this]() -> QWidget* {
             w->tTagEntry->setText(QStringLiteral("tagged words"));
             return w->tTagEntry;
         }},
        {"search field",
         [this]() -> QWidget* {
             w->tSearch->setText(QStringLiteral("searched words"));
             return w->tSearch;
         }},
        {"shell window",
         [this]() -> QWidget* {
             EXPECT_TRUE(choose(QStringLiteral("FileNewSnippetfromShell\u2026")));
             const QList<wShell*> shells = wShell::openWindows();
             // A null field ends the test at the ASSERT in the loop, instead of reading the last
             // element of an empty list here.
             if (shells.isEmpty())
                 return nullptr;
             shells.constLast()->tShellCommand->setPlainText(QStringLiteral("echo shell words"));
             return shells.constLast()->tShellCommand;
         }},
    };
    const QStringList editItems = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};
    QMenu* editMenu = MainMenuBar::instance()->menu(QStringLiteral("EditMenu"));
    // Opens the Edit menu with its key and chooses an item with its letter.
    const auto chooseByKey = [editMenu, &editItems](QWidget* window, Qt::Key letter) {
        QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([editMenu] { return editMenu->isVisible(); }));
        // The menu bar has the focus now; whatever that schedules has run.
        QCoreApplication::processEvents();
        // Opening the menu moves the focus away from the field, and the items must not be disabled
        // on that account.
        for (const QString& name : editItems)
            EXPECT_TRUE(MainMenuBar::instance()->item(name)->isEnabled()) << name.toStdString();
        QTest::keyClick(editMenu, letter);
        EXPECT_TRUE(QTest::qWaitFor([editMenu] { return !editMenu->isVisible(); }));
        // Closes a menu that the letter did not close, as an open pop-up would take the keys meant
        // for the next step.
        if (editMenu->isVisible())
            QTest::keyClick(editMenu, Qt::Key_Escape);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget* field = c.field();
        ASSERT_NE(field, nullptr);
        QWidget* window = field->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }));
        // Read before Cut changes the field. For "first words" the first five characters, "first",
        // go to the clipboard and " words" stays behind.
        const QString text = fieldText(field);
        selectStart(field, 5);
        // Emptied before both commands, so a match cannot come from an earlier copy.
        QGuiApplication::clipboard()->clear();

        // Chosen from that menu with its letter, Copy copies the field's selection, and Cut then takes it.
        chooseByKey(window, Qt::Key_C);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text.left(5));
        // Cut is chosen next and needs the focus and the selection back in the field, so this also
        // checks the state it starts from.
        EXPECT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); })) << "the focus goes back to the field";
        QGuiApplication::clipboard()->clear();
        chooseByKey(window, Qt::Key_T);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text.left(5));
        EXPECT_EQ(fieldText(field), text.mid(5));
    }
}

} // namespace
