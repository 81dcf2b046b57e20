// The "Text Expander Editor" against a real library: what reaches the store, and when.
#include "ExpansionWindowTestSupport.h"
#include "expansion/wExpandTextEditor.h"
#include "platform/RecordSet.h"
#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"
#include "ui/WindowGeometry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTreeWidget>

using namespace expansion_window_test;

namespace {

// Drives the expansion editor with simulated mouse and key input and compares what its widgets
// show with what lies in the database. One group of helpers reads and writes the database
// directly, the other acts on the window, so a test can tell an edit that is only on screen from
// one that has been saved. Tests that need expansions add them before creating the editor, then
// change fields, move the selection or press a button, and read the rows back. A closed window is
// deleted later, so tests that run no event loop flush that deletion before checking that it is
// gone.
struct ExpansionEditor : AppFixture {
    void SetUp() override {
        // This override replaces the base SetUp, so it has to call it itself. The app is opened
        // here because the helpers below dereference app->database.
        AppFixture::SetUp();
        openApp();
    }

    // Works in two steps: an empty record is created first, and its id, the second member of the
    // entry, then addresses the update. If no record can be made, the failure is noted and an
    // empty id comes back; ASSERT macros are not usable in a function that returns a value.
    QString add(const QString& title, const QString& shortcut, const QString& text, const QString& cursor) {
        const auto entry = app->database->newExpansionRecord();
        EXPECT_TRUE(entry.has_value());
        if (!entry)
            return {};
        EXPECT_TRUE(app->database->updateExpansionRecord(title, shortcut, text, cursor, entry->second));
        return entry->second;
    }

    // Title, shortcut, text and cursor position as stored, or "<gone>".
    QString stored(const QString& id) {
        // Reads the database and not the widgets, so an edit still pending in the window does not
        // show here. The key order fixes the result's form, as in "First|f1|one|-1". Separators
        // inside values are not escaped, so test texts must not contain a bar.
        const auto record = app->database->getExpandedTextRecordForID(id);
        if (!record)
            return QStringLiteral("<gone>");
        QStringList values;
        for (const char* key : {"Title", "Shortcut", "Expanded Text", "Cursor position"})
            values << record->value(QString::fromLatin1(key)).toString();
        return values.join(QLatin1Char('|'));
    }

