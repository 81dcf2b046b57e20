/*
 * Drives the find and replace window through its own widgets: the tests fill its fields, click its
 * buttons and read the result from the editor, the library or the recorded messages. A search
 * starts with Find, which selects a match and enables Replace; changing an option box or choosing
 * a saved search drops it until the next Find. Saved searches live in the library and appear in
 * the window's menu, and the chosen one is written back when the window goes away. The window can
 * therefore be gone in the middle of a test, and a test that carries on with it has to fetch it
 * again.
 */
#include "texttools/wFindReplace.h"

#include "TextWindowFixture.h"
#include "store/Dictionary.h"
#include "store/SnippetsDatabase.h"
#include "texttools/TextCommands.h"
#include "texttools/wPrefixSuffixProcess.h"
#include "texttools/wTextReplace.h"
#include "ui/WindowPlacement.h"
#include "ui/pSearchMenu.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

// Adds the find window to the editor of the base fixture and gives the tests short ways to read
// the selection and work the menu of saved searches.
class FindReplaceTest : public TextWindowFixture {
protected:
    // The base must come first: it opens the program and makes the editor that the find window is
    // created for.
    void SetUp() override {
        TextWindowFixture::SetUp();
        find = wFindReplace::searchAndReplace(windowSearch, editor);
    }
    // Goes before the base, so that the find window is destroyed while the library it may write to
    // is still open. If a test has closed the window already, the pointer is null and the delete
    // does nothing.
    void TearDown() override {
        delete windowSearch;
        TextWindowFixture::TearDown();
    }

    // Start and text in one value, so that a single EXPECT_EQ checks both. The start counts UTF-16
    // units, as QTextCursor does.
    struct Selection {
        int start;
        QString text;
        bool operator==(const Selection&) const = default;
    };
    Selection selection() const {
        const QTextCursor cursor = editor->textCursor();
        return {cursor.selectionStart(), cursor.selectedText()};
    }
    SnippetsDatabase& library() { return *app->database; }
    int rowOf(const QString& text) const { return find->pSearch->findText(text); }
    // Emits the signal a user's pick would send, because setting the current index from code does
    // not emit activated. The current index itself is not touched.
    void choose(int row) { emit find->pSearch->activated(row); }
    // The two commands are the last rows, below the saved searches and a blank row, so they are
    // counted from the end. In an empty library the menu has three rows, with Add at 1 and Delete
    // at 2.
    int addRow() const { return find->pSearch->count() - 2; }
    int deleteRow() const { return find->pSearch->count() - 1; }

    // Becomes null by itself when the window is destroyed, which is how the tests see that it has
    // gone.
    QPointer<wFindReplace> windowSearch;
    // The same window as a plain pointer. It dangles once the window is destroyed and must be set
    // again before further use.
    wFindReplace* find = nullptr;
};

