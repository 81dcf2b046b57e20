/*
 * Follows a search from the filter controls to the listed titles. A trigger and the state of the
 * controls become a plan, which holds the request to run and a flag for dropping the current
 * find-next. The first test compares plans, the second hands plans and made-up row counts to
 * findNextAfter, and the third runs plans against a library filled from the fixture. The lists
 * expected there depend on the fixture's dates and its pinned clock, so a change to either changes
 * them too.
 */
#include "tags/SearchRequest.h"

#include "SnippetFixture.h"
#include "support/TempLibrary.h"

#include <gtest/gtest.h>

namespace {

struct PlanCase {
    const char* name;
    SearchTrigger trigger;
    FilterControls controls;
    SearchRequest request;
    bool dropsFindNext;
};

} // namespace

TEST(SearchRequest, BuiltFromTheControlsForEachTrigger) {
    const FilterControls typed{"  pasta ", "Title", "Today", "Modification Date", true};
    const SearchRequest typedRequest{"pasta", "Title", "Today", "Modification Date", true};
    // The first six rows share one set of controls, so only the trigger can account for the
    // differing flag. The button, Return and a closed tag editor leave the flag off; a changed
    // scope, sort field, direction or date sets it, and so does emptying the field.
    const PlanCase cases[] = {
        {"Filter button", SearchTrigger::FilterButton, typed, typedRequest, false},
        {"Return", SearchTrigger::ReturnInSearchField, typed, typedRequest, false},
        {"tag editor closed", SearchTrigger::TagEditorClosed, typed, typedRequest, false},
        {"scope changed", SearchTrigger::ScopeChanged, typed, typedRequest, true},
        {"sort field changed", SearchTrigger::SortFieldChanged, typed, typedRequest, true},
        {"direction clicked", SearchTrigger::DirectionClicked, typed, typedRequest, true},
        {"period chosen",
         SearchTrigger::DateChanged,
         {"x", "Tag", "2016-03-04 00:00:00#2016-03-11 00:00:00", "Title", false},
         {"x", "Tag", "2016-03-04 00:00:00#2016-03-11 00:00:00", "Title", false},
         true},
        {"field emptied",
         SearchTrigger::SearchFieldEmptied,
         {"", "Text", "Last Week", "Creation Date", false},
         {"", "Text", "Last Week", "Creation Date", false},
         true},
        {"blanks only are no text",
         SearchTrigger::FilterButton,
         {" \t ", "All", "Any Date", "Title", false},
         {"", "All", "Any Date", "Title", false},
         false},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlannedSearch plan = planSearch(c.trigger, c.controls);
        EXPECT_EQ(plan.request, c.request);
        EXPECT_EQ(plan.dropsFindNext, c.dropsFindNext);
    }

    // A search for selected text gets only the text. It is trimmed like typed text, and the scope,
    // date and order come from fixed defaults.
    const PlannedSearch selection = planSelectionSearch(QStringLiteral("  foo  "));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(selection.request, (SearchRequest{"foo", "all", "Any Date", "Title", false}));
    EXPECT_FALSE(selection.dropsFindNext);
}

TEST(SearchRequest, FindNextStartsOnlyForATextThatListedRows) {
    // The row count is passed in as a plain number, so the rule is tested without a library or a
    // real search.
    const auto after = [](SearchTrigger trigger, const char* text, qsizetype rows) {
        return findNextAfter(planSearch(trigger, {text, "All", "Any Date", "Title", false}), rows);
    };
    EXPECT_EQ(after(SearchTrigger::ReturnInSearchField, "pasta", 2), FindNextUpdate::Start);
    // One listed row outweighs the flag: a scope change plans to drop find-next, yet the result is
    // Start.
    EXPECT_EQ(after(SearchTrigger::ScopeChanged, "pasta", 1), FindNextUpdate::Start);
    // With no rows the flag decides. Return keeps the earlier find-next here, while the same text
    // and count after a scope change drop it further down.
    EXPECT_EQ(after(SearchTrigger::ReturnInSearchField, "pasta", 0), FindNextUpdate::Keep);
    // A blank text leaves nothing to find: no stale word or counter of an earlier search.
    EXPECT_EQ(after(SearchTrigger::FilterButton, "   ", 5), FindNextUpdate::Drop);
    EXPECT_EQ(after(SearchTrigger::ReturnInSearchField, "", 5), FindNextUpdate::Drop);
    EXPECT_EQ(after(SearchTrigger::TagEditorClosed, " ", 0), FindNextUpdate::Drop);
    EXPECT_EQ(after(SearchTrigger::ScopeChanged, "pasta", 0), FindNextUpdate::Drop);
    EXPECT_EQ(after(SearchTrigger::SearchFieldEmptied, "", 5), FindNextUpdate::Drop);
}