    // Every row of the table as it lies in the file, NULLs included.
    QStringList table() {
        QStringList rows;
        // SQLite leaves the implicit rowid out of "*", so it is asked for by name. The ordering
        // makes two snapshots comparable as lists.
        auto records = app->database->sqlSelect(QStringLiteral("select rowid, * from textexpansion order by rowid"));
        // A null result ends the loop before its first pass and yields an empty list.
        for (; records && !records->eof(); records->moveNext()) {
            QStringList values;
            // NULL gets its own mark because an empty string would look the same, and a save that
            // turns NULL into an empty string must show up as a difference.
            for (int i = 0; i < records->columnCount(); ++i)
                values << (records->isNull(i) ? QStringLiteral("<null>") : records->stringValue(i));
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    QString preference() { return app->database->getPreferenceFor(QStringLiteral("textExpander")); }

    static wExpandTextEditor* show(wExpandTextEditor* editor) {
        editor->show();
        editor->activateWindow();
        // Focus and keyboard handling depend on the window being active, and activation arrives
        // asynchronously from the window system, so input has to wait for it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
        return editor;
    }
    static wExpandTextEditor* open() { return show(wExpandTextEditor::instance()); }

    // Objects released with deleteLater are destroyed only when an event loop gets to them, and a
    // test body that calls no exec has none running. Sending the DeferredDelete events by hand,
    // with a null receiver for all objects, lets a QPointer to the closed window turn null.
    static void destroyClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static QStringList rows(const wExpandTextEditor* editor) {
        QStringList titles;
        for (int i = 0; i < editor->lEntries->topLevelItemCount(); ++i)
            titles << editor->lEntries->topLevelItem(i)->text(0);
        return titles;
    }
    static int selected(const wExpandTextEditor* editor) {
        // Gives the row index of the first selected item, or -1 when nothing is selected.
        const QList<QTreeWidgetItem*> items = editor->lEntries->selectedItems();
        return items.isEmpty() ? -1 : editor->lEntries->indexOfTopLevelItem(items.first());
    }
    static void clickRow(wExpandTextEditor* editor, int row) {
        // The item rectangle is in viewport coordinates, so the click must go to the viewport and
        // not to the tree widget, whose header would shift it. The row must exist.
        const QRect rect = editor->lEntries->visualItemRect(editor->lEntries->topLevelItem(row));
        QTest::mouseClick(editor->lEntries->viewport(), Qt::LeftButton, {}, rect.center());
    }
    static void clickBelowTheRows(wExpandTextEditor* editor) {
        QWidget* viewport = editor->lEntries->viewport();
        // Aims 5 pixels above the lower edge, which is empty only while the list is short enough
        // not to reach it.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 5));
    }
    // Uses key events instead of setText so that the editor reacts as it does to a user's typing.
    // An empty text simply clears the field, since Backspace removes the selection and no keys
    // follow.
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    static void setCaret(wExpandTextEditor* editor, int anchor, int position) {
        QTextCursor cursor = editor->tExpandedText->textCursor();
        // The first call puts anchor and position together, the second moves only the position.
        // Equal arguments therefore give a plain caret, and 6 then 2 gives a selection made
        // backwards.
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        // textCursor() returns a copy, so the change has no effect on the editor until it is set
        // back.
        editor->tExpandedText->setTextCursor(cursor);
    }
    static int caret(const wExpandTextEditor* editor) { return editor->tExpandedText->textCursor().position(); }
    static bool fieldsEnabled(const wExpandTextEditor* editor) {
        return editor->tName->isEnabled() && editor->tShortCut->isEnabled() && editor->tExpandedText->isEnabled();
    }
    // Not the negation of fieldsEnabled: with some fields enabled and others disabled both answer
    // false, so a mixed state fails either check.
    static bool fieldsDisabled(const wExpandTextEditor* editor) {
        return !editor->tName->isEnabled() && !editor->tShortCut->isEnabled() && !editor->tExpandedText->isEnabled();
    }
    // The colour the text area paints the character at position with; invalid for the area's own colour.
    static QColor colourAt(const wExpandTextEditor* editor, int position) {
        // Layout formats count from the start of their block, so the document position is
        // converted first. They are read from the layout because colours put there are not part of
        // the document's own character formats.
        const QTextBlock block = editor->tExpandedText->document()->findBlock(position);
        const int inBlock = position - block.position();
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            // Ranges are half open: one with start 3 and length 6 covers 3 to 8. A range without a
            // foreground is passed over, as another may still supply the colour.
            if (inBlock >= range.start && inBlock < range.start + range.length &&
                range.format.hasProperty(QTextFormat::ForegroundBrush))
                return range.format.foreground().color();
        }
        return {};
    }
};

} // namespace

TEST_F(ExpansionEditor, OpensOnTheFirstExpansionWithoutWritingAnything) {
    const QString greeting = add(QStringLiteral("Greeting"), QStringLiteral("hi"), QStringLiteral("Hello there"), "3");
    ASSERT_TRUE(app->database->newExpansionRecord()); // never saved: NULL fields show any write
    const QStringList before = table();

    wExpandTextEditor* editor = open();

    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Text Expander Editor"));
    EXPECT_FALSE(editor->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(editor->lEntries->headerItem()->text(0), QStringLiteral("Items"));
    EXPECT_EQ(editor->Label1->text(), QStringLiteral("Name"));
    EXPECT_EQ(editor->Label2->text(), QStringLiteral("Expansion Shortcut"));
    EXPECT_TRUE(editor->Label4->text().endsWith(QStringLiteral("{date} will expand to current date.")));
    EXPECT_TRUE(editor->bOK->isDefault());

    EXPECT_EQ(rows(editor), QStringList({"Greeting", "New Expansion"}));
    EXPECT_EQ(selected(editor), 0);
    EXPECT_EQ(editor->lastID, greeting);
    EXPECT_EQ(editor->tName->text(), QStringLiteral("Greeting"));
    EXPECT_EQ(editor->tShortCut->text(), QStringLiteral("hi"));
    EXPECT_EQ(editor->tExpandedText->toPlainText(), QStringLiteral("Hello there"));
    EXPECT_EQ(caret(editor), 3);
    EXPECT_TRUE(fieldsEnabled(editor));
    EXPECT_TRUE(editor->bDelete->isEnabled());
    // Filling the fields and selecting the first row must not count as an edit. Comparing whole
    // rows also covers the second, unsaved record.
    EXPECT_EQ(table(), before);
}

TEST_F(ExpansionEditor, FieldsStandInTheirColumnAndTheTextAreaFillsThePlacardBelowTheHelp) {
    wExpandTextEditor* editor = open();
    // The controls may have different parents, so their positions are mapped into the window's
    // coordinates before they are compared.
    const auto place = [editor](const QWidget* control) {
        return QRect(control->mapTo(editor, QPoint(0, 0)), control->size());
    };
    const QRect placard = place(editor->Placard1);
    for (const QLineEdit* field : {editor->tName, editor->tShortCut}) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_EQ(place(field).left(), 336);
        EXPECT_LT(place(field).right(), placard.right()) << "ends inside the placard's span";
    }
    EXPECT_LT(place(editor->Label2).left() + editor->Label2->sizeHint().width(), 336) << "the caption fits before it";
    const QRect text = place(editor->tExpandedText);
    EXPECT_EQ(text.top(), 201);
    EXPECT_EQ(text.height(), 226);
    // The height a wrapped label needs depends on its width, so it is asked for at the width the
    // label really has.
    EXPECT_LE(place(editor->Label4).top() + editor->Label4->heightForWidth(editor->Label4->width()), text.top())
        << "the help is not covered";
}

TEST_F(ExpansionEditor, AnEmptyLibraryOffersOnlyAddAndOkClosesAtOnce) {
    // QPointer becomes null when the window is destroyed; a plain pointer would dangle and could
    // not be tested.
    QPointer<wExpandTextEditor> editor = open();
    EXPECT_TRUE(rows(editor).isEmpty());
    EXPECT_EQ(selected(editor), -1);
    EXPECT_TRUE(fieldsDisabled(editor));
    EXPECT_FALSE(editor->bDelete->isEnabled());
    EXPECT_TRUE(editor->bAdd->isEnabled());

    // With no row selected, the empty shortcut field raises no message and OK goes through.
    QTest::mouseClick(editor->bOK, Qt::LeftButton);
    destroyClosed();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(wExpandTextEditor::existingInstance(), nullptr);
}

TEST_F(ExpansionEditor, TheShownExpansionIsSavedWhenTheSelectionMovesAndOnOk) {
    const QString first = add(QStringLiteral("First"), QStringLiteral("f1"), QStringLiteral("one"), "-1");
    const QString second = add(QStringLiteral("Second"), QStringLiteral("s2"), QStringLiteral("two"), "0");
    QPointer<wExpandTextEditor> editor = wExpandTextEditor::instance();

    // The steps are set up before exec(), because exec() does not return until the window has been
    // closed.
    ModalDriver modals;
    modals.then(whenModal<wExpandTextEditor>(
        [&](wExpandTextEditor* e) {
            retype(e->tName, QStringLiteral("Hello"));
            EXPECT_EQ(rows(e), QStringList({"Hello", "Second"})) << "the row follows the name as it is typed";
            EXPECT_EQ(stored(first), QStringLiteral("First|f1|one|-1")) << "nothing is written while typing";
            retype(e->tShortCut, QStringLiteral("hey"));
            e->tExpandedText->setFocus();
            QTest::keyClick(e->tExpandedText, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(e->tExpandedText, QStringLiteral(" more"));

            clickRow(e, 1);
            // Selecting another row is what writes the first one. The caret stands at 8 in the
            // eight characters of "one more", which is the end, so -1 is stored and not 8.
            EXPECT_EQ(stored(first), QStringLiteral("Hello|hey|one more|-1"));
            EXPECT_EQ(e->lastID, second);
            EXPECT_EQ(e->tName->text(), QStringLiteral("Second"));

            // This record was loaded with cursor 0, so the four typed characters land in front of
            // "two" and leave the caret at 4 of 7. OK later stores that 4.
            QTest::keyClicks(e->tExpandedText, QStringLiteral("Now "));
            EXPECT_EQ(stored(second), QStringLiteral("Second|s2|two|0"));
            QTest::keyClick(e->tName, Qt::Key_Return); // the default button
        },
        [](wExpandTextEditor* e) { e->close(); }));
    editor->exec();

    EXPECT_TRUE(editor.isNull()) << "closing the window destroys it";
    EXPECT_EQ(stored(second), QStringLiteral("Second|s2|Now two|4"));
    EXPECT_EQ(stored(first), QStringLiteral("Hello|hey|one more|-1"));
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ExpansionEditor, TheCaretIsStoredAsAnOffsetOrAsMinusOneAtTheEnd) {
    const struct {
        const char* name;
        QString text;
        int anchor;
        int position;
        QString cursor;
    } saves[] = {
        {"after the last character", QStringLiteral("abcdef"), 6, 6, QStringLiteral("-1")},
        {"empty text", QString(), 0, 0, QStringLiteral("-1")},
        {"before the first character", QStringLiteral("abcdef"), 0, 0, QStringLiteral("0")},
        {"inside", QStringLiteral("abcdef"), 4, 4, QStringLiteral("4")},
        {"selection: only its start counts", QStringLiteral("abcdef"), 2, 5, QStringLiteral("2")},
        {"selection made backwards", QStringLiteral("abcdef"), 6, 2, QStringLiteral("2")},
        {"a second line", QStringLiteral("ab\ncd"), 4, 4, QStringLiteral("4")},
    };
    const QString shown = add(QStringLiteral("Shown"), QStringLiteral("s"), QString(), "0");
    add(QStringLiteral("Other"), QStringLiteral("o"), QString(), "0");
    wExpandTextEditor* editor = open();
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        // Each pass selects the row under test, changes it and moves to the other row, since
        // leaving a row is what saves it.
        clickRow(editor, 0);
        editor->tExpandedText->setPlainText(save.text);
        // Has to follow setPlainText, which resets the caret. In "ab\ncd" the line break counts as
        // one character, so offset 4 lies between c and d.
        setCaret(editor, save.anchor, save.position);
        clickRow(editor, 1);
        EXPECT_EQ(stored(shown), QStringLiteral("Shown|s|%1|%2").arg(save.text, save.cursor));
    }

    // Loading: -1 is after the last character, anything unreadable is the start.
    const struct {
        QString cursor;
        int caret;
    } loads[] = {{"-1", 6}, {"2", 2}, {"", 0}, {"x", 0}, {"99", 6}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.cursor.toStdString());
        // Row 1 is selected at this point, so the record can be changed underneath the editor
        // without its fields being written over the new value. Selecting row 0 then loads it
        // afresh: "99" lies beyond six characters and ends at 6, "x" gives 0.
        ASSERT_TRUE(app->database->updateExpansionRecord("Shown", "s", "abcdef", load.cursor, shown));
        clickRow(editor, 1);
        clickRow(editor, 0);
        EXPECT_EQ(caret(editor), load.caret);
        EXPECT_FALSE(editor->tExpandedText->textCursor().hasSelection());
        clickRow(editor, 1); // leaves the record as loaded for the next row
    }
}

