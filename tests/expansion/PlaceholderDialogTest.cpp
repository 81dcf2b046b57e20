// The "Expansion Text" dialog, driven through its modal run as the expander shows it.
#include "ExpansionWindowTestSupport.h"
#include "expansion/PlaceholderDialogPrompter.h"
#include "expansion/TextExpanderHelper.h"
#include "expansion/wPlaceholdersEditor.h"
#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace expansion_window_test;

namespace {

using Values = QMap<QString, QString>;

// Fixture for the dialog's tests, some of which store snippets through app->database. The helpers
// are static, so the capture-free lambdas handed to whenModal can call them directly.
struct PlaceholderDialog : AppFixture {
    void SetUp() override {
        AppFixture::SetUp();
        openApp();
    }

    // Clicks a value cell, which opens its editor, and types into it; the cell being edited is typed into.
    static void typeValue(wPlaceholdersEditor* dialog, int row, const QString& text) {
        // Column 0 holds the placeholder's name and column 1 its value, so the cell to type into
        // is in column 1.
        QTableWidgetItem* cell = dialog->lEntries->item(row, 1);
        // A failed ASSERT leaves just this helper, not the test body that called it. The caller
        // carries on, and the failure is still recorded.
        ASSERT_NE(cell, nullptr);
        const QPoint centre = dialog->lEntries->visualItemRect(cell).center();
        // The first value is already open when the dialog comes up, so for row 0 the click is
        // normally skipped and the text goes straight into the open editor. Both conditions count:
        // the current cell may have no editor, and a focused editor may belong to another row.
        const bool editing =
            dialog->lEntries->currentItem() == cell && qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editing)
            QTest::mouseClick(dialog->lEntries->viewport(), Qt::LeftButton, {}, centre);
        // The focus is looked up again because the click creates the editor. If none opened, the
        // cast gives null and the assertion names the row.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no cell editor after a click on row " << row;
        // No Return follows, so the value is still uncommitted when this helper returns. Callers
        // rely on that to check that leaving the dialog keeps a half-finished edit.
        QTest::keyClicks(editor, text);
    }

    // Serves both as a test's last action and as the finish callback of whenModal, which needs
    // something that surely ends the dialog after act returned early. click() works without a
    // mouse event, so it does not depend on where the pointer or the focus is.
    static void pressOk(wPlaceholdersEditor* dialog) { dialog->bOk->click(); }

    // A key typed by the user goes to whatever has the focus.
    static void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // Looked up on every call, since the key sent before, a Tab for instance, may have moved
        // the focus to another widget.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing takes the key";
        QTest::keyClick(focus, key, modifiers);
    }
};

} // namespace

