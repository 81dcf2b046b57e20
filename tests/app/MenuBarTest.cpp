/*
 * Checks the menu bar that the program's windows share and the way its items reach their handlers.
 * The MenuBar tests read the items themselves: they flatten the menus into text lines for
 * comparison with a stored list, look items up by name, and compare their shortcuts with one
 * another and with keys that belong to the desktop or to text fields. The MenuCommands tests
 * register handlers on controls, windows and the application, call refresh() to bring the enabled
 * states up to date, and then trigger items or send keys. The bar and the command registry are
 * single instances that outlive a test, so a change made to them has to be undone.
 */
#include "app/App.h"
#include "app/wAboutBox.h"
#include "support/AppFixture.h"
#include "support/X11EditingKeys.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

MainMenuBar* bar() {
    return MainMenuBar::instance();
}
// Names are decoded as UTF-8 because some hold the one-character ellipsis. An unknown name gives
// null, so a mistyped name in a test crashes where the result is used directly.
QAction* item(const char* name) {
    return bar()->item(QString::fromUtf8(name));
}

// Builds one line of the form name, caption, shortcut and kind, parted by bars and indented by two
// blanks per level. A hidden item with the about role and index 2 at depth 1 starts with two
// blanks and ends in "item hidden about index 2". The stored list has to use the same order of
// marks.
QString describe(const QAction* action, int depth) {
    QString kind = action->menu() ? QStringLiteral("menu")
                                  : (action->isSeparator() ? QStringLiteral("separator") : QStringLiteral("item"));
    if (!action->isVisible())
        kind += QStringLiteral(" hidden");
    if (action->menuRole() == QAction::QuitRole)
        kind += QStringLiteral(" quit");
    else if (action->menuRole() == QAction::AboutRole)
        kind += QStringLiteral(" about");
    else if (action->menuRole() == QAction::PreferencesRole)
        kind += QStringLiteral(" preferences");
    // Tests for validity and not for a value above zero, so that index 0 is written out and
    // differs from an item without an index.
    if (action->property("index").isValid())
        kind += QStringLiteral(" index %1").arg(action->property("index").toInt());
    const QString caption = action->isSeparator() ? QStringLiteral("-") : action->text();
    return QString(depth * 2, QLatin1Char(' ')) + action->objectName() + QStringLiteral(" | ") + caption +
           QStringLiteral(" | ") + MainMenuBar::keyboardShortcut(action) + QStringLiteral(" | ") + kind;
}

// Writes a menu's own line before its entries. A submenu's line comes from the recursive call, so
// the loop must not describe it as well or it would stand there twice.
void dump(const QMenu* menu, int depth, QStringList& lines) {
    lines << describe(menu->menuAction(), depth);
    for (const QAction* action : menu->actions()) {
        if (action->menu())
            dump(action->menu(), depth + 1, lines);
        else
            lines << describe(action, depth + 1);
    }
}

// Leaves out empty lines and those with # in the first column; an indented # would be kept. If the
// file cannot be opened, the check fails here and the empty list then makes the comparison fail
// too.
QStringList goldenMenuBar() {
    QFile file(QStringLiteral(VERBATIX_TEST_DATA_DIR "/menu-bar.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    }
    return lines;
}

// A window with the shared menu bar and a few controls to hold the focus.
struct TestWindow : QMainWindow {
    // Waits until the window is active, since a control gains the keyboard focus only in an active
    // window. A constructor cannot use the ASSERT macros, so a timeout is recorded and the test
    // goes on.
    TestWindow() {
        MainMenuBar::instance()->attachTo(this);
        auto* content = new QWidget(this);
        auto* layout = new QVBoxLayout(content);
        line = new QLineEdit(content);
        plain = new QPlainTextEdit(content);
        button = new QPushButton(QStringLiteral("button"), content);
        layout->addWidget(line);
        layout->addWidget(plain);
        layout->addWidget(button);
        setCentralWidget(content);
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
    QLineEdit* line;
    QPlainTextEdit* plain;
    QPushButton* button;
};

// Focus may arrive later than the call that asks for it, so this waits until the widget has it.
// Tests that depend on the focused control call this before they trigger an item.
void focus(QWidget* widget) {
    widget->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); })) << widget->metaObject()->className();
}

