// The filter bar, FInd Next, the tag column and the tag editor as the main window uses them, on real libraries.
#include "SnippetWindowFixture.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "store/SnippetsDatabase.h"
#include "tags/DateSelection.h"
#include "tags/SnippetFixture.h"
#include "tags/wDateSelection.h"
#include "tags/wTagEditor.h"
#include "ui/ArrowButton.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Chooses a pop-up's item, which raises its change.
void pick(QComboBox* popup, const QString& item) {
    // Matches the text shown in the pop-up. When the item is missing, the ASSERT leaves this
    // function but not the calling test, so a wrong name shows up as a failure with its text.
    const int index = popup->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    // Choosing the item that is already current raises no change, so a caller has to pick a
    // different one to start a search.
    popup->setCurrentIndex(index);
}

// Takes a copy, for comparing lists whose order is not part of what is tested.
QStringList sorted(QStringList texts) {
    texts.sort();
    return texts;
}

// Runs the snippet window with a fixed date when a test needs one, and adds helpers for the filter
// bar and for stepping through the hits.
struct SearchAndTags : SnippetWindow {
    void TearDown() override {
        // The clock is shared by the whole process, so a pinned date would carry over into later
        // tests. It is reset before the base class takes the window down.
        DateSelection::setClock({});
        SnippetWindow::TearDown();
    }

    // The fixture library with its dates around a pinned "now", and the window on it with the bar shown.
    void openFixture() {
        // The preferences, the snippets and the clock all have to be ready before
        // mainWindow::instance(), because the window reads the settings and fills its list as it
        // is built.
        openApp();
        app->database->registerPreferences();
        app->database->setPreferenceFor(QStringLiteral("filter"), QStringLiteral("1"));
        fillFixture(*app->database);
        // Words such as "Last Week" are worked out from this date, so the expected titles stay the
        // same on whatever day the tests run.
        DateSelection::setClock([] { return fixtureNow().date(); });
        w = mainWindow::instance();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    // The bar back as built, without a find-next state.
    void resetBar() {
        w->tSearch->clear();
        for (QComboBox* popup : {w->pmFilterMode, w->pmFilterDate, w->pmOrderBy})
            popup->setCurrentIndex(0);
        // A click on the arrow reverses the order, so it is clicked only when the order is
        // descending; clicking without the test would spoil an ascending bar.
        if (w->rFilter->descending())
            QTest::mouseClick(w->orderDirection, Qt::LeftButton);
        // Comes last, since the changes above go through the bar's own searches and the case that
        // follows has to start without a word to find.
        w->searching.reset();
    }

    bool findNextAvailable() {
        // The state is worked out on refresh, so reading the item without it could give the answer
        // from before the last search.
        MenuCommands::instance()->refresh();
        return MainMenuBar::instance()->item(QStringLiteral("SnippetFIndNext"))->isEnabled();
    }

    // What the editor shows after a FInd Next: "row:selection start", or the row alone without a selection.
    QString findNext() {
        // A result of "0:2" means row 0 with the hit at character 2; "1" means row 1 was selected
        // and nothing in its text is marked yet.
        EXPECT_TRUE(choose(QStringLiteral("SnippetFIndNext")));
        const QTextCursor cursor = w->tSnippet->textCursor();
        const QString row = QString::number(w->lEntries->ListIndex());
        return cursor.hasSelection() ? row + QLatin1Char(':') + QString::number(cursor.selectionStart()) : row;
    }
};

TEST_F(SearchAndTags, EveryTriggerOfTheBarRefillsTheListAndLoadsItsFirstSnippet) {
    openFixture();
    // "listed" gives the titles in order, and "findNext" tells whether the search leaves a word
    // that FInd Next can look for.
    const struct {
        const char* name;
        std::function<void(mainWindow*)> act;
        QStringList listed;
        bool findNext;
    } cases[] = {
        {"Return in the field",
         [](mainWindow* w) {
             // With scope All the word is found in the text of one snippet, among the tags of
             // another and in the title of a third.
             QTest::keyClicks(w->tSearch, QStringLiteral("recipes"));
             QTest::keyClick(w->tSearch, Qt::Key_Return);
         },
         {"Project notes", "Pasta", "recipes index"},
         true},
        {"the Filter button",
         [](mainWindow* w) {
             // Typed in capitals, so the match has to ignore case.
             QTest::keyClicks(w->tSearch, QStringLiteral("PASTA"));
             QTest::mouseClick(w->bSearch, Qt::LeftButton);
         },
         {"Pasta"},
         true},
        {"another scope, with the typed text",
         [](mainWindow* w) {
             QTest::keyClicks(w->tSearch, QStringLiteral("recipes"));
             // Nothing was searched when the text was typed; the change of scope alone has to pick
             // the typed text up.
             pick(w->pmFilterMode, QStringLiteral("Tag"));
         },
         {"Pasta", "recipes index"},
         true},
        {"a date word",
         [](mainWindow* w) { pick(w->pmFilterDate, QStringLiteral("Last Week")); },
         {"Pasta", "Trip plan"},
         false},
        {"sort field, then the arrow",
         [](mainWindow* w) {
             pick(w->pmOrderBy, QStringLiteral("Modification Date"));
             QTest::mouseClick(w->orderDirection, Qt::LeftButton);
         },
         {"Pasta", "Trip plan", "Project notes", "recipes index", "Old letter"},
         false},
        {"scope, date and text together",
         [](mainWindow* w) {
             // The conditions are joined: "recipes" has three hits in all, and scope Text leaves
             // the one snippet that has the word in its text.
             QTest::keyClicks(w->tSearch, QStringLiteral("recipes"));
             pick(w->pmFilterDate, QStringLiteral("Last Month"));
             pick(w->pmFilterMode, QStringLiteral("Text"));
         },
         {"Project notes"},
         true},
        {"blanks only search as no text",
         [](mainWindow* w) {
             QTest::keyClicks(w->tSearch, QStringLiteral("   "));
             QTest::keyClick(w->tSearch, Qt::Key_Return);
         },
         {"Old letter", "Project notes", "Pasta", "Trip plan", "recipes index"},
         false},
        {"the field emptied after a search",
         [](mainWindow* w) {
             QTest::keyClicks(w->tSearch, QStringLiteral("trip"));
             QTest::keyClick(w->tSearch, Qt::Key_Return);
             // Emptying the field is enough to list everything again and to drop the find-next
             // state; no Return is pressed.
             w->tSearch->selectAll();
             QTest::keyClick(w->tSearch, Qt::Key_Backspace);
         },
         {"Old letter", "Project notes", "Pasta", "Trip plan", "recipes index"},
         false},
        {"nothing found",
         [](mainWindow* w) {
             // No hit and no earlier state, since resetBar() cleared it, so FInd Next stays off. A
             // search without hits does not clear a state that an earlier search left, as a later
             // test shows.
             QTest::keyClicks(w->tSearch, QStringLiteral("zzz"));
             QTest::keyClick(w->tSearch, Qt::Key_Return);
         },
         {},
         false},
    };
    const QList<FixtureSnippet>& fixture = fixtureSnippets();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetBar();
        c.act(w);
        // An ASSERT, because the checks below read the first title and would compare the wrong
        // snippet if the list were different.
        ASSERT_EQ(titles(), c.listed);
        EXPECT_EQ(findNextAvailable(), c.findNext);
        if (c.listed.isEmpty()) {
            EXPECT_EQ(w->lEntries->ListIndex(), -1);
            EXPECT_FALSE(w->tSnippet->isEnabled());
            EXPECT_FALSE(w->tTagEntry->isEnabled());
            // Skips the lookup below, which needs a first title.
            continue;
        }
        // Text and tags are taken from the fixture data by title, so the editor is compared with
        // what was put into the library and not with the window's own state.
        const auto first = std::find_if(fixture.begin(), fixture.end(),
                                        [&](const FixtureSnippet& s) { return s.title == c.listed.first(); });
        EXPECT_EQ(w->lEntries->ListIndex(), 0);
        EXPECT_EQ(w->tSnippet->toPlainText(), first->text);
        EXPECT_EQ(w->lTagEntries->rowTexts(), first->tags);
    }
}