// Runs the dialog three times with the same typing and a different way out each time, then
// compares what ask returned.
TEST_F(PlaceholderDialog, ListsEachPlaceholderOnceAndReturnsWhatWasTyped) {
    // Both buttons hand back the same values; only the choice differs. The last value is still being
    // typed when the dialog is left.
    const struct {
        const char* name;
        std::function<void(wPlaceholdersEditor*)> leave;
        // What the answer's flag must be after this exit. Return twice expects false, which shows
        // that the default button is OK and not the copy button.
        bool copyToClipboard;
    } exits[] = {
        // The first Return ends the cell's edit, the second presses the default button.
        {"Return twice",
         [](wPlaceholdersEditor*) {
             // The focus is still in the editor of the third row, where the last value was typed.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             // The edit is closed from the event loop, not within the key press, so pending events
             // must run before the focus is read again. Otherwise the second Return could go to
             // the old editor.
             QCoreApplication::processEvents();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         false},
        {"OK", [](wPlaceholdersEditor* d) { QTest::mouseClick(d->bOk, Qt::LeftButton); }, false},
        {"Copy to Clipboard", [](wPlaceholdersEditor* d) { QTest::mouseClick(d->btCopyToCliboard, Qt::LeftButton); },
         true},
    };
    // The text and the map given to ask differ on purpose: $1 occurs twice here and $2 not at all,
    // yet the list must have one row for each of $1, $2 and $3. The rows therefore follow the map,
    // and {date} gets none.
    const QString sample = QStringLiteral("Dear $1, see $3 and $1 on {date}");
    for (const auto& exit : exits) {
        SCOPED_TRACE(exit.name);
        // Set anew in each pass, so a change made during one exit cannot hide behind the text left
        // by the pass before.
        QGuiApplication::clipboard()->setText(QStringLiteral("copied before"));
        ModalDriver modals;
        // The step has to be queued before ask is called, because ask does not return until the
        // dialog has ended. Capturing by reference is fine here, as the step runs while this
        // pass's variables are still alive.
        modals.then(whenModal<wPlaceholdersEditor>(
            [&](wPlaceholdersEditor* dialog) {
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Expansion Text"));
                EXPECT_EQ(dialog->lsample->toPlainText(), sample);
                EXPECT_TRUE(dialog->lsample->isReadOnly());
                QTableWidget* list = dialog->lEntries;
                EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Placeholder"));
                EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("Text replacement"));
                // An ASSERT, because the loop below dereferences the items of three rows. If it
                // fails, the lambda returns with the dialog still open and whenModal ends it
                // through pressOk.
                ASSERT_EQ(list->rowCount(), 3);
                for (int row = 0; row < 3; ++row) {
                    EXPECT_FALSE(list->item(row, 0)->flags() & Qt::ItemIsEditable) << row;
                    EXPECT_TRUE(list->item(row, 1)->flags() & Qt::ItemIsEditable) << row;
                    EXPECT_EQ(list->item(row, 1)->text(), QString()) << row;
                }
                EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("$1"));
                EXPECT_EQ(list->item(1, 0)->text(), QStringLiteral("$2"));
                EXPECT_EQ(list->item(2, 0)->text(), QStringLiteral("$3"));

                // Row 0 is already being edited, so this needs no click. The click for row 2 then
                // ends that edit, which must keep "Ann". Row 1 is left alone to show what an
                // untouched value gives.
                typeValue(dialog, 0, QStringLiteral("Ann"));
                // A value that looks like a placeholder must come back exactly as typed, without
                // $2 being replaced inside it.
                typeValue(dialog, 2, QStringLiteral("the $2 plan"));
                exit.leave(dialog);
            },
            pressOk));

        PlaceholderDialogPrompter prompter;
        const PlaceholderAnswer answer = prompter.ask(
            sample, {{QStringLiteral("$1"), QString()}, {QStringLiteral("$2"), QString()}, {QStringLiteral("$3"), {}}});

        // The untouched $2 is still in the map, with an empty value, so a caller finds an entry
        // for every placeholder it asked about.
        EXPECT_EQ(answer.values, Values({{QStringLiteral("$1"), QStringLiteral("Ann")},
                                         {QStringLiteral("$2"), QString()},
                                         {QStringLiteral("$3"), QStringLiteral("the $2 plan")}}));
        EXPECT_EQ(answer.copyToClipboard, exit.copyToClipboard);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied before"))
            << "the dialog never touches the clipboard";
        // topLevelWidgets() also lists hidden windows, so this proves that the dialog object is
        // gone and not merely hidden.
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<wPlaceholdersEditor*>(window), nullptr) << "the dialog is closed after use";
    }
}

