/*
 * Works the search bar as a user would and checks which searches it asks for, what they list and
 * what they tell find-next. BarWindow joins a filled temporary library to a shown bar and logs two
 * things in order: the call that settles pending edits and the signal that a search has finished.
 * A search settles first, and goes on only if that succeeds. The test program sets a long answer
 * wait, so a search is normally finished when the click or key returns; tests of late, cancelled
 * or replaced answers declare AnswersLater first and then run the event loop until the answer
 * arrives.
 */
#include "tags/SearchFilterBar.h"

#include "SnippetFixture.h"
#include "expansion/TextFieldAutocomplete.h"
#include "support/ModalDriver.h"
#include "support/TempLibrary.h"
#include "tags/DateSelection.h"
#include "tags/wDateSelection.h"
#include "ui/ArrowButton.h"
#include "ui/Pictures.h"
#include "ui/closeButton.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Searches answer only through the event loop, as on a library too large to answer at once.
struct AnswersLater {
    // Read before the constructor body sets 0, so it holds the wait to put back. The setting is
    // shared by the whole process, and leaving it at 0 would make later tests look at results too
    // early.
    int before = SearchFilterBar::answerWait();
    AnswersLater() { SearchFilterBar::setAnswerWait(0); }
    ~AnswersLater() { SearchFilterBar::setAnswerWait(before); }
};

// The library is declared before the bar, so it is destroyed after it and the bar's database stays
// valid for as long as the bar lives.
struct BarWindow {
    TempLibrary library;
    SearchFilterBar bar;
    QStringList events; // "settle", then one "search" per finished search
    QList<SearchOutcome> outcomes;
    bool settles = true;

    BarWindow() {
        fillFixture(*library);
        // Fixes the day the date pickers open on to the fixture's own, so the periods chosen in
        // them match the stored snippets.
        DateSelection::setClock([] { return fixtureNow().date(); });
        bar.setDatabase(&library.database());
        // Returning false stands for an edit that could not be stored, and the search is then not
        // made.
        bar.setSettleEdits([this] {
            events.append(QStringLiteral("settle"));
            return settles;
        });
        QObject::connect(&bar, &SearchFilterBar::searchFinished, [this](const SearchOutcome& outcome) {
            events.append(QStringLiteral("search"));
            outcomes.append(outcome);
        });
        bar.resize(850, 30);
        bar.showfilter(true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
        bar.tSearch()->setFocus();
    }
    // Runs also when an ASSERT leaves the test early, so the fixed clock and the shared dialog
    // never reach the next test.
    ~BarWindow() {
        DateSelection::setClock({});
        delete wDateSelection::instance();
    }
    // Needs at least one finished search, since the list must not be empty; tests with late
    // answers wait for one first.
    const SearchOutcome& last() const { return outcomes.last(); }
    QStringList lastTitles() const { return titlesOf(last().rows); }
    // Setting the item already shown changes nothing and so starts no search. A text that is not
    // in the popup gives index -1, which deselects.
    void choose(QComboBox* popup, const QString& item) const { popup->setCurrentIndex(popup->findText(item)); }
};

} // namespace

TEST(SearchFilterBar, TypingSearchesOnlyOnReturnAndEmptyingSearchesAtOnce) {
    BarWindow w;
    QTest::keyClicks(w.bar.tSearch(), QStringLiteral("Pas"));
    EXPECT_TRUE(w.events.isEmpty());
    EXPECT_TRUE(w.bar.closeButtonClean()->isVisible());

    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    // One settle and one search, in this order: the edits are stored before the library is asked.
    EXPECT_EQ(w.events, (QStringList{"settle", "search"}));
    EXPECT_EQ(w.last().request, (SearchRequest{"Pas", "All", "Any Date", "Creation Date", false}));
    EXPECT_EQ(w.lastTitles(), QStringList{QStringLiteral("Pasta")});
    EXPECT_EQ(w.last().findNext, FindNextUpdate::Start);

    // Deleting the last character lists everything at once and ends find-next.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.bar.tSearch(), Qt::Key_Backspace);
    // Three keys but one more search: "Pa" and "P" only edit the text, and the empty field
    // triggers the listing.
    EXPECT_EQ(w.outcomes.size(), 2);
    EXPECT_EQ(w.last().request.text, QString());
    EXPECT_EQ(w.last().rows.size(), 5);
    EXPECT_EQ(w.last().findNext, FindNextUpdate::Drop);
    EXPECT_FALSE(w.bar.closeButtonClean()->isVisible());

    // The clear button does the same.
    w.bar.tSearch()->setText(QStringLiteral("letter"));
    QTest::mouseClick(w.bar.closeButtonClean(), Qt::LeftButton);
    EXPECT_FALSE(w.bar.closeButtonClean()->isVisible());
    EXPECT_TRUE(w.bar.tSearch()->text().isEmpty());
    // One more than before, so setText did not search and the click searched just once.
    EXPECT_EQ(w.outcomes.size(), 3);
    EXPECT_EQ(w.last().findNext, FindNextUpdate::Drop);
}