// How many pixels of the widget are drawn in the colour (or near it: text is smoothed).
int pixelsNear(QWidget* widget, const QColor& colour) {
    // Adds up the differences of red, green and blue and counts a pixel when the sum is below 24.
    // Against black, (7, 7, 7) gives 21 and counts, while (8, 8, 8) gives 24 and does not.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                24)
                ++count;
        }
    }
    return count;
}

TEST_F(SearchAndTags, ASearchThatListsNothingShowsTheEditorAsItShowsNoSelection) {
    openFixture();
    // Taken while the editor is enabled, as the colour of editable text; the same colour is looked
    // for again after the editor is disabled.
    const QColor enabledText = w->tSnippet->palette().color(QPalette::Active, QPalette::Text);
    ASSERT_EQ(w->lEntries->ListIndex(), 0);
    ASSERT_FALSE(w->tSnippet->toPlainText().isEmpty());
    // The control for the last check: without it a count of 0 could just mean that the colour is
    // never found in a picture of the editor.
    ASSERT_GT(pixelsNear(w->tSnippet->viewport(), enabledText), 0) << "the text is drawn";
    QTest::keyClicks(w->tSearch, QStringLiteral("zzz"));
    QTest::keyClick(w->tSearch, Qt::Key_Return);
    ASSERT_EQ(titles(), QStringList());
    EXPECT_EQ(w->lEntries->ListIndex(), -1);
    EXPECT_FALSE(w->tSnippet->isEnabled());
    // Saves a picture of the window when the environment variable names a folder; the result of
    // the test does not depend on it.
    if (const QString folder = qEnvironmentVariable("VERBATIX_SCREENSHOT"); !folder.isEmpty())
        w->grab().save(folder + QStringLiteral("/nothing-found.png"));
    EXPECT_EQ(pixelsNear(w->tSnippet->viewport(), enabledText), 0) << "no text in the colour of a snippet being edited";
}