// Nothing is clicked here: the dialog itself must open the first value's editor, so that a user
// can type as soon as it appears.
TEST_F(PlaceholderDialog, TypingGoesIntoTheFirstValueAtOnce) {
    ModalDriver modals;
    modals.then(whenModal<wPlaceholdersEditor>(
        [](wPlaceholdersEditor* dialog) {
            // whenModal has already waited for the window to become active, so the editor is
            // expected to be open by now.
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr) << "the first value cell is being edited";
            EXPECT_TRUE(dialog->lEntries->isAncestorOf(editor));
            EXPECT_EQ(dialog->lEntries->currentRow(), 0);
            EXPECT_EQ(dialog->lEntries->currentColumn(), 1);
            QTest::keyClicks(editor, QStringLiteral("Ann"));
            // The first Return commits "Ann" and the second presses the default button. $2 is
            // never visited and comes back empty.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
        pressOk));
    PlaceholderDialogPrompter prompter;
    const PlaceholderAnswer answer = prompter.ask(
        QStringLiteral("$1 and $2"), {{QStringLiteral("$1"), QString()}, {QStringLiteral("$2"), QString()}});
    EXPECT_EQ(answer.values,
              Values({{QStringLiteral("$1"), QStringLiteral("Ann")}, {QStringLiteral("$2"), QString()}}));
    EXPECT_FALSE(answer.copyToClipboard);
}

// Where a key typed now would land: the placeholder whose value is being edited, a button's caption, or
// the object name of any other focused control (where typing would be lost).
QString focusPlace(wPlaceholdersEditor* dialog) {
    QWidget* focus = QApplication::focusWidget();
    // The ancestor check accepts just the editors that the table opens inside itself. The row's
    // name is then read from column 0 of the current row, which is the row being edited.
    if (auto* editor = qobject_cast<QLineEdit*>(focus); editor && dialog->lEntries->isAncestorOf(editor))
        return dialog->lEntries->item(dialog->lEntries->currentRow(), 0)->text();
    if (auto* button = qobject_cast<QPushButton*>(focus))
        return button->text();
    // The class name is added so that a failed comparison tells which control took the focus even
    // if it has no object name.
    return focus ? focus->objectName() + QStringLiteral(" ") + focus->metaObject()->className()
                 : QStringLiteral("nothing");
}

// Goes the whole way from a stored snippet through the expander and the prompter to the dialog,
// then back to the expanded text.
TEST_F(PlaceholderDialog, WhatIsTypedAfterTabGoesIntoTheNextValue) {
    const auto id = app->database->newExpansionRecord();
    // id is dereferenced in the update below, so the test has to stop here if no record was made.
    ASSERT_TRUE(id);
    ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Greeting"), QStringLiteral("hix"),
                                                     QStringLiteral("Hello $1, see $2. Bye"), QStringLiteral("-1"),
                                                     id->second));
    ModalDriver modals;
    modals.then(whenModal<wPlaceholdersEditor>(
        [](wPlaceholdersEditor* dialog) {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Alice"));
            typeKey(Qt::Key_Tab);
            // Tab has moved the focus to another editor, so the focus widget must be fetched
            // again; the one used for "Alice" is no longer the target.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bob"));
            QTest::mouseClick(dialog->bOk, Qt::LeftButton);
        },
        pressOk));
    PlaceholderDialogPrompter prompter;
    TextExpanderHelper expander(app->database.get(), &prompter);
    EXPECT_EQ(expander.expandWithString(QStringLiteral("hix")), QStringLiteral("Hello Alice, see Bob. Bye"));
}