TEST(MenuBar, ItemsStandAsTheVocabularyWritesThem) {
    QStringList actual;
    for (const QMenu* menu : bar()->topLevelMenus())
        dump(menu, 0, actual);
    const QStringList expected = goldenMenuBar();
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i)
        EXPECT_EQ(actual.value(i), expected.value(i)) << "line " << i + 1;
}

TEST(MenuBar, ItemsAreFoundByNameInAnyLetterCase) {
    for (const char* name : {"FileAboutVerbatix", "fileaboutverbatix", "FILELOCK", "filedecrypt", "WindowMenu",
                             "editexpand", "exportselectedas…pdf", "MARKDOWN", "UntitledSeparator2"}) {
        QAction* found = item(name);
        ASSERT_NE(found, nullptr) << name;
        // Compares the name that was found with the one asked for, so a lookup that returns some
        // other item fails as well.
        EXPECT_EQ(found->objectName().toLower(), QString::fromUtf8(name).toLower());
    }
    EXPECT_EQ(item("FileBackup..."), nullptr) << "three full stops are not the ellipsis";
    EXPECT_EQ(item("NoSuchItem"), nullptr);
    EXPECT_EQ(bar()->menu(QStringLiteral("editexpand")), item("EditExpand")->menu());
    EXPECT_TRUE(bar()->menu(QStringLiteral("EditExpand"))->actions().isEmpty()) << "filled at run time";
}

TEST(MenuBar, EveryWindowShowsTheSameMenus) {
    QMainWindow first;
    QMainWindow second;
    QMenuBar* firstBar = bar()->attachTo(&first);
    QMenuBar* secondBar = bar()->attachTo(&second);
    EXPECT_EQ(bar(), MainMenuBar::instance());
    ASSERT_EQ(firstBar->actions().size(), 6);
    // The lists hold pointers, so equality means that both bars carry the very same actions in the
    // same order, not copies that look alike. That is why a caption changed once shows in both
    // windows.
    EXPECT_EQ(firstBar->actions(), secondBar->actions());

    QAction* tags = item("ViewTags");
    tags->setText(QStringLiteral("Show Tags"));
    QMenu* viewInSecond = secondBar->actions().at(3)->menu();
    EXPECT_TRUE(viewInSecond->actions().contains(tags));
    EXPECT_EQ(tags->text(), QStringLiteral("Show Tags"));
    // Puts the caption back because the shared bar lives on: describe() writes captions, so a
    // changed one could fail the comparison with the stored list in a later run within the same
    // process.
    tags->setText(QStringLiteral("Hide Tags"));
}