TEST_F(SearchAndTags, TheEditIsSavedBeforeASearchAndTheMenuCommandsSearchAsTheBarWould) {
    openFixture();
    // Hidden first, so that the Find command has to show the bar itself.
    w->showfilter(false);
    typeInEditor(QStringLiteral(" twice"));
    // Kept because the search moves the selection to another snippet, and the saved text has to be
    // looked up by this ID afterwards.
    const QString pasta = w->currentSnippetID;

    // Find shows the bar and puts the focus in its field; nothing is searched yet.
    ASSERT_TRUE(choose(QStringLiteral("EditSearch")));
    EXPECT_TRUE(w->rFilter->isVisible());
    EXPECT_EQ(app->database->getPreferenceFor(QStringLiteral("filter")), QStringLiteral("1"));
    EXPECT_EQ(QApplication::focusWidget(), w->tSearch);
    // Find only moves the focus, so the edit is still unsaved; running the search is what stores
    // it.
    EXPECT_TRUE(w->ContentsChanged());

    QTest::keyClicks(w->tSearch, QStringLiteral("travel"));
    QTest::keyClick(w->tSearch, Qt::Key_Return);
    EXPECT_EQ(app->database->retrieveSnippetForID(pasta).text, QStringLiteral("boil water twice"));
    EXPECT_FALSE(w->ContentsChanged());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Trip plan")});

    // Find Selected Text: every scope, any date, by title, whatever the pop-ups show.
    ASSERT_TRUE(choose(QStringLiteral("SnippetViewAll")));
    // Set to a narrow scope and period on purpose. If Find Selected Text obeyed them, "Pasta" and
    // "recipes index" could not both be found by a word that is not in the title of "Pasta".
    pick(w->pmFilterMode, QStringLiteral("Title"));
    pick(w->pmFilterDate, QStringLiteral("Last Month"));
    ASSERT_EQ(titles(), (QStringList{"Project notes", "Pasta", "Trip plan"}));
    ASSERT_EQ(w->tSnippet->toPlainText(), QStringLiteral("recipes for success"));
    QTextCursor cursor = w->tSnippet->textCursor();
    cursor.setPosition(0);
    // Eight characters take in the blank after "recipes". The field then shows the word without
    // it, so the selection is trimmed before the search.
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    w->tSnippet->setTextCursor(cursor);
    ASSERT_TRUE(choose(QStringLiteral("SnippetSearchwithSelection")));
    EXPECT_EQ(w->tSearch->text(), QStringLiteral("recipes"));
    EXPECT_EQ(titles(), (QStringList{"Pasta", "Project notes", "recipes index"}));
    EXPECT_TRUE(findNextAvailable());

    ASSERT_TRUE(choose(QStringLiteral("SnippetViewAll")));
    // View All empties the field as well as listing the five snippets, and with the word gone FInd
    // Next goes off.
    EXPECT_TRUE(w->tSearch->text().isEmpty());
    EXPECT_EQ(titles().size(), 5);
    EXPECT_FALSE(findNextAvailable()) << "an emptied field drops the find-next state";
}