TEST_F(ExpansionEditor, AddAppendsAndSelectsNewExpansionsAndDeleteRemovesOnlyTheShownOne) {
    const QString kept = add(QStringLiteral("Kept"), QStringLiteral("k"), QStringLiteral("stays"), "2");
    wExpandTextEditor* editor = open();
    retype(editor->tName, QStringLiteral("Kept too"));

    // The new name has only been typed so far; the check after this click shows that Add writes it
    // before moving on.
    QTest::mouseClick(editor->bAdd, Qt::LeftButton);
    EXPECT_EQ(stored(kept), QStringLiteral("Kept too|k|stays|2")) << "Add saves the shown expansion first";
    const QString firstNew = editor->lastID;
    QTest::mouseClick(editor->bAdd, Qt::LeftButton);
    const QString secondNew = editor->lastID;

    EXPECT_EQ(rows(editor), QStringList({"Kept too", "New Expansion", "New Expansion"}));
    EXPECT_EQ(selected(editor), 2);
    EXPECT_NE(secondNew, firstNew);
    EXPECT_EQ(editor->tName->text(), QStringLiteral("New Expansion"));
    EXPECT_EQ(editor->tShortCut->text(), QString());
    EXPECT_EQ(editor->tExpandedText->toPlainText(), QString());
    EXPECT_EQ(caret(editor), 0);
    // In an empty text offset 0 is both start and end, and the end takes precedence, hence -1.
    EXPECT_EQ(stored(firstNew), QStringLiteral("New Expansion|||-1"));

    QTest::keyClicks(editor->tExpandedText, QStringLiteral("doomed"));
    QTest::mouseClick(editor->bDelete, Qt::LeftButton);

    EXPECT_EQ(stored(secondNew), QStringLiteral("<gone>"));
    EXPECT_EQ(rows(editor), QStringList({"Kept too", "New Expansion"}));
    EXPECT_EQ(selected(editor), -1) << "no neighbour is selected in its place";
    // The cleared id matters for the OK below: the emptied fields must not be written to any
    // record, and the deleted one must not come back.
    EXPECT_EQ(editor->lastID, QString());
    EXPECT_TRUE(fieldsDisabled(editor));
    EXPECT_FALSE(editor->bDelete->isEnabled());
    // Joined together, the three texts are empty only if each of them is.
    EXPECT_EQ(editor->tName->text() + editor->tShortCut->text() + editor->tExpandedText->toPlainText(), QString());
    EXPECT_EQ(stored(kept), QStringLiteral("Kept too|k|stays|2"));
    EXPECT_EQ(stored(firstNew), QStringLiteral("New Expansion|||-1"));
    EXPECT_TRUE(messages.messages.isEmpty()) << "nothing is asked";

    QTest::mouseClick(editor->bOK, Qt::LeftButton);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(table().size(), 2);
}