TEST(SearchFilterBar, TheClearButtonSitsOverTheFieldsRightEndAndFollowsIt) {
    BarWindow w;
    closeButton* clear = w.bar.closeButtonClean();
    TextFieldAutocomplete* field = w.bar.tSearch();
    EXPECT_EQ(clear->cleanControl, field);
    EXPECT_EQ(clear->size(), QSize(20, 20));
    // Comparing cache keys shows that the button uses the shared pictures themselves and not
    // copies of them.
    EXPECT_EQ(clear->backdrop().cacheKey(), Pictures::Close().cacheKey());
    EXPECT_EQ(clear->normalStatus.cacheKey(), Pictures::Close().cacheKey());
    EXPECT_EQ(clear->selectedStatus.cacheKey(), Pictures::CloseSelected().cacheKey());
    EXPECT_FALSE(field->isClearButtonEnabled()) << "one clear button, not two";
    EXPECT_FALSE(clear->isVisible());

    // The second, wider pass shows that the button moves along when the bar is resized.
    for (const int barWidth : {850, 1200}) {
        w.bar.resize(barWidth, 30);
        QTest::keyClicks(field, QStringLiteral("x"));
        ASSERT_TRUE(clear->isVisible());
        const QRect place = clear->geometry();
        // The button's geometry is in the bar's coordinates, so the field's rectangle is mapped to
        // them before the two are compared.
        const QRect fieldPlace(field->mapTo(&w.bar, QPoint(0, 0)), field->size());
        // Both right edges are counted the same way, so this is a gap of two pixels: a field
        // ending at 699 has its button end at 697.
        EXPECT_EQ(place.right(), fieldPlace.right() - 2) << barWidth;
        EXPECT_EQ(place.center().y(), fieldPlace.center().y()) << barWidth;
        EXPECT_EQ(w.bar.childAt(place.center()), clear) << "drawn over the field";
        EXPECT_GE(field->textMargins().right(), clear->width()) << "typed text stays clear of it";
        // Also empties the field, so the next pass starts with the button hidden again.
        QTest::mouseClick(clear, Qt::LeftButton);
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(clear->isVisible());
    }
}

TEST(SearchFilterBar, TheArrowStartsAscendingWithTheDownArrow) {
    BarWindow w;
    ArrowButton* arrow = w.bar.orderDirection();
    EXPECT_EQ(arrow->size(), QSize(18, 18));
    // False goes with ascending order, the same sense as the request's descending flag.
    EXPECT_FALSE(arrow->currentState);
    EXPECT_EQ(arrow->backdrop().cacheKey(), Pictures::ArrowDown().cacheKey());
    EXPECT_EQ(arrow->DownImage.cacheKey(), Pictures::ArrowDown().cacheKey());
    EXPECT_EQ(arrow->UpImage.cacheKey(), Pictures::ArrowUp().cacheKey());
    // A click on the arrow leaves the keyboard focus where it was.
    EXPECT_EQ(arrow->focusPolicy(), Qt::NoFocus);
}