// The typing starts before the dialog has had a chance to open its first value, and no key may be
// lost or end up in the wrong row.
TEST_F(PlaceholderDialog, KeysThatComeBeforeTheFirstValueIsOpenLandInTheValuesInOrder) {
    const auto id = app->database->newExpansionRecord();
    ASSERT_TRUE(id);
    ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Three"), QStringLiteral("xx"),
                                                     QStringLiteral("A=$1 B=$2 C=$3"), QStringLiteral("-1"),
                                                     id->second));
    // Run as the dialog's loop starts, before anything else there: the keys a typing tool sent straight after the
    // expanding Space, handed to the dialog's window one after another with nothing in between.
    ModalDriver modals;
    // whenModal is not used because it activates the window and waits, which would let the first
    // value open before the keys arrive. This step therefore checks the window's type and ends the
    // dialog itself.
    modals.then([](QWidget* shown) {
        auto* dialog = qobject_cast<wPlaceholdersEditor*>(shown);
        if (!dialog) {
            ADD_FAILURE() << "another modal window came up";
            shown->hide();
            return;
        }
        // The keys are handed to the native window, not to a focus widget, so they take the route
        // of real input and the dialog has to decide where they go.
        QWindow* window = dialog->windowHandle();
        const auto type = [window](int key, const QString& text) {
            qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text);
            qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
        };
        for (const QString& value : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
            // Of the three values just "one" starts with an o, so Tab is sent before "two" and
            // "three" but not before the first. The sequence is o n e Tab t w o Tab t h r e e.
            if (!value.startsWith(QLatin1Char('o')))
                type(Qt::Key_Tab, QStringLiteral("\t"));
            // Qt's key codes for letters run in alphabetical order, so the offset from 'a' gives
            // the key: 'o' is 14 places on, and Qt::Key_A + 14 is Qt::Key_O. This holds for the
            // lower-case letters a to z used here.
            for (const QChar letter : value)
                type(Qt::Key_A + (letter.unicode() - 'a'), letter);
        }
        // "three" is still being typed at this point, so OK must commit it.
        dialog->bOk->click();
    });
    PlaceholderDialogPrompter prompter;
    TextExpanderHelper expander(app->database.get(), &prompter);
    EXPECT_EQ(expander.expandWithString(QStringLiteral("xx")), QStringLiteral("A=one B=two C=three"));
}

// Runs each burst twice, once before the window is active and once after, and expects the same
// expansion both times.
TEST_F(PlaceholderDialog, KeysThatComeBeforeTheDialogIsActiveLandWhereTheSameKeysTypedLaterLand) {
    const auto id = app->database->newExpansionRecord();
    ASSERT_TRUE(id);
    ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Three"), QStringLiteral("xx"),
                                                     QStringLiteral("A=$1 B=$2 C=$3"), QStringLiteral("-1"),
                                                     id->second));
    // Each burst as a typing tool sends it, handed to the dialog's window as its loop starts, before the window
    // system has made it the active window; the same keys typed once it is active give the same values.
    const struct {
        const char* name;
        // The key code and the text it produces are kept side by side because a key event carries
        // both, and Escape and Tab have a text too.
        QList<QPair<int, QString>> keys;
        // One expected result serves both passes. In the first burst "one" is replaced by "two" in
        // $1, Tab leads to $2, which gets "th", and $3 is never reached, so nothing follows "C=".
        const char* expanded;
    } bursts[] = {
        // Escape ends the value's edit and keeps it; the next letter starts the value afresh.
        {"Escape in a value",
         {{Qt::Key_O, "o"}, {Qt::Key_N, "n"}, {Qt::Key_E, "e"}, {Qt::Key_Escape, "\x1b"}, {Qt::Key_T, "t"},
          {Qt::Key_W, "w"}, {Qt::Key_O, "o"}, {Qt::Key_Tab, "\t"}, {Qt::Key_T, "t"}, {Qt::Key_H, "h"}},
         "A=two B=th C="},
        // Escape twice, then Tab: the list keeps the focus, so Tab goes on to the next value.
        {"Escape twice",
         {{Qt::Key_A, "a"}, {Qt::Key_Escape, "\x1b"}, {Qt::Key_Escape, "\x1b"}, {Qt::Key_Tab, "\t"},
          {Qt::Key_B, "b"}},
         "A=a B=b C="},
    };
    for (const auto& burst : bursts) {
        SCOPED_TRACE(burst.name);
        for (const bool active : {false, true}) {
            SCOPED_TRACE(active ? "typed once active" : "typed ahead");
            // Driver, prompter and expander are made afresh for each of the four runs, so no typed
            // value or queued step carries over.
            ModalDriver modals;
            modals.then([&](QWidget* shown) {
                auto* dialog = qobject_cast<wPlaceholdersEditor*>(shown);
                if (!dialog) {
                    ADD_FAILURE() << "another modal window came up";
                    shown->hide();
                    return;
                }
                QWindow* window = dialog->windowHandle();
                if (active) {
                    // Sets Qt's own idea of the active window at once, without waiting for the
                    // window system, so the keys below surely meet an active dialog.
                    QApplication::setActiveWindow(dialog);
                    ASSERT_TRUE(dialog->isActiveWindow());
                } else {
                    // As the window system has it until the dialog's window takes the focus.
                    QApplication::setActiveWindow(nullptr);
                    ASSERT_FALSE(dialog->isActiveWindow());
                }
                for (const auto& [key, text] : burst.keys) {
                    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text);
                    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
                }
                // Activation comes after the last key, so whatever the dialog did with the keys
                // while inactive must survive it, before OK collects the values.
                if (!active)
                    QApplication::setActiveWindow(dialog);
                dialog->bOk->click();
            });
            PlaceholderDialogPrompter prompter;
            TextExpanderHelper expander(app->database.get(), &prompter);
            EXPECT_EQ(expander.expandWithString(QStringLiteral("xx")), QString::fromLatin1(burst.expanded));
        }
    }
}

