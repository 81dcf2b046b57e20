/*
 * Drives the tag column as a user would, with real key presses, clicks and the clipboard, on a
 * shown window backed by a temporary library. Two signals are counted apart: tagsChanged for
 * adding through the entry and removing with the minus button, tagsChangedQuietly for pasting and
 * for the delete key in the list. The last test sets the window helper aside and opens several
 * columns on one library, to see the shown or hidden state survive between them.
 */
#include "tags/TagColumn.h"

#include "expansion/TextFieldAutocomplete.h"
#include "support/TempLibrary.h"
#include "tags/TagsEntriesListBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so the column goes before the library whose database it
// points to. The spies are ready before the constructor body runs, so the exact counts in the
// tests also show that loading the rows sends neither signal.
struct ColumnWindow {
    TempLibrary library;
    TagColumn column;
    QSignalSpy changed{&column, &TagColumn::tagsChanged};
    QSignalSpy changedQuietly{&column, &TagColumn::tagsChangedQuietly};

    explicit ColumnWindow(const QStringList& rows = {}) {
        // These stored tags are what the entry completes from. They are not rows of the column
        // until a test adds them.
        library->createTags({{QStringLiteral("recipes"), {}}, {QStringLiteral("travel"), {}}});
        column.setDatabase(&library.database());
        column.setSnippetLoaded(true);
        column.setTags(rows);
        column.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&column));
        column.tTagEntry()->setFocus();
    }
    TagsEntriesListBox* list() const { return column.lTagEntries(); }
    void select(std::initializer_list<int> rows) const {
        // Clearing first makes the selection exactly the given rows, whatever was selected before.
        list()->clearSelection();
        for (int row : rows)
            list()->topLevelItem(row)->setSelected(true);
    }
};

} // namespace

TEST(TagColumn, TypedTagCompletesTabAcceptsAndReturnAddsItInOrder) {
    ColumnWindow w({QStringLiteral("alpha"), QStringLiteral("Zeta")});
    QTest::keyClicks(w.column.tTagEntry(), QStringLiteral("re"));
    EXPECT_EQ(w.column.tTagEntry()->text(), QStringLiteral("recipes"));
    // The completed part stays selected behind the typed "re", so further typing would replace it.
    // Tab keeps the text and only drops the selection.
    EXPECT_EQ(w.column.tTagEntry()->selectedText(), QStringLiteral("cipes"));
    QTest::keyClick(w.column.tTagEntry(), Qt::Key_Tab);
    EXPECT_FALSE(w.column.tTagEntry()->hasSelectedText());
    EXPECT_TRUE(w.column.bAddTag()->isEnabled());

    QTest::keyClick(w.column.tTagEntry(), Qt::Key_Return);
    // The new tag is placed without regard to letter case; by character code "Zeta" would come
    // before "alpha".
    EXPECT_EQ(w.column.tags(), (QStringList{"alpha", "recipes", "Zeta"}));
    EXPECT_TRUE(w.column.tTagEntry()->text().isEmpty());
    EXPECT_FALSE(w.column.bAddTag()->isEnabled());
    EXPECT_EQ(w.changed.count(), 1);

    // Return while a completion is still shown adds the whole completed tag.
    QTest::keyClicks(w.column.tTagEntry(), QStringLiteral("t"));
    // Only "t" was typed, but the entry already shows "travel", and that is what gets added.
    QTest::keyClick(w.column.tTagEntry(), Qt::Key_Return);
    EXPECT_EQ(w.column.tags(), (QStringList{"alpha", "recipes", "travel", "Zeta"}));
}