TEST_F(ExpansionEditor, ATypedSpaceIsRefusedInTheShortcutAndAnEmptyShortcutKeepsTheWindowOpen) {
    const QString first = add(QStringLiteral("First"), QStringLiteral("f"), QStringLiteral("one"), "-1");
    const QString second = add(QStringLiteral("Second"), QStringLiteral("s"), QStringLiteral("two"), "-1");
    QPointer<wExpandTextEditor> editor = open();

    retype(editor->tShortCut, QStringLiteral("a b"));
    // Only the space is dropped; the letters on either side of it are accepted.
    EXPECT_EQ(editor->tShortCut->text(), QStringLiteral("ab"));
    EXPECT_EQ(messages.messages, QStringList{"Shortcut definition error:\n\n"
                                             "Can't use the 'Space' character as part of a shortcut definition."});
    // Emptied so that the next check sees only messages caused by pasting.
    messages.messages.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("x y"));
    QTest::keyClick(editor->tShortCut, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->tShortCut->text(), QStringLiteral("abx y")) << "pasted text is not inspected";
    EXPECT_TRUE(messages.messages.isEmpty());

    retype(editor->tShortCut, QString());
    QTest::mouseClick(editor->bOK, Qt::LeftButton);
    EXPECT_EQ(messages.messages, QStringList{"Shortcut field error\n\nEmpty Expansion shortcut definition."});
    EXPECT_TRUE(editor->isVisible());
    // A refused OK writes nothing, so neither the pasted nor the emptied shortcut has reached the
    // record.
    EXPECT_EQ(stored(first), QStringLiteral("First|f|one|-1"));

    // Moving on stores the empty shortcut; the next row's shortcut lets OK through.
    clickRow(editor, 1);
    EXPECT_EQ(stored(first), QStringLiteral("First||one|-1"));
    QTest::mouseClick(editor->bOK, Qt::LeftButton);
    destroyClosed();
    EXPECT_TRUE(editor.isNull());
    // The one message is still that of the refused OK; the second OK added none.
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(stored(second), QStringLiteral("Second|s|two|-1"));
}