TEST_F(SearchAndTags, AnEditTheLibraryRefusesStopsEverySearchAndStaysSelectedWithItsMark) {
    openFixture();
    // Each action would replace the list or open a tool that changes tags, so each has to save the
    // edit first and stop when that fails.
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"Return in the field",
         [this] {
             QTest::keyClicks(w->tSearch, QStringLiteral("trip"));
             QTest::keyClick(w->tSearch, Qt::Key_Return);
         }},
        {"the Filter button",
         [this] {
             QTest::mouseClick(w->bSearch, Qt::LeftButton);
         }},
        {"View All",
         [this] {
             // Gives View All some text to empty, so that it has a search to undo.
             w->tSearch->setText(QStringLiteral("x"));
             EXPECT_TRUE(choose(QStringLiteral("SnippetViewAll")));
         }},
        {"a scope",
         [this] {
             pick(w->pmFilterMode, QStringLiteral("Title"));
         }},
        {"a date word",
         [this] {
             pick(w->pmFilterDate, QStringLiteral("Today"));
         }},
        {"a sort field",
         [this] {
             pick(w->pmOrderBy, QStringLiteral("Title"));
         }},
        {"the arrow",
         [this] {
             QTest::mouseClick(w->orderDirection, Qt::LeftButton);
         }},
        {"Find Selected Text",
         [this] {
             w->tSnippet->selectAll();
             EXPECT_TRUE(choose(QStringLiteral("SnippetSearchwithSelection")));
         }},
        {"a blank selection found",
         [this] {
             // The typed text " kept " ends the snippet, so the last character, selected here, is
             // a blank. Trimmed, it amounts to an empty search, which still has to save first.
             w->tSearch->setText(QStringLiteral("x"));
             QTextCursor cursor = w->tSnippet->textCursor();
             cursor.movePosition(QTextCursor::End);
             cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
             w->tSnippet->setTextCursor(cursor);
             EXPECT_TRUE(choose(QStringLiteral("SnippetSearchwithSelection")));
         }},
        {"the period dialog",
         [this] {
             // The dialog is answered with OK, so what stops this search is the failed save and
             // not a cancelled dialog.
             dialogs.act(QStringLiteral("wDateSelection"), [](QWidget* window) {
                 QTest::mouseClick(static_cast<wDateSelection*>(window)->btOk(), Qt::LeftButton);
             });
             pick(w->pmFilterDate, QStringLiteral("Select Period…"));
         }},
        {"the tag editor",
         [this] {
             // No answer is registered for the tag editor. If it opened in spite of the failed
             // save, it would be counted as unexpected below.
             EXPECT_TRUE(choose(QStringLiteral("ViewTagEditor")));
         }},
        {"the toolbar's tag editor",
         [this] {
             clickToolbar(QStringLiteral("Tag Editor"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetBar();
        // Row 2 and not row 0, because a refilled list selects its first row and the difference
        // would not show there.
        clickRow(2);
        const QString edited = w->currentSnippetID;
        const QStringList listed = titles();
        typeInEditor(QStringLiteral(" kept "));
        const QString text = w->tSnippet->toPlainText();
        // The trigger makes SQLite abort an update of the snippets table, so saving fails while
        // reading and searching still work.
        ASSERT_TRUE(app->database->sqlExecute(
            QStringLiteral("create trigger refuse before update on snippets begin select raise(abort, 'full'); end")));
        // Leaves only the messages of the action itself to be counted.
        messages.messages.clear();

        c.act();
        // Exactly one: an action that tried to save twice, say for the text and again for the
        // pop-up, would report the failure twice.
        EXPECT_EQ(messages.messages.size(), 1) << messages.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages.messages.value(0).startsWith(QStringLiteral("Save Error\n\n")));
        EXPECT_EQ(titles(), listed);
        EXPECT_EQ(w->lEntries->ListIndex(), 2);
        EXPECT_EQ(w->currentSnippetID, edited);
        EXPECT_EQ(w->tSnippet->toPlainText(), text);
        // The edit is neither lost nor taken for saved, so the user can try again.
        EXPECT_TRUE(w->ContentsChanged());
        EXPECT_EQ(dialogs.unexpected, 0);
        EXPECT_TRUE(dialogs.allAnswered());

        // Saving has to work again before the next case, whose resetBar() and clickRow() would
        // otherwise run into the same refusal with this edit still open.
        ASSERT_TRUE(app->database->sqlExecute(QStringLiteral("drop trigger refuse")));
        ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    }
}

TEST_F(SearchAndTags, FindNextWalksTheListedSnippetsAndNeverPastTheLastRow) {
    // The word is twice in the text of Alpha, at 2 and 8, in the title alone of Beta foo, and
    // twice in the text of Gamma, at 0 and 8, once in capitals.
    open({{"Alpha", "a foo b foo", "", {}}, {"Beta foo", "no such word", "", {}}, {"Gamma", "FOO and foo", "", {}}},
         {{"filter", "1"}});
    EXPECT_FALSE(findNextAvailable());
    // Sorting by title fixes the row numbers that the expected steps below refer to.
    pick(w->pmOrderBy, QStringLiteral("Title"));
    // The blanks around the word have to be trimmed. Searched as typed, " foo " would miss the hit
    // at the very end of "a foo b foo".
    QTest::keyClicks(w->tSearch, QStringLiteral(" foo "));
    QTest::keyClick(w->tSearch, Qt::Key_Return);
    ASSERT_EQ(titles(), (QStringList{"Alpha", "Beta foo", "Gamma"}));
    ASSERT_TRUE(findNextAvailable());

    QStringList walk;
    for (int step = 0; step < 8; ++step)
        walk << findNext();
    // Going to another row is a step of its own. After 0:8 comes row 1, which has no hit in its
    // text, then row 2 without a mark, then its hits at 0 and 8. After the last row the walk
    // returns to row 0 and finds the hit at 2 again.
    EXPECT_EQ(walk, (QStringList{"0:2", "0:8", "1", "2", "2:0", "2:8", "0", "0:2"}));
    EXPECT_EQ(QApplication::focusWidget(), w->tSnippet);

    // A row chosen by hand is searched from its beginning.
    clickRow(2);
    // The row is already selected, so the first step marks its first hit and does not spend a step
    // on the row.
    EXPECT_EQ(findNext(), QStringLiteral("2:0"));

    // Deleting listed snippets leaves the walk counting rows that are gone: it starts over at the first.
    dialogs.button(QStringLiteral("Delete"));
    ASSERT_TRUE(choose(QStringLiteral("FileDeleteSnippet")));
    ASSERT_EQ(titles(), (QStringList{"Alpha", "Beta foo"}));
    walk.clear();
    for (int step = 0; step < 3; ++step)
        walk << findNext();
    // Two rows are left: the walk takes row 1, returns to row 0 and then marks the hit at 2,
    // without asking for the deleted row 2.
    EXPECT_EQ(walk, (QStringList{"1", "0", "0:2"}));

    // A search that lists nothing keeps the state; FInd Next then does nothing at all.
    w->tSearch->setText(QStringLiteral("zzz"));
    QTest::keyClick(w->tSearch, Qt::Key_Return);
    ASSERT_EQ(titles(), QStringList());
    // The item stays enabled because of the earlier search for "foo", although the list is empty
    // now.
    ASSERT_TRUE(findNextAvailable());
    // Taken before the loop, so a caret moved by any of the three steps would show.
    const QTextCursor shown = w->tSnippet->textCursor();
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(choose(QStringLiteral("SnippetFIndNext")));
        EXPECT_EQ(w->lEntries->ListIndex(), -1);
        EXPECT_EQ(w->tSnippet->textCursor(), shown);
    }
}