TEST(TagColumn, AddingTrimsAndRefusesDuplicatesAndBlanks) {
    struct Case {
        const char* name;
        QStringList rows;
        QString entry;
        QStringList after;
        // A refused entry stays in the field exactly as typed, blanks included, while an accepted
        // one clears it.
        QString entryAfter;
        int changes;
    };
    const Case cases[] = {
        {"trimmed", {"b"}, "  a tag  ", {"a tag", "b"}, "", 1},
        {"same tag in another case", {"recipes"}, "Recipes", {"recipes"}, "Recipes", 0},
        {"blanks only", {"b"}, "   ", {"b"}, "   ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The button and the Return key must behave alike, each on a window of its own so that the
        // signal counts start at zero.
        for (const bool byButton : {false, true}) {
            ColumnWindow w(c.rows);
            w.column.tTagEntry()->setText(c.entry);
            if (byButton)
                QTest::mouseClick(w.column.bAddTag(), Qt::LeftButton);
            else
                QTest::keyClick(w.column.tTagEntry(), Qt::Key_Return);
            EXPECT_EQ(w.column.tags(), c.after);
            EXPECT_EQ(w.column.tTagEntry()->text(), c.entryAfter) << "Return is never typed into the entry";
            EXPECT_EQ(w.changed.count(), c.changes);
        }
    }
}

TEST(TagColumn, MinusRemovesTheSelectedRows) {
    ColumnWindow w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.select({0, 2});
    EXPECT_TRUE(w.column.bDeleteTag()->isEnabled());
    QTest::mouseClick(w.column.bDeleteTag(), Qt::LeftButton);
    EXPECT_EQ(w.column.tags(), QStringList{QStringLiteral("b")});
    // Two rows were removed, but the signal comes once for the whole action.
    EXPECT_EQ(w.changed.count(), 1);
    w.list()->clearSelection();
    EXPECT_FALSE(w.column.bDeleteTag()->isEnabled());
}

TEST(TagColumn, PasteAddsOneTagPerLineWhateverTheLineEnds) {
    ColumnWindow w({QStringLiteral("x")});
    // Mixes the three line ends and leaves empty lines between them. "  y " is trimmed to y, the
    // first x is already a row, and X and Y repeat x and y in another case, so only y and z are
    // added.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\r\n  y \r\rz\n\nX\nY\n"));
    EXPECT_TRUE(w.list()->_editpaste_Action());
    // Appended as pasted, not sorted; no empty tag and no tag twice.
    EXPECT_EQ(w.column.tags(), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(w.changedQuietly.count(), 1);
    EXPECT_EQ(w.changed.count(), 0);

    QGuiApplication::clipboard()->setText(QStringLiteral(" \n"));
    EXPECT_TRUE(w.list()->_editpaste_Action());
    EXPECT_EQ(w.column.tags(), (QStringList{"x", "y", "z"}));
    // A paste that adds nothing still sends the quiet signal.
    EXPECT_EQ(w.changedQuietly.count(), 2);
}

TEST(TagColumn, CopyTakesTheSelectedRowsFromTheBottomUp) {
    ColumnWindow w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    QSignalSpy copied(w.list(), &TagsEntriesListBox::CopySelectedRows);
    w.select({1, 3});
    EXPECT_TRUE(w.list()->_editcopy_Action());
    // Rows 1 and 3 are b and d; the lower one comes first, one tag per line.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("d\nb"));
    ASSERT_EQ(copied.count(), 1);
    // The signal carries the same tags in the same order as the clipboard.
    EXPECT_EQ(copied.at(0).at(0).toStringList(), (QStringList{"d", "b"}));

    // What was copied pastes back as the same tags.
    ColumnWindow other;
    other.list()->_editpaste_Action();
    // Pasting appends in clipboard order, so the reversed order carries over to the other window.
    EXPECT_EQ(other.column.tags(), (QStringList{"d", "b"}));
}

TEST(TagColumn, KeysInTheList) {
    ColumnWindow w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.list()->setFocus();
    QTest::keyClick(w.list(), Qt::Key_Down, Qt::ControlModifier);
    // With Control held, the arrow goes straight to the end of the list: to index 2 of three rows,
    // then back to 0.
    EXPECT_EQ(w.list()->listIndex(), 2);
    QTest::keyClick(w.list(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w.list()->listIndex(), 0);

    // Edit ▸ Delete's key: the selected rows go; the window is marked changed even with none selected.
    QTest::keyClick(w.list(), Qt::Key_Backspace);
    // Nothing was selected by hand here: the jump to the top left "a" as the selected row, so that
    // is the one to go.
    EXPECT_EQ(w.column.tags(), (QStringList{"b", "c"}));
    w.list()->clearSelection();
    QTest::keyClick(w.list(), Qt::Key_Backspace);
    EXPECT_EQ(w.column.tags(), (QStringList{"b", "c"}));
    // Two presses, two signals, although only the first removed a row.
    EXPECT_EQ(w.changedQuietly.count(), 2);
    EXPECT_EQ(w.changed.count(), 0);
}

TEST(TagColumn, NoSnippetDisablesEverythingAndHidingKeepsTheRows) {
    ColumnWindow w({QStringLiteral("a")});
    w.column.setSnippetLoaded(false);
    for (QWidget* control :
         std::initializer_list<QWidget*>{w.list(), w.column.tTagEntry(), w.column.bAddTag(), w.column.bDeleteTag()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();

    w.column.viewTags(false);
    EXPECT_FALSE(w.column.tagsShown());
    // Hiding affects only what is seen; the rows must stay, since tags() is still read while the
    // column is hidden.
    EXPECT_EQ(w.column.tags(), QStringList{QStringLiteral("a")});
    // Showing enables the list even with no snippet; the entry stays as it was.
    w.column.viewTags(true);
    EXPECT_TRUE(w.column.tagsShown());
    EXPECT_TRUE(w.list()->isEnabled());
    EXPECT_FALSE(w.column.tTagEntry()->isEnabled());
}

TEST(TagColumn, TheTagsPreferenceRoundTrips) {
    TempLibrary library;
    // Each call stands for opening the window anew: a new column that knows nothing but what the
    // library holds. The database has to be set before the preference is applied, as the value is
    // read from there.
    const auto opened = [&library] {
        auto column = std::make_unique<TagColumn>();
        column->setDatabase(&library.database());
        column->applyTagsPreference();
        return column;
    };
    // A library that holds no value yet keeps the column and stores "1".
    EXPECT_TRUE(opened()->tagsShown());
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("tags")), QStringLiteral("1"));

    // This column is destroyed at the end of the statement, so the "0" read next can only come
    // from the library, and viewTags must have stored it at once.
    opened()->viewTags(false);
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("tags")), QStringLiteral("0"));
    auto hidden = opened();
    EXPECT_FALSE(hidden->tagsShown());
    // A column that opens hidden also has its list disabled, not just out of sight.
    EXPECT_FALSE(hidden->lTagEntries()->isEnabled());

    hidden->viewTags(true);
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("tags")), QStringLiteral("1"));
    EXPECT_TRUE(opened()->tagsShown());
}