TEST_F(ExpansionEditor, WithTheSelectionClearedTheFieldsKeepTheirValuesAndOkSavesThemAgain) {
    const QString only = add(QStringLiteral("Only"), QStringLiteral("o"), QStringLiteral("text"), "-1");
    QPointer<wExpandTextEditor> editor = open();
    retype(editor->tName, QStringLiteral("Renamed"));
    retype(editor->tShortCut, QString());

    clickBelowTheRows(editor);
    EXPECT_EQ(selected(editor), -1);
    EXPECT_TRUE(fieldsDisabled(editor));
    EXPECT_FALSE(editor->bDelete->isEnabled());
    EXPECT_EQ(editor->tName->text(), QStringLiteral("Renamed"));
    // The id outlives the selection, and this is what lets OK save the fields again although no
    // row is selected.
    EXPECT_EQ(editor->lastID, only);
    EXPECT_EQ(stored(only), QStringLiteral("Renamed||text|-1"));

    // The record already equals the fields, so another save would leave no trace. Changing it
    // behind the editor's back makes the write by OK visible.
    ASSERT_TRUE(app->database->updateExpansionRecord("Changed", "c", "meanwhile", "0", only));
    QTest::mouseClick(editor->bOK, Qt::LeftButton);
    destroyClosed();
    EXPECT_TRUE(editor.isNull()) << "no shortcut check without a selected row";
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(stored(only), QStringLiteral("Renamed||text|-1"));
}