TEST_F(SearchAndTags, ABlankSearchLeavesAFindNextThatFindsNothing) {
    open({{"Alpha", "a foo b foo", "", {}}, {"Beta", "foo", "", {}}}, {{"filter", "1"}});
    QTest::keyClicks(w->tSearch, QStringLiteral("foo"));
    QTest::keyClick(w->tSearch, Qt::Key_Return);
    // Sets up a word and a place in the walk, which the blank searches below have to clear.
    ASSERT_EQ(findNext(), QStringLiteral("0:2"));

    for (const char* blank : {"   ", "\t"}) {
        // Prints the text in quotes with the tab as an escape, so the two blank cases can be told
        // apart in a failure.
        SCOPED_TRACE(testing::PrintToString(blank));
        w->tSearch->setText(QString::fromLatin1(blank));
        QTest::keyClick(w->tSearch, Qt::Key_Return);
        // Blank text lists the whole library, just like an empty field.
        ASSERT_EQ(titles(), (QStringList{"Alpha", "Beta"}));
        EXPECT_FALSE(findNextAvailable()) << "no stale word or counter";
        EXPECT_FALSE(w->searching);
        // Searching again walks from the first row.
        w->tSearch->setText(QStringLiteral("foo"));
        QTest::keyClick(w->tSearch, Qt::Key_Return);
        // A counter left from before would go on to "0:8"; the answer "0:2" shows that the walk
        // begins anew.
        ASSERT_EQ(findNext(), QStringLiteral("0:2"));
    }
}