namespace {

struct ListCase {
    const char* name;
    FilterControls controls;
    // In list order, since comparing string lists also compares positions.
    QStringList titles;
};

} // namespace

// The word "recipes" separates the scopes: under All it finds Pasta by tag, Project notes by text,
// and recipes index by both title and tag, which must still give one row. With a blank text the
// scope no longer filters, so the untagged Old letter is listed even under Tag.
TEST(SearchRequest, ListsTheSnippetsOfEachScopeDateAndOrder) {
    TempLibrary library;
    fillFixture(*library);
    // Capitals sort before small letters, which puts "recipes index" after "Trip plan". The date
    // filter goes by modification: the period around 20 February 2016 finds Project notes, created
    // in 2014. Take the windows from these rows rather than from their labels: with the clock at
    // 10 March 2016, Yesterday lists Trip plan of 8 March, and Last Year leaves out Old letter of
    // 1 July 2015.
    const ListCase cases[] = {
        {"everything by creation",
         {"", "All", "Any Date", "Creation Date", false},
         {"Old letter", "Project notes", "Pasta", "Trip plan", "recipes index"}},
        {"everything by creation, descending",
         {"", "All", "Any Date", "Creation Date", true},
         {"recipes index", "Trip plan", "Pasta", "Project notes", "Old letter"}},
        {"blanks only list everything",
         {"   ", "Tag", "Any Date", "Title", false},
         {"Old letter", "Pasta", "Project notes", "Trip plan", "recipes index"}},
        {"all: tag, title or text, each once",
         {"recipes", "All", "Any Date", "Title", false},
         {"Pasta", "Project notes", "recipes index"}},
        {"tag: equal, not a prefix", {"recip", "Tag", "Any Date", "Title", false}, {}},
        {"tag: letter case aside", {"RECIPES", "Tag", "Any Date", "Title", true}, {"recipes index", "Pasta"}},
        {"title contains", {"recipes", "Title", "Any Date", "Title", false}, {"recipes index"}},
        {"text contains", {"recipes", "Text", "Any Date", "Title", false}, {"Project notes"}},
        {"an apostrophe is plain text", {"it's", "All", "Any Date", "Title", false}, {"Trip plan"}},
        {"all within today", {"recipes", "All", "Today", "Title", false}, {"Pasta"}},
        {"yesterday", {"", "All", "Yesterday", "Modification Date", false}, {"Trip plan"}},
        {"last week", {"", "All", "Last Week", "Modification Date", false}, {"Trip plan", "Pasta"}},
        {"last month, newest first",
         {"", "All", "Last Month", "Modification Date", true},
         {"Pasta", "Trip plan", "Project notes"}},
        {"last year",
         {"", "All", "Last Year", "Modification Date", false},
         {"recipes index", "Project notes", "Trip plan", "Pasta"}},
        {"a chosen period", {"", "All", "2016-02-19 00:00:00#2016-02-21 00:00:00", "Title", false}, {"Project notes"}},
        {"the closed period dialog's range", {"", "All", "#", "Title", false}, {}},
        {"an unknown scope with a text", {"pasta", "Everything", "Any Date", "Title", false}, {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchOutcome outcome = runSearch(*library, planSearch(SearchTrigger::FilterButton, c.controls));
        EXPECT_EQ(titlesOf(outcome.rows), c.titles);
    }
}
