#pragma once

#include "tags/SearchRequest.h"

#include <QFrame>
#include <functional>

class ArrowButton;
class SnippetsDatabase;
class SnippetSearchWorker;
struct SnippetSearchAnswer;
class TextFieldAutocomplete;
class closeButton;
class QComboBox;
class QLabel;
class QPushButton;

// The bar across the top of the main window that decides which snippets the list shows and in which
// order: search text (completing from the stored tags), scope, date word or chosen period, sort field and
// direction. Every change of a filter, Return in the field and the "Filter" button search at once.
class SearchFilterBar : public QFrame {
    Q_OBJECT
public:
    explicit SearchFilterBar(QWidget* parent = nullptr);

    // The store answers the searches, completes the search field and keeps the preference "filter".
    // Not owned.
    void setDatabase(SnippetsDatabase* database);

    TextFieldAutocomplete* tSearch() const { return m_search; }
    closeButton* closeButtonClean() const { return m_clear; }
    QComboBox* pmFilterMode() const { return m_scope; }
    QComboBox* pmFilterDate() const { return m_date; }
    QComboBox* pmOrderBy() const { return m_order; }
    ArrowButton* orderDirection() const { return m_direction; }
    QPushButton* bSearch() const { return m_filter; }

    // The date range of every search: a date word of the date pop-up, or a period text.
    QString selectedDate() const { return m_selectedDate; }
    bool descending() const;
    FilterControls controls() const;

    // Searches with the controls as they stand (the "Filter" button, or the tag editor closing). The library is
    // asked on another thread; searchFinished comes when it answers, at once when that takes no more than
    // answerWait(). A newer search or Escape in the field ends the one running, whose answer is dropped.
    void search(SearchTrigger trigger);
    bool searchRunning() const;
    void cancelSearch();
    // How long a search may hold the window before its answer is left to arrive later, in milliseconds; with 0 or
    // less every answer arrives later.
    static int answerWait();
    static void setAnswerWait(int milliseconds);
    // Find Selected Text: the selection goes into the field; the search ignores the pop-ups.
    void findSelectedText(const QString& selection);

    // Shows or hides the bar and stores the choice in the preference "filter".
    void showfilter(bool show);
    bool filterShown() const { return m_shown; }
    // The window's open step: a stored value shows ("1") or hides ("0") the bar; an empty one is stored
    // as "0" and the bar stays hidden.
    void applyFilterPreference();

    // Asked first, before every search: the window settles the editor's pending edits. False stops the search,
    // so nothing replaces an edit the library refused.
    void setSettleEdits(std::function<bool()> settle) { m_settleEdits = std::move(settle); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The listed snippets in order, and what becomes of the find-next state.
    void searchFinished(const SearchOutcome& outcome);

private:
    void runSearch(const PlannedSearch& plan);
    void startSearch();
    void finishSearch(const SnippetSearchAnswer& answer);
    void tSearch_TextChange(const QString& text);
    void pmFilterDate_Change();
    void orderDirection_Action();
    void placeClearButton();

    SnippetsDatabase* m_database = nullptr;
    std::function<bool()> m_settleEdits;
    QString m_selectedDate;
    bool m_shown = false;

    QLabel* m_scopeLabel;
    QComboBox* m_scope;
    TextFieldAutocomplete* m_search;
    closeButton* m_clear;
    QLabel* m_dateLabel;
    QComboBox* m_date;
    QLabel* m_orderLabel;
    QComboBox* m_order;
    ArrowButton* m_direction;
    QPushButton* m_filter;
    SnippetSearchWorker* m_worker;
    PlannedSearch m_runningPlan;
    quint64 m_runningTicket = 0;
    qint64 m_changesAtStart = 0;
};