TEST_F(ExpansionEditor, OnlyOkEndsItButAnyCloseByTheProgramKeepsTheEdits) {
    const QString only = add(QStringLiteral("Only"), QStringLiteral("o"), QStringLiteral("text"), "-1");
    QPointer<wExpandTextEditor> editor = open();
    retype(editor->tName, QStringLiteral("Edited"));

    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(editor->isVisible()) << "Escape";
    windowManagerClose(editor);
    EXPECT_TRUE(editor->isVisible()) << "the window manager's close";
    // Neither refused attempt to close has saved the edit as a side effect.
    EXPECT_EQ(stored(only), QStringLiteral("Only|o|text|-1"));

    editor->close(); // as when the program quits
    destroyClosed();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(stored(only), QStringLiteral("Edited|o|text|-1"));
}

TEST_F(ExpansionEditor, TheFrameIsKeptUnderTextExpander) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The stored text runs top, left, width, height, while QRect takes x first: "100,200,500,300"
    // becomes x 200, y 100. Its size of 500 by 300 is raised to 674 by 504, a larger one is kept,
    // and unreadable sizes fall back to the same minimum.
    const struct {
        const char* stored;
        QRect frame; // empty: anywhere on a screen
    } cases[] = {
        {"100,200,500,300", QRect(200, 100, 674, 504)},
        {"100,200,800,600", QRect(200, 100, 800, 600)},
        {"120,130,x,", QRect(130, 120, 674, 504)},
        {"-90000,-90000,674,504", QRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(app->database->setPreferenceFor(QStringLiteral("textExpander"), QString::fromLatin1(c.stored)));
        QPointer<wExpandTextEditor> editor = wExpandTextEditor::instance();
        if (c.frame.isEmpty())
            EXPECT_TRUE(screen.intersects(editor->geometry())) << "a window out of reach could never be closed";
        else
            EXPECT_EQ(editor->geometry(), c.frame);
        EXPECT_EQ(editor->minimumSize(), editor->maximumSize()) << "not resizable by the user";
        // The window has to be gone before the next pass, so that instance() builds a new one that
        // reads the new preference.
        editor->close();
        destroyClosed();
    }

    // Without a stored frame the window stores its own at once, and every move after it.
    ASSERT_TRUE(app->database->setPreferenceFor(QStringLiteral("textExpander"), QString()));
    wExpandTextEditor* editor = open();
    const auto frameText = [editor] {
        const QRect g = editor->geometry();
        // WindowGeometry takes y before x, matching the order of the stored text.
        return WindowGeometry{g.y(), g.x(), g.width(), g.height()}.toText();
    };
    EXPECT_EQ(preference(), frameText());
    EXPECT_EQ(editor->size(), QSize(674, 504));
    editor->move(editor->pos() + QPoint(15, 25));
    // The move is stored while the window is still open, not only when it closes.
    EXPECT_EQ(preference(), frameText());
}