TEST_F(SearchAndTags, ATypedTagCompletesAndTheColumnsEditsAreSavedWithTheSnippet) {
    open({{"Pasta", "boil water", "", {"recipes"}}, {"Trip", "train", "", {"travel"}}});
    QTest::mouseClick(w->tTagEntry, Qt::LeftButton);
    // After "tr" the field is filled up to "travel" with the added "avel" selected, so typing on
    // would replace the guess.
    QTest::keyClicks(w->tTagEntry, QStringLiteral("tr"));
    EXPECT_EQ(w->tTagEntry->text(), QStringLiteral("travel"));
    EXPECT_EQ(w->tTagEntry->selectedText(), QStringLiteral("avel"));
    QTest::keyClick(w->tTagEntry, Qt::Key_Tab);
    EXPECT_FALSE(w->tTagEntry->hasSelectedText());
    EXPECT_EQ(QApplication::focusWidget(), w->tTagEntry) << "Tab accepts the completion and stays";
    // Return moves the completed tag into the list and empties the field; until the snippet is
    // saved the change exists only in the window.
    QTest::keyClick(w->tTagEntry, Qt::Key_Return);
    EXPECT_EQ(w->lTagEntries->rowTexts(), (QStringList{"recipes", "travel"}));
    EXPECT_TRUE(w->tTagEntry->text().isEmpty());
    EXPECT_TRUE(w->ContentsChanged());
    EXPECT_TRUE(iconShowsChanges());
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    // Sorted, as the order in which tags are stored is not what is checked here.
    EXPECT_EQ(sorted(stored(ids[0]).tags), (QStringList{"recipes", "travel"}));

    // Edit commands go to the tag list while it has the focus, and mark the window without the icon.
    w->lTagEntries->setFocus();
    w->lTagEntries->setCurrentItem(w->lTagEntries->topLevelItem(0));
    ASSERT_TRUE(choose(QStringLiteral("EditClear")));
    EXPECT_EQ(w->lTagEntries->rowTexts(), QStringList{QStringLiteral("travel")});
    EXPECT_TRUE(w->ContentsChanged());
    // The save above put the plain icon back, and a change made by an edit command in the tag list
    // marks the contents as changed without touching it.
    EXPECT_FALSE(iconShowsChanges());
    // Mixes the three kinds of line end with an empty line, a padded tag and a tag already listed.
    // The pieces are trimmed, the empty one is dropped and "travel" is not added twice, which
    // leaves one, two and three as new rows.
    QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\n\n travel \rthree\n"));
    ASSERT_TRUE(choose(QStringLiteral("EditPaste")));
    EXPECT_EQ(w->lTagEntries->rowTexts(), (QStringList{"travel", "one", "two", "three"}));
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("boil water")) << "nothing was pasted into the editor";
    // Clears the rows that earlier steps may have left selected, so just rows 1 and 3 are copied.
    w->lTagEntries->clearSelection();
    w->lTagEntries->topLevelItem(1)->setSelected(true);
    w->lTagEntries->topLevelItem(3)->setSelected(true);
    ASSERT_TRUE(choose(QStringLiteral("EditCopy")));
    // The rows are copied from the bottom up: row 3, "three", comes before row 1, "one".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("three\none"));

    // Another snippet settles the change: the rows are what is stored.
    clickRow(1);
    EXPECT_EQ(sorted(stored(ids[0]).tags), (QStringList{"one", "three", "travel", "two"}));
    EXPECT_EQ(w->lTagEntries->rowTexts(), QStringList{QStringLiteral("travel")});

    // "-" removes the selected rows and marks the window as typing does.
    w->lTagEntries->setCurrentItem(w->lTagEntries->topLevelItem(0));
    QTest::mouseClick(w->bDeleteTag, Qt::LeftButton);
    EXPECT_TRUE(w->lTagEntries->rowTexts().isEmpty());
    EXPECT_TRUE(iconShowsChanges());
}

TEST_F(SearchAndTags, TheFilterBarAndTagColumnOpenAsTheyWereLeft) {
    const QList<Seed> seeds = {{"Pasta", "boil water", "", {"recipes"}}};
    open(seeds);
    // From the defaults, bar hidden and tags shown, these two commands reverse both.
    ASSERT_TRUE(choose(QStringLiteral("ViewShowFilter")));
    ASSERT_TRUE(choose(QStringLiteral("ViewTags")));
    // A hidden column still saves the snippet's tags.
    typeInEditor(QStringLiteral("!"));
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    // The tags of a snippet must come from its data and not from what is visible, or saving with
    // the column hidden would lose them.
    EXPECT_EQ(stored(ids[0]).tags, QStringList{QStringLiteral("recipes")});
    stopApp();

    // No seeds this time: the window opens on the library the first run left, with the view
    // settings stored in it.
    open();
    const auto caption = [](const char* item) {
        return MainMenuBar::instance()->item(QString::fromLatin1(item))->text();
    };
    EXPECT_TRUE(w->rFilter->isVisible());
    EXPECT_FALSE(w->tagColumn->isVisible());
    EXPECT_EQ(caption("ViewShowFilter"), QStringLiteral("Hide Filter"));
    EXPECT_EQ(caption("ViewTags"), QStringLiteral("Show Tags"));
    // With the column hidden the pages start right after the list, at 204, and below the bar; with
    // the column back and the bar gone they are at 370 and 0.
    EXPECT_EQ(w->ppEditors->mapTo(w->centralWidget(), QPoint(0, 0)), QPoint(204, w->rFilter->height()));
    ASSERT_TRUE(choose(QStringLiteral("ViewShowFilter")));
    ASSERT_TRUE(choose(QStringLiteral("ViewTags")));
    stopApp();

    open();
    EXPECT_FALSE(w->rFilter->isVisible());
    EXPECT_TRUE(w->tagColumn->isVisible());
    EXPECT_EQ(caption("ViewShowFilter"), QStringLiteral("Show Filter"));
    EXPECT_EQ(caption("ViewTags"), QStringLiteral("Hide Tags"));
    EXPECT_EQ(w->ppEditors->mapTo(w->centralWidget(), QPoint(0, 0)), QPoint(370, 0));
}

