/*
 * Turns a trigger and the bar's control values into a store query, then decides what the result
 * does to the find-next state. Planning reads nothing but its arguments, so a plan can be made
 * before the store is asked. runSearch passes the planned request to the store and hands the row
 * count back to findNextAfter.
 */
#include "tags/SearchRequest.h"

#include "store/SnippetsDatabase.h"

PlannedSearch planSearch(SearchTrigger trigger, const FilterControls& controls) {
    PlannedSearch plan;
    plan.request = {controls.searchText.trimmed(), controls.scope, controls.selectedDate, controls.sortField,
                    controls.descending};
    switch (trigger) {
    case SearchTrigger::FilterButton:
    case SearchTrigger::ReturnInSearchField:
    case SearchTrigger::TagEditorClosed:
        plan.dropsFindNext = false;
        break;
    case SearchTrigger::SearchFieldEmptied:
        // Forces the text blank whatever the controls hold, so findNextAfter drops the state even
        // when rows are listed.
        plan.request.text.clear();
        plan.dropsFindNext = true;
        break;
    case SearchTrigger::ScopeChanged:
    case SearchTrigger::DateChanged:
    case SearchTrigger::SortFieldChanged:
    case SearchTrigger::DirectionClicked:
        plan.dropsFindNext = true;
        break;
    }
    return plan;
}

PlannedSearch planSelectionSearch(const QString& selection) {
    return {{selection.trimmed(), QStringLiteral("all"), QStringLiteral("Any Date"), QStringLiteral("Title"), false},
            false};
}

FindNextUpdate findNextAfter(const PlannedSearch& plan, qsizetype rowCount) {
    // A blank text leaves nothing to find, so an earlier search's word and counter must not linger.
    if (plan.request.text.isEmpty())
        return FindNextUpdate::Drop;
    if (rowCount > 0)
        return FindNextUpdate::Start;
    // Nothing matched: a DateChanged plan gives Drop, while ReturnInSearchField gives Keep and
    // leaves the earlier state usable.
    return plan.dropsFindNext ? FindNextUpdate::Drop : FindNextUpdate::Keep;
}

SearchOutcome runSearch(SnippetsDatabase& database, const PlannedSearch& plan) {
    const SearchRequest& r = plan.request;
    SearchOutcome outcome{r, database.searchSnippetsForText(r.text, r.scope, r.dateRange, r.sortField, r.descending),
                          FindNextUpdate::Keep};
    outcome.findNext = findNextAfter(plan, outcome.rows.size());
    return outcome;
}