// Walks the full circle $1, $2, $3, OK, Copy to Clipboard and on to $1 again, then backwards. The
// read-only sample and the name cells must never take the focus.
TEST_F(PlaceholderDialog, TabAndShiftTabStepThroughTheValuesAndTheButtonsOnly) {
    // Each step is a key, where the next key lands and, at a value, a letter typed there. Coming back to a
    // value selects what it holds, as a form's field does, so the letter typed replaces it.
    const struct {
        Qt::Key key;
        // Compared with what focusPlace returns: a placeholder's name for a value, a caption for a
        // button.
        const char* landsOn;
        const char* typed;
    } steps[] = {
        {Qt::Key_Tab, "$2", "b"},
        {Qt::Key_Tab, "$3", "c"},
        {Qt::Key_Tab, "OK", ""},
        {Qt::Key_Tab, "Copy to Clipboard", ""},
        {Qt::Key_Tab, "$1", "d"},
        {Qt::Key_Backtab, "Copy to Clipboard", ""},
        {Qt::Key_Backtab, "OK", ""},
        {Qt::Key_Backtab, "$3", "e"},
        {Qt::Key_Backtab, "$2", "f"},
        {Qt::Key_Backtab, "$1", "g"},
        {Qt::Key_Backtab, "Copy to Clipboard", ""},
    };
    ModalDriver modals;
    modals.then(whenModal<wPlaceholdersEditor>(
        [&](wPlaceholdersEditor* dialog) {
            // The steps list where each key leads, so they hold just if the walk starts at $1.
            ASSERT_EQ(focusPlace(dialog), QStringLiteral("$1"));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a"));
            for (const auto& step : steps) {
                SCOPED_TRACE(step.landsOn);
                // Shift+Tab reaches Qt as Key_Backtab with the Shift modifier, so both are sent
                // together.
                typeKey(step.key, step.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                // Each step builds on the one before, so the walk stops at the first wrong
                // landing. whenModal then ends the dialog with OK.
                ASSERT_EQ(focusPlace(dialog), QString::fromLatin1(step.landsOn));
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(step.typed));
            }
            // The focused button takes Space.
            typeKey(Qt::Key_Space);
        },
        pressOk));
    PlaceholderDialogPrompter prompter;
    const PlaceholderAnswer answer = prompter.ask(
        QStringLiteral("$1 $2 $3"),
        {{QStringLiteral("$1"), QString()}, {QStringLiteral("$2"), QString()}, {QStringLiteral("$3"), {}}});
    // True proves that Space pressed the copy button on which the last step landed; the fallback
    // pressOk would have given false.
    EXPECT_TRUE(answer.copyToClipboard);
    // Each value holds the last letter typed there: $1 went from "a" to "d" to "g", $2 from "b" to
    // "f" and $3 from "c" to "e". Had a return to a value not selected its content, $1 would hold
    // several letters.
    EXPECT_EQ(answer.values, Values({{QStringLiteral("$1"), QStringLiteral("g")},
                                     {QStringLiteral("$2"), QStringLiteral("f")},
                                     {QStringLiteral("$3"), QStringLiteral("e")}}));
}