// With the pattern box off the Find text stands for itself: in "axb a\\E.b" the dot does not match
// the "x", so the match starts at 4. In the accented case the start is 5 because the emoji takes
// two UTF-16 units: 1 + 1 + 2 and the blank.
TEST_F(FindReplaceTest, FindSelectsMatchesOfTheCurrentText) {
    const struct {
        const char* name;
        QString text;
        QString findText;
        bool caseSensitive;
        bool regEx;
        int start;
        QString matched;
    } cases[] = {
        {"literal backslash E", "axb a\\E.b", "a\\E.b", false, false, 4, "a\\E.b"},
        {"literal pattern characters", "$5x00 $5.00", "$5.00", false, false, 6, "$5.00"},
        {"case ignored", "abc ABC", "ABC", false, false, 0, "abc"},
        {"case sensitive", "abc ABC", "ABC", true, false, 4, "ABC"},
        {"pattern", "id 42 x7", "\\d+", false, true, 3, "42"},
        {"after accented letters", QString::fromUtf8("éé😀 café"), QString::fromUtf8("café"), false, false, 5,
         QString::fromUtf8("café")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setText(c.text);
        find->cCaseSensitive->setChecked(c.caseSensitive);
        find->cRegEx->setChecked(c.regEx);
        find->tFind->setPlainText(c.findText);
        find->bFind->click();
        EXPECT_EQ(selection(), (Selection{c.start, c.matched}));
        EXPECT_TRUE(find->bReplace->isEnabled());
    }
}

// The third Find has no match after position 4 and starts again at the top.
TEST_F(FindReplaceTest, FindGoesOnFromTheLastMatchAndWraps) {
    setText(QStringLiteral("a b a"));
    find->tFind->setPlainText(QStringLiteral("A"));
    QList<int> starts;
    for (int i = 0; i < 3; ++i) {
        find->bFind->click();
        starts << selection().start;
    }
    EXPECT_EQ(starts, (QList<int>{0, 4, 0}));

    // Nothing found, nothing selected, nothing enabled; an empty Find text finds nothing either.
    for (const QString& absent : {QStringLiteral("zzz"), QString()}) {
        // Puts the cursor at 1 with nothing selected, so the check below also shows that a failed
        // Find leaves the cursor where it was.
        setText(QStringLiteral("a b"), 1, 0);
        find->tFind->setPlainText(absent);
        find->bFind->click();
        EXPECT_EQ(selection(), (Selection{1, QString()}));
        EXPECT_FALSE(find->bReplace->isEnabled());
    }
    // Finding nothing is silent; only a bad pattern brings up a message.
    EXPECT_TRUE(messages.messages.isEmpty());
}

// The message is a title, an empty line and then the details, of which only the title is checked.
// The failed pattern leaves no search behind for Replace to act on.
TEST_F(FindReplaceTest, AnInvalidPatternIsReported) {
    setText(QStringLiteral("a(b"));
    find->cRegEx->setChecked(true);
    find->tFind->setPlainText(QStringLiteral("a("));
    find->bFind->click();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].startsWith(QStringLiteral("Search Error\n\n")));
    EXPECT_FALSE(find->hasSearch());
}

// The pattern matches "oo" at 1, and "$1" goes in as two plain characters, not as the captured
// "o". That gives "f$1 foo", where the next match starts at 5.
TEST_F(FindReplaceTest, ReplaceChangesOnlyTheSelectedMatchAndTakesTheTextLiterally) {
    setText(QStringLiteral("foo foo"));
    find->cRegEx->setChecked(true);
    find->tFind->setPlainText(QStringLiteral("(o)o"));
    find->tReplace->setPlainText(QStringLiteral("$1"));
    // No match selected yet: nothing to replace.
    find->bReplace->click();
    find->bFind->click();
    find->bReplace->click();
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("f$1 foo"));
    // The replaced match is gone: a second Replace waits for the next Find.
    find->bReplace->click();
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("f$1 foo"));
    find->bFind->click();
    EXPECT_EQ(selection(), (Selection{5, QStringLiteral("oo")}));
    find->bReplace->click();
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("f$1 f$1"));
    // Each Replace is an undo step of its own, so one undo brings back only the second "foo".
    editor->undo();
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("f$1 foo"));
}

TEST_F(FindReplaceTest, ReplaceAllObeysCaseAndKeepsTheClipboard) {
    setText(QStringLiteral("Cat cat CAT"));
    // A marker text: if replacing went through the clipboard, this would be overwritten.
    QApplication::clipboard()->setText(QStringLiteral("mine"));
    find->tFind->setPlainText(QStringLiteral("cat"));
    find->tReplace->setPlainText(QStringLiteral("dog"));
    find->cCaseSensitive->setChecked(true);
    find->bFind->click();
    find->bReplaceAll->click();
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("Cat dog CAT"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("mine"));

    find->cCaseSensitive->setChecked(false);
    // A box change drops the search: Replace All waits for the next Find.
    find->bReplaceAll->click();
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("Cat dog CAT"));
    find->bFind->click();
    find->bReplaceAll->click();
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("dog dog dog"));
    // All replacements of one Replace All form a single undo step.
    editor->undo();
    EXPECT_EQ(TextCommands::editorText(editor), QStringLiteral("Cat dog CAT"));
}

