#pragma once

#include "store/StoreTypes.h"

#include <QList>
#include <QString>

class SnippetsDatabase;

// The search and filter bar's controls as they stand.
struct FilterControls {
    QString searchText;   // as typed
    QString scope;        // the scope pop-up's item
    QString selectedDate; // a date word or a period text
    QString sortField;    // the order pop-up's item
    bool descending = false;
};

// What started a search; the control that changed already holds its new value.
enum class SearchTrigger {
    FilterButton,
    ReturnInSearchField,
    SearchFieldEmptied,
    ScopeChanged,
    DateChanged,
    SortFieldChanged,
    DirectionClicked,
    TagEditorClosed,
};

// What becomes of the find-next state after a search.
enum class FindNextUpdate {
    Keep,  // the previous state stays
    Drop,  // no find-next state
    Start, // a new state for the request's text over the listed rows
};

struct PlannedSearch {
    SearchRequest request;
    bool dropsFindNext = false; // a filter changed, or the search field was emptied
};

struct SearchOutcome {
    SearchRequest request;
    QList<SnippetListEntry> rows;
    FindNextUpdate findNext = FindNextUpdate::Keep;
};

// The request a trigger makes from the controls.
PlannedSearch planSearch(SearchTrigger trigger, const FilterControls& controls);

// Find Selected Text: the selection, trimmed, in every scope, at any date, by title ascending.
PlannedSearch planSelectionSearch(const QString& selection);

// A search with a text that listed rows starts find-next over them; a blank text or a changed filter drops it.
FindNextUpdate findNextAfter(const PlannedSearch& plan, qsizetype rowCount);

// Asks the store and says what becomes of the find-next state.
SearchOutcome runSearch(SnippetsDatabase& database, const PlannedSearch& plan);