TEST_F(PlaceholderDialog, KeysAfterAClickOnAPlaceholderNameGoIntoItsValue) {
    ModalDriver modals;
    modals.then(whenModal<wPlaceholdersEditor>(
        [](wPlaceholdersEditor* dialog) {
            QTableWidget* list = dialog->lEntries;
            // visualItemRect() is in the viewport's coordinates, so the click goes to the viewport
            // and not to the table. Row 1, column 0 is the name cell of $2, which cannot be edited
            // itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1, 0)).center());
            EXPECT_EQ(focusPlace(dialog), QStringLiteral("$2"));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("two"));
            // Left from the start of the value and Home walk the list, never onto a name.
            for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Home}) {
                // Ends the open edit first; otherwise Left or Home would just move the cursor
                // inside the line editor and never reach the list.
                typeKey(Qt::Key_Return);
                QCoreApplication::processEvents(); // the edit ends
                typeKey(key);
                // Checks that some value is being edited, without fixing which one: a
                // placeholder's name starts with "$", while the captions of the buttons do not.
                EXPECT_EQ(focusPlace(dialog).left(1), QStringLiteral("$")) << key;
            }
            QTest::mouseClick(dialog->bOk, Qt::LeftButton);
        },
        pressOk));
    PlaceholderDialogPrompter prompter;
    const PlaceholderAnswer answer =
        prompter.ask(QStringLiteral("$1 $2"), {{QStringLiteral("$1"), QString()}, {QStringLiteral("$2"), QString()}});
    // The walk with Left and Home typed no letters, so reopening a value must neither clear "two"
    // nor put anything into $1.
    EXPECT_EQ(answer.values,
              Values({{QStringLiteral("$1"), QString()}, {QStringLiteral("$2"), QStringLiteral("two")}}));
}

TEST_F(PlaceholderDialog, AsksOnlyForPlaceholdersWhileTheExpanderFillsTheDateAndTime) {
    const auto id = app->database->newExpansionRecord();
    ASSERT_TRUE(id);
    ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Letter"), QStringLiteral("sig"),
                                                     QStringLiteral("Hi $1, {date} at {time}. $1!"),
                                                     QStringLiteral("-1"), id->second));
    // A fixed time is passed to the expander as its clock, so the date and time in the expected
    // text cannot change while the test runs.
    const QDateTime now(QDate(2025, 3, 4), QTime(9, 5, 7));

    QStringList asked;
    QString shown;
    // Starts as false, so the check after the run also fails if the dialog never came up.
    bool counted = false;
    ModalDriver modals;
    modals.then(whenModal<wPlaceholdersEditor>(
        [&](wPlaceholdersEditor* dialog) {
            // Has to be read while the dialog is up; once expandWithString has returned, anyOpen()
            // must be false again, as the last line of the test checks.
            counted = PlaceholderPrompter::anyOpen();
            shown = dialog->lsample->toPlainText();
            for (int row = 0; row < dialog->lEntries->rowCount(); ++row)
                asked << dialog->lEntries->item(row, 0)->text();
            typeValue(dialog, 0, QStringLiteral("Ann"));
            pressOk(dialog);
        },
        pressOk));
    PlaceholderDialogPrompter prompter;
    TextExpanderHelper expander(app->database.get(), &prompter, [now] { return now; });
    const QString expanded = expander.expandWithString(QStringLiteral("sig"));

    EXPECT_EQ(shown, QStringLiteral("Hi $1, {date} at {time}. $1!")) << "the dialog shows the text as stored";
    EXPECT_EQ(asked, QStringList{QStringLiteral("$1")}) << "{date} and {time} are never asked for";
    const QLocale locale;
    // One typed "Ann" fills both places of $1. Date and time use the default locale's short
    // format, built here in the same way instead of being written out, so the test passes under
    // any locale.
    EXPECT_EQ(expanded, QStringLiteral("Hi Ann, %1 at %2. Ann!")
                            .arg(locale.toString(now.date(), QLocale::ShortFormat),
                                 locale.toString(now.time(), QLocale::ShortFormat)));
    // The dialog was left with OK, so the expander must not report the clipboard choice.
    EXPECT_FALSE(expander.clipboardmode());
    EXPECT_TRUE(counted) << "Shell Run playback waits while the dialog is open";
    EXPECT_FALSE(PlaceholderPrompter::anyOpen());
}