TEST(MenuBar, NoTwoVisibleItemsShareAKey) {
    QHash<QKeySequence, QString> owners;
    int withKeys = 0;
    for (QAction* action : bar()->items()) {
        // Hidden items may share a key with a visible one, as they are not meant to answer it;
        // they are left out of the comparison.
        if (action->shortcut().isEmpty() || !action->isVisible())
            continue;
        ++withKeys;
        EXPECT_FALSE(owners.contains(action->shortcut()))
            << action->objectName().toStdString() << " and " << owners.value(action->shortcut()).toStdString()
            << " share " << action->shortcut().toString().toStdString();
        owners.insert(action->shortcut(), action->objectName());
    }
    // Guards against a loop that passes because it found next to nothing to compare: at least 31
    // visible items must have a shortcut.
    EXPECT_GT(withKeys, 30);
    // Return and backspace stay with the editors and lists.
    EXPECT_TRUE(item("SnippetEditTitle")->shortcut().isEmpty());
    EXPECT_TRUE(item("EditClear")->shortcut().isEmpty());
    EXPECT_EQ(item("FileDeleteSnippet")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    EXPECT_EQ(item("ViewShowFilter")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_EQ(item("FileLock")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    EXPECT_EQ(item("EditIncrementSize")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    EXPECT_EQ(item("FileNewSnippetfromShell…")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
}

// Keys that common Linux desktops keep for themselves: the program never sees them there.
TEST(MenuBar, NoItemTakesAKeyTheDesktopReserves) {
    const QList<QKeySequence> reserved = {
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Delete),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Backspace),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Up),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Down),
        QKeySequence(Qt::ALT | Qt::Key_Tab),
        QKeySequence(Qt::ALT | Qt::Key_Space),
        QKeySequence(Qt::Key_Print),
    };
    for (QAction* action : bar()->items()) {
        if (action->shortcut().isEmpty() || !action->isVisible())
            continue;
        // The first key combination of the sequence; it exists because empty shortcuts were passed
        // over above.
        const QKeyCombination key = action->shortcut()[0];
        const std::string where =
            action->objectName().toStdString() + " " + action->shortcut().toString().toStdString();
        EXPECT_FALSE(key.keyboardModifiers() & Qt::MetaModifier) << where << ": the Super key is the desktop's";
        EXPECT_FALSE(reserved.contains(action->shortcut())) << where;
        // The list of reserved keys matches whole sequences only, so the function keys are tested
        // by range instead. Testing for the Alt bit catches Alt+F4 and Ctrl+Alt+F1 alike.
        const bool functionKey = key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F12;
        EXPECT_FALSE(functionKey && (key.keyboardModifiers() & Qt::AltModifier)) << where;
    }
}

// A key that text fields edit with may be window-wide only for the Edit item that makes that same edit;
// any other item with such a key acts in its own control alone.
TEST(MenuBar, ItemsLeaveTheEditingKeysToTextFields) {
    // The items that may take a field's key, each with the one edit it must stand for. An item
    // that is not in here looks up as UnknownKey below, which is none of the editing keys, so the
    // comparison fails for it.
    const QHash<QString, QKeySequence::StandardKey> sameEdit = {
        {QStringLiteral("EditUndo"), QKeySequence::Undo},           {QStringLiteral("EditCut"), QKeySequence::Cut},
        {QStringLiteral("EditCopy"), QKeySequence::Copy},           {QStringLiteral("EditPaste"), QKeySequence::Paste},
        {QStringLiteral("EditSelectAll"), QKeySequence::SelectAll},
    };
    const QMetaEnum standard = QMetaEnum::fromType<QKeySequence::StandardKey>();
    const QSet<QKeySequence::StandardKey> editing = {QKeySequence::Delete,
                                                     QKeySequence::Cut,
                                                     QKeySequence::Copy,
                                                     QKeySequence::Paste,
                                                     QKeySequence::Undo,
                                                     QKeySequence::Redo,
                                                     QKeySequence::SelectAll,
                                                     QKeySequence::DeleteStartOfWord,
                                                     QKeySequence::DeleteEndOfWord,
                                                     QKeySequence::DeleteEndOfLine,
                                                     QKeySequence::DeleteCompleteLine,
                                                     QKeySequence::Deselect,
                                                     QKeySequence::Backspace,
                                                     QKeySequence::InsertParagraphSeparator,
                                                     QKeySequence::InsertLineSeparator};
    for (QAction* action : bar()->items()) {
        // A shortcut with widget context works only while its own widget has the focus, so it
        // cannot take the key from a text field elsewhere in the window.
        if (action->shortcut().isEmpty() || !action->isVisible() || action->shortcutContext() == Qt::WidgetShortcut)
            continue;
        for (int i = 0; i < standard.keyCount(); ++i) {
            const auto key = static_cast<QKeySequence::StandardKey>(standard.value(i));
            const QString name = QString::fromLatin1(standard.key(i));
            // Cursor movements and selections are picked by the beginning of their enum names,
            // which spares listing them in the set above.
            const bool moves = name.startsWith(QLatin1String("MoveTo")) || name.startsWith(QLatin1String("Select"));
            if (!(editing.contains(key) || moves) || !QKeySequence::keyBindings(key).contains(action->shortcut()))
                continue;
            // Copy's key on EditCopy looks up as Copy and passes; the same key on another item
            // looks up as a different value or as UnknownKey and fails.
            EXPECT_EQ(sameEdit.value(action->objectName(), QKeySequence::UnknownKey), key)
                << action->objectName().toStdString() << " takes the field's " << standard.key(i);
        }
        // keyBindings() answers for the platform the test runs on, so the X11 keys are compared
        // from a list of their own.
        for (const SchemeKey& key : x11EditingKeys()) {
            if (action->shortcut() != QKeySequence(key.combination))
                continue;
            EXPECT_EQ(sameEdit.value(action->objectName(), QKeySequence::UnknownKey), key.standard)
                << action->objectName().toStdString() << " takes the X11 field's " << standard.valueToKey(key.standard);
        }
    }
    // The loop passes over items with widget context, so this pins down that the item is exempt
    // for that reason.
    EXPECT_EQ(item("FileDeleteSnippet")->shortcutContext(), Qt::WidgetShortcut) << "the snippet list's own key";
}

// A handler that returns false passes the command on, and one that returns true ends the search.
// The three spellings of the name also show that letter case does not matter when handlers are
// registered.
TEST(MenuCommands, CommandGoesToTheFocusedControlThenTheWindowThenTheApplication) {
    App app;
    TestWindow window;
    focus(window.button);
    QStringList calls;
    // The handlers capture these flags by reference, so changing a flag later changes an answer
    // without registering anything again.
    bool windowTakes = true;
    bool controlTakes = false;
    MenuCommands* commands = MenuCommands::instance();
    commands->addApplicationMenuHandler(&app, QStringLiteral("fileSave"), [&] {
        calls << QStringLiteral("app");
        return true;
    });
    commands->addMenuHandler(&window, QStringLiteral("FILESAVE"), [&] {
        calls << QStringLiteral("window");
        return windowTakes;
    });
    commands->addMenuHandler(window.button, QStringLiteral("filesave"), [&] {
        calls << QStringLiteral("control");
        return controlTakes;
    });
    // An action that was explicitly disabled ignores trigger(), so the enabled states are brought
    // up to date once the handlers are in place.
    commands->refresh();

    item("FileSave")->trigger();
    EXPECT_EQ(calls, QStringList({"control", "window"}));

    calls.clear();
    windowTakes = false;
    item("FileSave")->trigger();
    EXPECT_EQ(calls, QStringList({"control", "window", "app"}));

    // The window would still refuse, but it is not asked any more: the control takes the command
    // first.
    calls.clear();
    controlTakes = true;
    item("FileSave")->trigger();
    EXPECT_EQ(calls, QStringList({"control"}));
}

TEST(MenuCommands, ApplicationBindingsReachTheirItemsWhateverTheLetterCase) {
    App app;
    MenuCommands::instance()->refresh();
    item("FileAboutVerbatix")->trigger();
    wAboutBox* box = wAboutBox::instanceIfOpen();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    box->close();
    // Objects released with deleteLater() wait for an event loop that this test does not run;
    // delivering the events here lets them go at once. The box pointer must not be used after
    // this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    int quits = 0;
    // Replaces the action behind quitting with a counter, so the item can be triggered without
    // ending the test process.
    app.quitApplication = [&quits] {
        ++quits;
    };
    item("FileQuit")->trigger();
    EXPECT_EQ(quits, 1);
}

TEST(MenuCommands, HiddenItemsDoNotAnswerTheirKeys) {
    TestWindow window;
    focus(window.button);
    QStringList calls;
    MenuCommands::instance()->addMenuHandler(&window, QStringLiteral("fileNewSnippetfromFile…"), [&] {
        calls << QStringLiteral("file");
        return true;
    });
    // Both handlers can be reached from the focused button, so "italic" in the list would mean
    // that a hidden item had answered Ctrl+I.
    MenuCommands::instance()->addMenuHandler(&window, QStringLiteral("editItalic"), [&] {
        calls << QStringLiteral("italic");
        return true;
    });
    MenuCommands::instance()->refresh();
    QTest::keyClick(window.button, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(calls, QStringList({"file"}));
}

TEST(MenuCommands, EditItemsWorkOnTheFocusedTextControl) {
    TestWindow window;
    // Starts from an empty clipboard, so the text found after the cut can only have come from the
    // cut.
    QApplication::clipboard()->clear();
    window.line->setText(QStringLiteral("hello"));
    focus(window.line);
    MenuCommands::instance()->refresh();
    EXPECT_TRUE(item("EditCopy")->isEnabled());

    item("EditSelectAll")->trigger();
    EXPECT_EQ(window.line->selectedText(), QStringLiteral("hello"));
    item("EditCut")->trigger();
    EXPECT_EQ(window.line->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
    item("EditPaste")->trigger();
    item("EditPaste")->trigger();
    EXPECT_EQ(window.line->text(), QStringLiteral("hellohello"));
    // Undo takes back one paste, not both: "hellohello" becomes "hello" again.
    item("EditUndo")->trigger();
    EXPECT_EQ(window.line->text(), QStringLiteral("hello"));

    window.plain->setPlainText(QStringLiteral("one two"));
    focus(window.plain);
    QTextCursor cursor = window.plain->textCursor();
    // Selects from position 3 to 7, which is " two" with its blank, so clearing leaves "one".
    // textCursor() returns a copy, so the selection takes effect only through setTextCursor().
    cursor.setPosition(3);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    window.plain->setTextCursor(cursor);
    item("EditClear")->trigger();
    EXPECT_EQ(window.plain->toPlainText(), QStringLiteral("one"));

    // A push button carries out no editing: the items have nobody to go to.
    focus(window.button);
    MenuCommands::instance()->refresh();
    EXPECT_FALSE(item("EditCopy")->isEnabled());
    EXPECT_FALSE(item("EditSelectAll")->isEnabled());
}

TEST(MenuCommands, ItemsAreEnabledWhileAHandlerCanBeReached) {
    TestWindow window;
    focus(window.button);
    MenuCommands* commands = MenuCommands::instance();
    commands->refresh();
    EXPECT_FALSE(item("ExportHTML")->isEnabled()) << "nobody handles it here";
    EXPECT_TRUE(item("FileQuit")->isEnabled()) << "the toolkit's own quit";
    EXPECT_TRUE(item("FileExportSelectedAs…")->isEnabled()) << "menus are available";

    commands->addMenuHandler(&window, QStringLiteral("exportHTML"), [] { return true; });
    commands->refresh();
    EXPECT_TRUE(item("ExportHTML")->isEnabled());

    bool rowSelected = false;
    // The pass has the last word in a refresh: ExportHTML has a reachable handler by now and is
    // still disabled while rowSelected is false. The flag is captured by reference and read again
    // at each pass.
    commands->addEnablingPass(&window, [&] {
        item("ExportHTML")->setEnabled(rowSelected);
        item("FileExportSelectedAs…")->setEnabled(rowSelected);
    });
    commands->refresh();
    EXPECT_FALSE(item("ExportHTML")->isEnabled());
    EXPECT_FALSE(item("FileExportSelectedAs…")->isEnabled());
    rowSelected = true;
    // Opening a menu brings its items up to date.
    emit item("FileMenu")->menu()->aboutToShow();
    EXPECT_TRUE(item("ExportHTML")->isEnabled());
    EXPECT_TRUE(item("FileExportSelectedAs…")->isEnabled());
}

TEST(MenuCommands, HandlersGoWithTheirWindow) {
    int calls = 0;
    {
        // The window dies at the end of the block, and its handler must go with it. With no other
        // handler for the command, dispatch() then has to return false and the counter stays at 0.
        TestWindow window;
        MenuCommands::instance()->addMenuHandler(&window, QStringLiteral("fileSave"), [&calls] {
            ++calls;
            return true;
        });
    }
    EXPECT_FALSE(MenuCommands::instance()->dispatch(QStringLiteral("FileSave")));
    EXPECT_EQ(calls, 0);
}

} // namespace