TEST_F(SearchAndTags, ThePeriodDialogSetsTheDateRangeOfTheSearch) {
    openFixture();
    dialogs.act(QStringLiteral("wDateSelection"), [](QWidget* window) {
        auto* dialog = static_cast<wDateSelection*>(window);
        // Month index 1 is February, as the entries count from 0.
        for (DateSelection* day : {dialog->DateSelectionSource(), dialog->DateSelectionTarget()})
            day->cbMonth()->setCurrentIndex(1);
        dialog->DateSelectionSource()->tfDay()->setText(QStringLiteral("1"));
        dialog->DateSelectionTarget()->tfDay()->setText(QStringLiteral("29"));
        QTest::mouseClick(dialog->btOk(), Qt::LeftButton);
    });
    pick(w->pmFilterDate, QStringLiteral("Select Period…"));
    EXPECT_TRUE(dialogs.allAnswered());
    // The range is stored with its ends one day outside the chosen days. February 1 becomes
    // January 31 and February 29, a real day in 2016, becomes March 1, so both chosen days fall
    // between the two limits.
    EXPECT_EQ(w->selectedDate(), QStringLiteral("2016-01-31 00:00:00#2016-03-01 00:00:00"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Project notes")});
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("recipes for success"));
}

// The tag editor renames "recipes" to "cooking" and deletes "dinner".
void renameAndDelete(QWidget* window) {
    // The cast is unchecked, so this must be registered for the "wTagEditor" window and no other.
    auto* editor = static_cast<wTagEditor*>(window);
    for (int row = 0; row < editor->lTagEntries->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = editor->lTagEntries->topLevelItem(row);
        if (item->text(0) == QLatin1String("recipes"))
            item->setText(0, QStringLiteral("cooking"));
        // Set for every row, selected or not, so a row that was selected when the editor opened is
        // not deleted along with "dinner". In a library without that tag, Delete is pressed with
        // nothing selected.
        item->setSelected(item->text(0) == QLatin1String("dinner"));
    }
    QTest::mouseClick(editor->bDelete, Qt::LeftButton);
    // OK comes last, as it is what accepts the rename and the deletion together.
    QTest::mouseClick(editor->bOk, Qt::LeftButton);
}

TEST_F(SearchAndTags, AfterTheTagEditorTheSnippetShowsTheStoredTagsAndSavesNoStaleOnes) {
    open({{"Pasta", "boil water", "", {"recipes", "dinner"}}, {"Trip", "train", "", {"travel"}}});
    typeInEditor(QStringLiteral("!"));
    dialogs.act(QStringLiteral("wTagEditor"), renameAndDelete);
    ASSERT_TRUE(choose(QStringLiteral("ViewTagEditor")));
    ASSERT_TRUE(dialogs.allAnswered());
    // The text typed before the command is in the library, so the editor of tags worked on a
    // snippet without open changes.
    EXPECT_EQ(stored(ids[0]).text, QStringLiteral("boil water!")) << "the edit was settled first";

    EXPECT_EQ(w->lEntries->ListIndex(), 0);
    EXPECT_EQ(w->currentSnippetID, ids[0]);
    EXPECT_EQ(w->lTagEntries->rowTexts(), QStringList{QStringLiteral("cooking")});
    // Editing and saving once more is the real test. If the window still held the old tags, this
    // save would write "recipes" and "dinner" back.
    typeInEditor(QStringLiteral("?"));
    ASSERT_TRUE(choose(QStringLiteral("FileSave")));
    EXPECT_EQ(stored(ids[0]).tags, QStringList{QStringLiteral("cooking")});
    QStringList library;
    for (const TagEntry& tag : app->database->retrieveAllTags())
        library << tag.first;
    // Neither old name may remain in the library, not even as a tag without snippets.
    EXPECT_EQ(sorted(library), (QStringList{"cooking", "travel"}));
}

TEST_F(SearchAndTags, AfterTheTagEditorASearchRunsAgainAndTheRememberedRowIsKeptWithinTheList) {
    open({{"Pasta", "boil water", "", {"recipes"}}, {"Soup", "leeks", "", {"recipes"}}, {"Trip", "train", "", {}}},
         {{"filter", "1"}});
    // The scope is set before the word is typed, so the search that counts is the one started by
    // Return, and the third snippet, which has no tags, is left out.
    pick(w->pmFilterMode, QStringLiteral("Tag"));
    QTest::keyClicks(w->tSearch, QStringLiteral("recipes"));
    QTest::keyClick(w->tSearch, Qt::Key_Return);
    ASSERT_EQ(titles(), (QStringList{"Pasta", "Soup"}));
    // Row 1, so that a list refilled without remembering the row would be noticed by its selecting
    // row 0.
    clickRow(1);

    // Cancel writes nothing, yet the search runs again and the second row is selected and loaded again.
    dialogs.act(QStringLiteral("wTagEditor"), [](QWidget* window) { static_cast<wTagEditor*>(window)->reject(); });
    clickToolbar(QStringLiteral("Tag Editor"));
    ASSERT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(titles(), (QStringList{"Pasta", "Soup"}));
    EXPECT_EQ(w->lEntries->ListIndex(), 1);
    EXPECT_EQ(w->currentSnippetID, ids[1]);
    EXPECT_EQ(w->tSnippet->toPlainText(), QStringLiteral("leeks"));

    // The renamed tag lists nothing any more: no row is selected and nothing is saved anywhere.
    dialogs.act(QStringLiteral("wTagEditor"), renameAndDelete);
    clickToolbar(QStringLiteral("Tag Editor"));
    ASSERT_TRUE(dialogs.allAnswered());
    EXPECT_EQ(titles(), QStringList());
    EXPECT_EQ(w->lEntries->ListIndex(), -1);
    EXPECT_FALSE(w->tSnippet->isEnabled());
    // The rename reached the snippet that was selected, and its tags were not overwritten while
    // the list was emptied.
    EXPECT_EQ(stored(ids[1]).tags, QStringList{QStringLiteral("cooking")});
}

} // namespace