// Shows the dialog directly instead of through the prompter, so the object outlives its closing
// and its fields can be read afterwards.
TEST_F(PlaceholderDialog, EndsOnlyThroughItsButtonsAndFillsItsListOnce) {
    wPlaceholdersEditor dialog;
    // Must be set before show(), as the rows are expected to be there as soon as the window is
    // active.
    dialog.SourceData = Values{{QStringLiteral("$1"), QString()}, {QStringLiteral("$2"), QString()}};
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.lEntries->rowCount(), 2);

    // Switching away and back again adds nothing.
    for (int i = 0; i < 2; ++i) {
        // The events are sent directly to the dialog, so the test does not need a second window.
        // If each activation filled the list again, two rounds would raise the 2 rows to 6.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&dialog, &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&dialog, &activate);
    }
    EXPECT_EQ(dialog.lEntries->rowCount(), 2);

    // Sent to the dialog itself and not to the open cell editor, because QDialog by default
    // rejects on Escape, and that is what must not happen here.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "Escape";
    windowManagerClose(&dialog);
    EXPECT_TRUE(dialog.isVisible()) << "the window manager's close";
    // close() returns false when the close event is ignored, so the refusal shows in the result as
    // well as in the window staying visible.
    EXPECT_FALSE(dialog.close()) << "a close by the program";
    EXPECT_TRUE(dialog.isVisible());

    // Pressed by the program, the button takes no focus: the cell still being edited is committed anyway.
    typeValue(&dialog, 1, QStringLiteral("two"));
    dialog.bOk->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.copyToClipboard);
    EXPECT_FALSE(dialog.procesed);
    // SourceData is input and output at once: the typed values are written back into the map that
    // supplied the rows, and the untouched $1 stays empty.
    EXPECT_EQ(dialog.SourceData, Values({{QStringLiteral("$1"), QString()}, {QStringLiteral("$2"), "two"}}));
}

// SourceData is left unset here, which must be accepted as a dialog with no rows.
TEST_F(PlaceholderDialog, WithoutPlaceholdersTheListStaysEmptyAndOkStillEndsIt) {
    wPlaceholdersEditor dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.lEntries->rowCount(), 0);
    dialog.bOk->click();
    EXPECT_FALSE(dialog.isVisible());
    // OK must leave the optional without a value and not put an empty map there.
    EXPECT_FALSE(dialog.SourceData.has_value());
}