TEST(SearchFilterBar, TheFieldCompletesStoredTagsAndSearchesTheWholeCompletion) {
    BarWindow w;
    w.choose(w.bar.pmFilterMode(), QStringLiteral("Tag"));
    QTest::keyClicks(w.bar.tSearch(), QStringLiteral("rec"));
    // Only "rec" was typed; the rest was filled in by the field, and the search below must use the
    // whole text.
    EXPECT_EQ(w.bar.tSearch()->text(), QStringLiteral("recipes"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    EXPECT_EQ(w.last().request.text, QStringLiteral("recipes"));
    EXPECT_EQ(w.lastTitles(), (QStringList{"Pasta", "recipes index"}));
}

TEST(SearchFilterBar, EveryFilterChangeSearchesWithTheOtherControlsAsTheyStand) {
    BarWindow w;
    // The spaces check the trimming: the request below has the bare word. Setting the text starts
    // no search itself.
    w.bar.tSearch()->setText(QStringLiteral(" recipes "));

    w.choose(w.bar.pmFilterMode(), QStringLiteral("Title"));
    EXPECT_EQ(w.last().request, (SearchRequest{"recipes", "Title", "Any Date", "Creation Date", false}));
    EXPECT_EQ(w.lastTitles(), QStringList{QStringLiteral("recipes index")});
    EXPECT_EQ(w.last().findNext, FindNextUpdate::Start);

    w.choose(w.bar.pmFilterMode(), QStringLiteral("All"));
    w.choose(w.bar.pmOrderBy(), QStringLiteral("Title"));
    // The text in the field still applies, so these are the snippets matching it anywhere, now
    // sorted by title.
    EXPECT_EQ(w.lastTitles(), (QStringList{"Pasta", "Project notes", "recipes index"}));

    QTest::mouseClick(w.bar.orderDirection(), Qt::LeftButton);
    EXPECT_EQ(w.bar.orderDirection()->backdrop().cacheKey(), Pictures::ArrowUp().cacheKey());
    EXPECT_EQ(w.lastTitles(), (QStringList{"recipes index", "Project notes", "Pasta"}));
    QTest::mouseClick(w.bar.orderDirection(), Qt::LeftButton);
    EXPECT_EQ(w.bar.orderDirection()->backdrop().cacheKey(), Pictures::ArrowDown().cacheKey());
    EXPECT_FALSE(w.last().request.descending);

    w.choose(w.bar.pmFilterDate(), QStringLiteral("Today"));
    EXPECT_EQ(w.bar.selectedDate(), QStringLiteral("Today"));
    EXPECT_EQ(w.lastTitles(), QStringList{QStringLiteral("Pasta")});

    // A changed filter that lists nothing ends find-next.
    w.choose(w.bar.pmFilterDate(), QStringLiteral("Yesterday"));
    EXPECT_TRUE(w.last().rows.isEmpty());
    EXPECT_EQ(w.last().findNext, FindNextUpdate::Drop);

    QTest::mouseClick(w.bar.bSearch(), Qt::LeftButton);
    // Nothing changed since the last search, so find-next is left as it is, even though the list
    // is still empty.
    EXPECT_EQ(w.last().findNext, FindNextUpdate::Keep);
    // Seven filter changes (two of the mode, one of the order, two arrow clicks, two dates) and
    // the button make eight, each settled once.
    EXPECT_EQ(w.outcomes.size(), 8);
    EXPECT_EQ(w.events.count(QStringLiteral("settle")), 8);
}

TEST(SearchFilterBar, PendingEditsAreSettledBeforeTheStoreIsAsked) {
    BarWindow w;
    const QString pasta = w.library->searchSnippetsForText("Pasta", "Title", "Any Date", "Title", false).value(0).first;
    // Replaces the logging callback with one that really stores an edit. "forno" is in no title
    // until this has run, so the search finds the snippet only if settling comes first.
    w.bar.setSettleEdits([&] {
        return w.library->saveSnippetForID(pasta, QStringLiteral("boil water"), QStringLiteral("Pasta al forno"),
                                           QStringLiteral("12"), {});
    });
    w.bar.tSearch()->setText(QStringLiteral("forno"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    EXPECT_EQ(w.lastTitles(), QStringList{QStringLiteral("Pasta al forno")});
}

TEST(SearchFilterBar, NothingIsSearchedWhenThePendingEditsCannotBeSettled) {
    BarWindow w;
    w.settles = false;
    w.bar.tSearch()->setText(QStringLiteral("Pasta"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    w.choose(w.bar.pmFilterMode(), QStringLiteral("Title"));
    QTest::mouseClick(w.bar.orderDirection(), Qt::LeftButton);
    // Return, a popup and the arrow each try to settle, and each stops there without a search.
    EXPECT_EQ(w.events, (QStringList{"settle", "settle", "settle"}));
}

TEST(SearchFilterBar, SelectPeriodSearchesTheChosenPeriodOrNothingWhenClosed) {
    BarWindow w;
    ModalDriver modals;
    // Queued before the item is chosen, because choosing it opens the dialog and does not return
    // until that closes.
    modals.then([](QWidget*) {
        wDateSelection* dialog = wDateSelection::instance();
        DateSelection* start = dialog->DateSelectionSource();
        // Index 1 is February. The month is set before the day, and the year stays that of the
        // fixture's day.
        start->cbMonth()->setCurrentIndex(1);
        start->tfDay()->setText(QStringLiteral("20"));
        DateSelection* end = dialog->DateSelectionTarget();
        end->cbMonth()->setCurrentIndex(1);
        end->tfDay()->setText(QStringLiteral("20"));
        QTest::mouseClick(dialog->btOk(), Qt::LeftButton);
    });
    w.choose(w.bar.pmFilterDate(), QStringLiteral("Select Period…"));
    // The bounds are the days around the period: 20 February to 20 February gives the 19th and the
    // 21st.
    EXPECT_EQ(w.bar.selectedDate(), QStringLiteral("2016-02-19 00:00:00#2016-02-21 00:00:00"));
    EXPECT_EQ(w.lastTitles(), QStringList{QStringLiteral("Project notes")});

    // Choosing "Select Period…" twice in a row would be no change, so another item goes in between
    // to open the dialog again.
    w.choose(w.bar.pmFilterDate(), QStringLiteral("Any Date"));
    modals.then([](QWidget*) { wDateSelection::instance()->close(); });
    w.choose(w.bar.pmFilterDate(), QStringLiteral("Select Period…"));
    EXPECT_EQ(w.bar.selectedDate(), QStringLiteral("#"));
    // A lone "#" has neither bound, and such a period lists nothing instead of everything.
    EXPECT_TRUE(w.last().rows.isEmpty());
}

TEST(SearchFilterBar, FindSelectedTextIgnoresThePopups) {
    BarWindow w;
    w.choose(w.bar.pmFilterDate(), QStringLiteral("Today"));
    w.choose(w.bar.pmFilterMode(), QStringLiteral("Tag"));
    // Drops the two searches made by the popups, so that the count below is that of
    // findSelectedText alone.
    w.outcomes.clear();

    w.bar.findSelectedText(QStringLiteral("  recipes  "));
    EXPECT_EQ(w.bar.tSearch()->text(), QStringLiteral("recipes"));
    ASSERT_EQ(w.outcomes.size(), 1);
    // Mode, date and order are the call's own, although the popups stand on Tag and Today.
    EXPECT_EQ(w.last().request, (SearchRequest{"recipes", "all", "Any Date", "Title", false}));
    EXPECT_EQ(w.lastTitles(), (QStringList{"Pasta", "Project notes", "recipes index"}));
    EXPECT_EQ(w.bar.pmFilterDate()->currentText(), QStringLiteral("Today"));
    // Later searches keep "Any Date" until a date item is chosen.
    QTest::mouseClick(w.bar.bSearch(), Qt::LeftButton);
    EXPECT_EQ(w.last().request.dateRange, QStringLiteral("Any Date"));
}

TEST(SearchFilterBar, TheFilterPreferenceRoundTrips) {
    TempLibrary library;
    // Each call builds a new bar on the same library, as a restart would, so only what the library
    // stored can carry over.
    const auto opened = [&library] {
        auto bar = std::make_unique<SearchFilterBar>();
        bar->setDatabase(&library.database());
        bar->applyFilterPreference();
        return bar;
    };
    // Built hidden; with no stored value it stays hidden and stores "0".
    EXPECT_FALSE(opened()->filterShown());
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("filter")), QStringLiteral("0"));

    opened()->showfilter(true);
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("filter")), QStringLiteral("1"));
    // Kept in a variable because this bar is used again; the others are destroyed at the end of
    // their statement.
    auto shown = opened();
    EXPECT_TRUE(shown->filterShown());

    shown->showfilter(false);
    EXPECT_EQ(library->getPreferenceFor(QStringLiteral("filter")), QStringLiteral("0"));
    EXPECT_FALSE(opened()->filterShown());
}

TEST(SearchFilterBar, TheAnswerOfASupersededSearchIsDropped) {
    // Declared before the window, so the old wait comes back only after the bar is gone.
    AnswersLater later;
    BarWindow w;
    w.bar.tSearch()->setText(QStringLiteral("Pasta"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    EXPECT_TRUE(w.bar.searchRunning());
    EXPECT_TRUE(w.outcomes.isEmpty());
    // Starts a second search for the old text, and the Return below a third, which is why three
    // settles are expected.
    w.choose(w.bar.pmFilterMode(), QStringLiteral("Tag"));
    w.bar.tSearch()->setText(QStringLiteral("recipes"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.bar.searchRunning(); }, 60000));
    // Goes on handling events a little longer, so that an answer of a replaced search would still
    // show up in the log.
    QTest::qWait(50);
    // Each search settled the edit first; only the newest one listed.
    EXPECT_EQ(w.events, (QStringList{"settle", "settle", "settle", "search"}));
    EXPECT_EQ(w.last().request, (SearchRequest{"recipes", "Tag", "Any Date", "Creation Date", false}));
    EXPECT_EQ(w.lastTitles(), (QStringList{"Pasta", "recipes index"}));
    EXPECT_EQ(w.last().findNext, FindNextUpdate::Start);
}

TEST(SearchFilterBar, EscapeCancelsTheRunningSearch) {
    AnswersLater later;
    BarWindow w;
    w.bar.tSearch()->setText(QStringLiteral("Pasta"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    ASSERT_TRUE(w.bar.searchRunning());
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Escape);
    EXPECT_FALSE(w.bar.searchRunning());
    // Escape stops the search but leaves the text, so the user can start it again.
    EXPECT_EQ(w.bar.tSearch()->text(), QStringLiteral("Pasta"));

    // The next search is the first to list anything.
    w.bar.tSearch()->setText(QStringLiteral("letter"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.outcomes.isEmpty(); }, 60000));
    // Gives the cancelled search time to answer wrongly; the count below would then be two.
    QTest::qWait(50);
    ASSERT_EQ(w.outcomes.size(), 1);
    EXPECT_EQ(w.lastTitles(), QStringList{QStringLiteral("Old letter")});
}

// A snippet removed while the search ran is not listed by its answer.
TEST(SearchFilterBar, AnAnswerIsNotOlderThanTheWindowsOwnWrites) {
    AnswersLater later;
    BarWindow w;
    const QString trip = w.library->searchSnippetsForText("Trip", "Title", "Any Date", "Title", false).value(0).first;
    w.bar.tSearch()->setText(QStringLiteral("a"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    // The event loop has not run since Return, so the answer is still to come when the snippet
    // goes.
    ASSERT_TRUE(w.library->removeEntryWithID(trip));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.outcomes.isEmpty(); }, 60000));
    EXPECT_FALSE(w.lastTitles().contains(QStringLiteral("Trip plan")));
    // The late answer must equal what the library gives when asked now, in content and in order.
    EXPECT_EQ(w.last().rows, w.library->searchSnippetsForText("a", "All", "Any Date", "Creation Date", false));
}

// A search still running must not refill the list once a later edit could not be stored.
TEST(SearchFilterBar, ARunningSearchIsDroppedWhenALaterEditCannotBeSettled) {
    AnswersLater later;
    BarWindow w;
    w.bar.tSearch()->setText(QStringLiteral("Pasta"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    ASSERT_TRUE(w.bar.searchRunning());
    w.settles = false;
    QTest::mouseClick(w.bar.bSearch(), Qt::LeftButton);
    // The click could not settle, so it starts no search of its own and also ends the one still
    // running.
    EXPECT_FALSE(w.bar.searchRunning());

    w.settles = true;
    w.bar.tSearch()->setText(QStringLiteral("letter"));
    QTest::keyClick(w.bar.tSearch(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.outcomes.isEmpty(); }, 60000));
    QTest::qWait(50);
    // The settles are the first Return, the refused click and the last Return; only the last one
    // led to a finished search.
    EXPECT_EQ(w.events, (QStringList{"settle", "settle", "settle", "search"}));
    EXPECT_EQ(w.lastTitles(), QStringList{QStringLiteral("Old letter")});
}