TEST_F(ExpansionEditor, ColoursTheTokensTheDefinitionKnowsAndNothingElse) {
    add(QStringLiteral("Tokens"), QStringLiteral("t"), QStringLiteral("$1 {date} {date1} {time} {nope}\n$"), "0");
    wExpandTextEditor* editor = open();
    const QString text = editor->tExpandedText->toPlainText();
    const QColor placeholder(0xC6, 0x28, 0x28), token(0x15, 0x65, 0xC0);
    const struct {
        const char* fragment;
        QColor colour;
    } fragments[] = {{"$", placeholder},    {"1", QColor()},   {"{date}", token},
                     {"{date1}", QColor()}, {"{time}", token}, {"{nope}", QColor()}};
    for (const auto& p : fragments) {
        // indexOf finds the first match, so "1" is the digit after the dollar sign at offset 1 and
        // not the one inside {date1}. "{date}" is found at 3, its closing brace keeping it apart
        // from {date1}.
        const int at = int(text.indexOf(QLatin1String(p.fragment)));
        for (int i = at; i < at + int(qstrlen(p.fragment)); ++i)
            EXPECT_EQ(colourAt(editor, i), p.colour) << p.fragment << " at " << i;
    }
    // The last character is at offset 32 of the whole text but at 0 of its own block, so this also
    // covers a block that does not start at 0.
    EXPECT_EQ(colourAt(editor, int(text.size()) - 1), placeholder) << "on the second line";

    // Typing a token colours it at once; the caret stays, nothing is selected, colouring adds no undo step.
    editor->tExpandedText->setFocus();
    // Offset 2 is right after "$1". The six characters of "{time}" then fill 2 to 7 and leave the
    // caret at 8.
    setCaret(editor, 2, 2);
    const int undoSteps = editor->tExpandedText->document()->availableUndoSteps();
    QTest::keyClicks(editor->tExpandedText, QStringLiteral("{time}"));
    EXPECT_EQ(caret(editor), 8);
    EXPECT_FALSE(editor->tExpandedText->textCursor().hasSelection());
    EXPECT_EQ(colourAt(editor, 2), token);
    EXPECT_EQ(colourAt(editor, 7), token);
    // The typed run merges into a single undo step, so any further step would have come from the
    // colouring.
    EXPECT_EQ(editor->tExpandedText->document()->availableUndoSteps(), undoSteps + 1);
    QTest::keyClicks(editor->tExpandedText, QStringLiteral("x"));
    EXPECT_EQ(colourAt(editor, 8), QColor()) << "text typed after a token has the area's own colour";
}

TEST_F(ExpansionEditor, ANewExpansionFromASelectedWordIsStoredWithItsShortcut) {
    add(QStringLiteral("Existing"), QStringLiteral("e"), QStringLiteral("text"), "-1");
    // What the main window does for New Expansion from Selection: a further editor, a new record, the word.
    auto* editor = new wExpandTextEditor;
    editor->addrecord();
    // Set after addrecord so that the word lands in the fields of the new record.
    editor->tExpandedText->setPlainText(QStringLiteral("word"));
    // Noted now because the editor is not to be used once exec() has returned.
    const QString added = editor->lastID;
    EXPECT_EQ(rows(editor), QStringList({"Existing", "New Expansion"}));

    ModalDriver modals;
    modals.then(whenModal<wExpandTextEditor>(
        [](wExpandTextEditor* e) {
            // Only the shortcut is typed; the word put in before exec() is saved along with it by
            // OK.
            QTest::keyClicks(e->tShortCut, QStringLiteral("wd"));
            QTest::mouseClick(e->bOK, Qt::LeftButton);
        },
        [](wExpandTextEditor* e) { e->close(); }));
    editor->exec();

    const auto record = app->database->getExpandedTextRecordForID(added);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(QStringLiteral("Title")).toString(), QStringLiteral("New Expansion"));
    EXPECT_EQ(record->value(QStringLiteral("Shortcut")).toString(), QStringLiteral("wd"));
    EXPECT_EQ(record->value(QStringLiteral("Expanded Text")).toString(), QStringLiteral("word"));
    // Looks the word up by its shortcut, which shows that the saved record also works for
    // expansion and not just when read by id.
    EXPECT_EQ(app->database->textExpandForString(QStringLiteral("wd"))->first, QStringLiteral("word"));
}