// A second call with a window already open returns that window and puts the editor's selection,
// "two", into the Find field. That alone is not a search, so Replace stays disabled.
TEST_F(FindReplaceTest, SearchAndReplaceTakesTheSelectionAndKeepsOneWindow) {
    setText(QStringLiteral("one two"), 4, 3);
    EXPECT_EQ(wFindReplace::searchAndReplace(windowSearch, editor), find);
    EXPECT_EQ(find->tFind->toPlainText(), QStringLiteral("two"));
    EXPECT_FALSE(find->bReplace->isEnabled());
    // Its frame, once shown where it was placed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return library().getPreferenceFor(QStringLiteral("findreplace")) == WindowPlacement::frameText(find); }));
    find->close();
    // Closing only schedules the deletion. The test does not return to an event loop that would
    // carry it out, so the pending event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windowSearch.isNull());
}

class SavedSearchTest : public FindReplaceTest {
protected:
    // Stores a search directly in the library and returns its id, taken from the last entry of the
    // list. The menu has to be reloaded, since the row for the new search is needed by the tests
    // that choose it.
    QString addStored(const QString& title, const QString& search, bool grep = false) {
        library().addSearch(Dictionary{{QStringLiteral("title"), title},
                                       {QStringLiteral("search"), search},
                                       {QStringLiteral("replace"), QStringLiteral("r")},
                                       {QStringLiteral("caseSensitive"), false},
                                       {QStringLiteral("grep"), grep}});
        find->pSearch->reloadEntries();
        const auto all = library().getAllSearchs();
        return all.last().second;
    }
    QStringList rows() const {
        QStringList texts;
        for (int i = 0; i < find->pSearch->count(); ++i)
            texts << find->pSearch->itemText(i);
        return texts;
    }
};

TEST_F(SavedSearchTest, AddStoresTheFieldsUnderTheTitleGiven) {
    EXPECT_EQ(rows(), (QStringList{"", "Add Search…", "Delete Search"}));
    find->tFind->setPlainText(QStringLiteral("a.b"));
    find->tReplace->setPlainText(QStringLiteral("c"));
    find->cCaseSensitive->setChecked(true);
    find->cRegEx->setChecked(true);
    QString offered;
    // Has to be set up before the row is chosen: the prompt is modal, so choose() returns only
    // after it has closed. That is also why capturing the local by reference works.
    whenShown<wTextReplace>([&](wTextReplace* prompt) {
        offered = prompt->tText->text();
        prompt->PushButton1->click();
    });
    choose(addRow());
    EXPECT_EQ(offered, QStringLiteral("New search"));
    EXPECT_EQ(rows(), (QStringList{"New search", "", "Add Search…", "Delete Search"}));
    // No row is left marked as current, neither the new search nor the command just used.
    EXPECT_EQ(find->pSearch->currentIndex(), -1);
    const QString id = find->pSearch->itemData(0).toString();
    const Dictionary stored = library().getSearchForID(id);
    EXPECT_EQ(stored.value("search").toString(), QStringLiteral("a.b"));
    EXPECT_EQ(stored.value("replace").toString(), QStringLiteral("c"));
    EXPECT_TRUE(stored.value("casesensitive").toBool());
    EXPECT_TRUE(stored.value("grep").toBool());
    // Adding does not choose it: closing writes nothing back.
    EXPECT_TRUE(find->pSearch->lastID.isEmpty());
}

// The menu tells a saved search from a command by its row, not its title: choosing row 0, titled
// "Delete Search", fills the fields and deletes nothing, so both searches are still stored.
TEST_F(SavedSearchTest, ChoosingFillsTheFieldsAndDropsTheSearch) {
    // A title like a command row is a saved search like any other.
    const QString id = addStored(QStringLiteral("Delete Search"), QStringLiteral("x+"), true);
    const QString other = addStored(QStringLiteral("other"), QStringLiteral("y"));
    setText(QStringLiteral("xx"));
    find->tFind->setPlainText(QStringLiteral("x"));
    find->bFind->click();
    ASSERT_TRUE(find->hasSearch());
    choose(0);
    EXPECT_EQ(find->tFind->toPlainText(), QStringLiteral("x+"));
    EXPECT_EQ(find->tReplace->toPlainText(), QStringLiteral("r"));
    EXPECT_TRUE(find->cRegEx->isChecked());
    EXPECT_FALSE(find->hasSearch());
    EXPECT_FALSE(find->bReplace->isEnabled());
    EXPECT_EQ(find->pSearch->lastID, id);
    EXPECT_EQ(library().getAllSearchs().size(), 2);

    // Delete Search removes the one chosen last; a second time it removes nothing.
    choose(deleteRow());
    ASSERT_EQ(library().getAllSearchs().size(), 1);
    EXPECT_EQ(library().getAllSearchs().first().second, other);
    // The deleted search no longer counts as chosen, so "other" does not become the next victim.
    choose(deleteRow());
    EXPECT_EQ(library().getAllSearchs().size(), 1);
}