// On a library too large to answer at once the window stays usable; the answer refills the list when it arrives,
// and FInd Next walks that answer.
TEST_F(SearchAndTags, ALaterAnswerRefillsTheListAndFindNextWalksIt) {
    // The wait is shared by all filter bars, so the old value is put back by the guard, also when
    // an ASSERT leaves the test early.
    const int wait = SearchFilterBar::answerWait();
    // With no time to wait, a search hands its answer over later instead of filling the list
    // before the call returns.
    SearchFilterBar::setAnswerWait(0);
    const auto restore = qScopeGuard([wait] { SearchFilterBar::setAnswerWait(wait); });
    open({{"Alpha", "a foo b foo", "", {}}, {"Beta", "no such word", "", {}}, {"Gamma foo", "foo", "", {}}},
         {{"filter", "1"}});
    // The list before the search, which has to stay in view until the answer arrives.
    const QStringList everything = titles();
    typeInEditor(QStringLiteral(" more"));

    QTest::keyClicks(w->tSearch, QStringLiteral("foo"));
    QTest::keyClick(w->tSearch, Qt::Key_Return);
    // The edit was stored first; the list still shows what it showed.
    EXPECT_FALSE(w->ContentsChanged());
    EXPECT_EQ(app->database->retrieveSnippetForID(ids[0]).text, QStringLiteral("a foo b foo more"));
    EXPECT_EQ(titles(), everything);
    EXPECT_TRUE(w->rFilter->searchRunning());

    // Processes events so that the answer can come in. The minute is an upper limit for a slow
    // machine; the wait ends as soon as the search does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->rFilter->searchRunning(); }, 60000));
    EXPECT_EQ(titles(), (QStringList{"Alpha", "Gamma foo"}));
    EXPECT_EQ(w->lEntries->ListIndex(), 0);
    ASSERT_TRUE(findNextAvailable());
    QStringList walk;
    for (int step = 0; step < 4; ++step)
        walk << findNext();
    // The rows are those of the answer: Beta is missing, so row 1 is Gamma foo, with its hit at 0.
    // The " more" added at the end of Alpha leaves its hits at 2 and 8.
    EXPECT_EQ(walk, (QStringList{"0:2", "0:8", "1", "1:0"}));

    // After the tag editor the search runs again; the row chosen before is selected once its answer is in.
    clickRow(1);
    dialogs.act(QStringLiteral("wTagEditor"), [](QWidget* window) { static_cast<wTagEditor*>(window)->reject(); });
    clickToolbar(QStringLiteral("Tag Editor"));
    ASSERT_TRUE(dialogs.allAnswered());
    // The tag editor has closed by now, but the row can be selected again only after the repeated
    // search has refilled the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->rFilter->searchRunning(); }, 60000));
    EXPECT_EQ(titles(), (QStringList{"Alpha", "Gamma foo"}));
    EXPECT_EQ(w->lEntries->ListIndex(), 1);
    // Row 1 of the answer is the third seed, as the second one does not match.
    EXPECT_EQ(w->currentSnippetID, ids[2]);

    // Escape leaves the list as the last answer made it.
    w->tSearch->setText(QStringLiteral("Beta"));
    // Return starts the search for "Beta" and Escape gives it up before any events can bring its
    // answer.
    QTest::keyClick(w->tSearch, Qt::Key_Return);
    QTest::keyClick(w->tSearch, Qt::Key_Escape);
    EXPECT_FALSE(w->rFilter->searchRunning());
    // Leaves time for an answer that was already on its way; it must be thrown away and not
    // replace the list.
    QTest::qWait(50);
    EXPECT_EQ(titles(), (QStringList{"Alpha", "Gamma foo"}));
}