TEST_F(PlaceholderDialog, TheSampleTakesTheResizeWhileListAndButtonsStayAtTheBottom) {
    wPlaceholdersEditor dialog;
    dialog.lsample->setPlainText(QStringLiteral("Dear $1"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(600, 441));
    EXPECT_EQ(dialog.minimumSize(), QSize(600, 350));

    // geometry() is relative to the parent, so this fits controls placed directly in the dialog.
    // QRect::bottom() is the last row inside the control, which makes the result one more than the
    // pixels below it; that does not matter, as gaps are compared just with each other.
    const auto bottomGap = [&dialog](const QWidget* control) {
        return dialog.height() - control->geometry().bottom();
    };
    // The sample's height and the gaps are taken at the opening size, before the first resize, and
    // serve as the reference for both sizes below.
    const int sampleAtFullSize = dialog.lsample->height();
    const int listGap = bottomGap(dialog.lEntries);
    const int buttonGap = bottomGap(dialog.bOk);
    // Tries the minimum size and one well above the opening size, so both shrinking and growing
    // are covered.
    for (const QSize size : {QSize(600, 350), QSize(900, 700)}) {
        SCOPED_TRACE(size.height());
        dialog.resize(size);
        // Lets pending resize and layout events run, so the measurements below see the final
        // positions.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.size(), size);
        EXPECT_EQ(dialog.lEntries->height(), 107);
        EXPECT_EQ(bottomGap(dialog.lEntries), listGap);
        EXPECT_EQ(bottomGap(dialog.bOk), buttonGap);
        EXPECT_EQ(bottomGap(dialog.btCopyToCliboard), buttonGap);
        // The sample takes the whole change in height: at 350 it is 350 - 441 = 91 pixels shorter,
        // at 700 it is 259 taller.
        EXPECT_EQ(dialog.lsample->height() - sampleAtFullSize, size.height() - 441);
        // A margin of 20 on both sides: 560 wide in a dialog of 600, 860 in one of 900.
        EXPECT_EQ(dialog.lEntries->width(), size.width() - 40);
        EXPECT_EQ(dialog.lEntries->geometry().left(), 20);
        // QRect::right() is the last column inside the control, so a right margin of 20 gives
        // width - 21. At 600 the button ends at 579, leaving columns 580 to 599 free.
        EXPECT_EQ(dialog.bOk->geometry().right(), size.width() - 21);
        // The name column gets 15 percent of the viewport, rounded down by integer division.
        // Multiplying first matters, since 15 / 100 alone would be 0.
        EXPECT_EQ(dialog.lEntries->columnWidth(0), dialog.lEntries->viewport()->width() * 15 / 100);
        EXPECT_GE(dialog.lEntries->geometry().top(), dialog.lsample->geometry().bottom());
    }
    // Ended with its button, because the dialog refuses close().
    dialog.bOk->click();
}

// Item views normally drop an edit on Escape; here the typed text must stay, and the dialog must
// stay open.
TEST_F(PlaceholderDialog, EscapeInAValueKeepsWhatWasTypedThere) {
    const auto id = app->database->newExpansionRecord();
    ASSERT_TRUE(id);
    ASSERT_TRUE(app->database->updateExpansionRecord(QStringLiteral("Fruit"), QStringLiteral("fr"),
                                                     QStringLiteral("Fruit: $1 and $2 on {date}"),
                                                     QStringLiteral("-1"), id->second));
    const QDateTime now(QDate(2025, 3, 4), QTime(9, 5, 7));
    ModalDriver modals;
    modals.then(whenModal<wPlaceholdersEditor>(
        [](wPlaceholdersEditor* dialog) {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("kiwi"));
            typeKey(Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mango"));
            typeKey(Qt::Key_Escape);
            // The edit ends through the event loop, so the cell's text can be checked reliably
            // just after pending events have run.
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog->isVisible()) << "Escape does not end the dialog";
            EXPECT_EQ(dialog->lEntries->item(1, 1)->text(), QStringLiteral("mango")) << "the value shows what was typed";
            // The next value is still a Tab away.
            typeKey(Qt::Key_Tab);
            // $2 is the last of the two values, so the next stop is the OK button, the same order
            // as after an edit that was not ended with Escape.
            EXPECT_EQ(focusPlace(dialog), QStringLiteral("OK"));
            pressOk(dialog);
        },
        pressOk));
    PlaceholderDialogPrompter prompter;
    TextExpanderHelper expander(app->database.get(), &prompter, [now] { return now; });
    EXPECT_EQ(expander.expandWithString(QStringLiteral("fr")),
              QStringLiteral("Fruit: kiwi and mango on %1").arg(QLocale().toString(now.date(), QLocale::ShortFormat)));
}