// The fields are compared with what was loaded when the search was chosen, not with the library.
// An unchanged "old" is therefore not written, although the library says "elsewhere" by then. An
// emptied Find text is not written either.
TEST_F(SavedSearchTest, ClosingWritesTheChosenSearchBackOnlyWhenChanged) {
    const struct {
        const char* name;
        QString findText;
        QString storedAfter;
    } cases[] = {
        {"changed find text", "new", "new"},
        {"emptied find text", "", "elsewhere"},
        {"unchanged fields", "old", "elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addStored(QStringLiteral("s"), QStringLiteral("old"), true);
        // Looks the row up by id because the searches from earlier rounds stay in the library
        // under the same title.
        choose(find->pSearch->findData(id));
        ASSERT_EQ(find->pSearch->lastID, id);
        find->tFind->setPlainText(c.findText);
        find->cRegEx->setChecked(false);
        // Changed behind the window: only a change made in the window is written over it.
        library().updateSearchWithID(QStringLiteral("elsewhere"), QStringLiteral("r"), false, id);
        find->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const Dictionary stored = library().getSearchForID(id);
        EXPECT_EQ(stored.value("search").toString(), c.storedAfter);
        // The pattern box is never written back.
        EXPECT_TRUE(stored.value("grep").toBool());
        // The old window was deleted just above, so the next round needs a new one and a fresh
        // pointer to it.
        find = wFindReplace::searchAndReplace(windowSearch, editor);
    }

    // Gone with the window it belongs to, without a close of its own.
    const QString id = addStored(QStringLiteral("t"), QStringLiteral("old"));
    choose(find->pSearch->findData(id));
    find->tFind->setPlainText(QStringLiteral("kept"));
    // Takes the editor and the find window down at once, so no deferred deletion has to be sent
    // before the library is read. From here on editor and find dangle.
    window.reset();
    EXPECT_TRUE(windowSearch.isNull());
    EXPECT_EQ(library().getSearchForID(id).value("search").toString(), QStringLiteral("kept"));
}

TEST_F(FindReplaceTest, ThePatternBoxColoursTheFindTextWithoutChangingIt) {
    // Counts the characters drawn in a colour other than black. The colours are read from the text
    // layout, where a highlighter puts them without touching the document. A range with no colour
    // of its own reports black and is not counted.
    const auto coloured = [this] {
        int count = 0;
        for (const QTextLayout::FormatRange& range : find->tFind->document()->firstBlock().layout()->formats())
            count += range.format.foreground().color() != Qt::black ? range.length : 0;
        return count;
    };
    setText(QStringLiteral("aa1"));
    find->tFind->setPlainText(QStringLiteral("a+\\d*"));
    find->cRegEx->setChecked(true);
    EXPECT_GT(coloured(), 0);
    find->bFind->click();
    EXPECT_TRUE(find->hasSearch());
    EXPECT_EQ(find->tFind->toPlainText(), QStringLiteral("a+\\d*"));
    find->cRegEx->setChecked(false);
    EXPECT_EQ(coloured(), 0);
}

TEST_F(FindReplaceTest, TheRegExBoxStandsAtTheEndOfTheFindFieldWithRoomForItsCaption) {
    // Geometry is relative to the parent widget, so the comparisons below hold only while the
    // boxes and the button share one parent.
    const QRect box = find->cRegEx->geometry();
    EXPECT_EQ(box.topLeft(), QPoint(297, 120));
    EXPECT_GE(box.width(), 59);
    EXPECT_GE(box.width(), find->cRegEx->sizeHint().width()) << "the caption is not cut";
    // QRect::right() is the last pixel inside, left + width - 1: a box 59 wide at 297 ends at 355.
    EXPECT_LT(box.right(), find->bFind->x()) << "clear of the buttons";
    EXPECT_LT(find->cCaseSensitive->geometry().right(), box.left());
}
