/*
 * Turns the state of a row of filter controls into searches of the snippet library and announces
 * the results through searchFinished. A control's change becomes a trigger, planSearch combines it
 * with the current controls, and runSearch hands the plan to a worker, waiting briefly for a quick
 * answer. That answer, or a later one from the worker's signal, ends in finishSearch, which uses a
 * ticket and the library's change count to drop superseded answers and repeat stale searches. The
 * bar also stores whether it is shown as a preference.
 */
#include "tags/SearchFilterBar.h"

#include "expansion/TextFieldAutocomplete.h"
#include "store/SnippetSearchWorker.h"
#include "store/SnippetsDatabase.h"
#include "tags/wDateSelection.h"
#include "ui/ArrowButton.h"
#include "ui/Pictures.h"
#include "ui/closeButton.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

const QString filterKey = QStringLiteral("filter");
const QString anyDate = QStringLiteral("Any Date");
const QString selectPeriod = QStringLiteral("Select Period…");
// Short enough that the window never feels held; long enough that a small library's answer shows at once.
int answerWaitMilliseconds = 40;

QFont smallFont() {
    return QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
}

QLabel* caption(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(smallFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(233, 241, 249));
    label->setPalette(palette);
    return label;
}

// A pop-up whose "-" items are separators that cannot be chosen.
QComboBox* popup(const QString& name, const QStringList& items, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setFont(smallFont());
    for (const QString& item : items) {
        if (item == QLatin1String("-"))
            combo->insertSeparator(combo->count());
        else
            combo->addItem(item);
    }
    // Set before the constructor connects currentIndexChanged, so filling the list starts no
    // search.
    combo->setCurrentIndex(0);
    return combo;
}

} // namespace

SearchFilterBar::SearchFilterBar(QWidget* parent)
    : QFrame(parent), m_selectedDate(anyDate),
      m_scopeLabel(caption(QStringLiteral("Label1"), QStringLiteral("Filter By:"), this)),
      m_scope(popup(QStringLiteral("pmFilterMode"),
                    {QStringLiteral("All"), QStringLiteral("-"), QStringLiteral("Title"), QStringLiteral("Text"),
                     QStringLiteral("Tag")},
                    this)),
      m_search(new TextFieldAutocomplete(this)), m_clear(new closeButton(this)),
      m_dateLabel(caption(QStringLiteral("Label3"), QStringLiteral("Modified:"), this)),
      m_date(popup(QStringLiteral("pmFilterDate"),
                   {anyDate, QStringLiteral("-"), QStringLiteral("Today"), QStringLiteral("Yesterday"),
                    QStringLiteral("Last Week"), QStringLiteral("Last Month"), QStringLiteral("Last Year"),
                    QStringLiteral("-"), selectPeriod},
                   this)),
      m_orderLabel(caption(QStringLiteral("Label2"), QStringLiteral("Order By:"), this)),
      m_order(popup(QStringLiteral("pmOrderBy"),
                    {QStringLiteral("Creation Date"), QStringLiteral("Modification Date"), QStringLiteral("Title")},
                    this)),
      m_direction(new ArrowButton(this)), m_filter(new QPushButton(QStringLiteral("Filter"), this)),
      m_worker(new SnippetSearchWorker(this)) {
    setObjectName(QStringLiteral("rFilter"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QFrame#rFilter { background-color: rgb(160, 160, 172);"
                                 " border: 1px solid rgb(72, 74, 75); }"));
    setFixedHeight(30);

    m_search->setObjectName(QStringLiteral("tSearch"));
    m_search->setFont(smallFont());
    m_search->installEventFilter(this);

    m_clear->setObjectName(QStringLiteral("closeButtonClean"));
    m_clear->setFixedSize(20, 20);
    m_clear->setBackdrop(Pictures::Close());
    m_clear->normalStatus = Pictures::Close();
    m_clear->selectedStatus = Pictures::CloseSelected();
    m_clear->cleanControl = m_search;
    m_clear->setVisible(false);
    // Typed text stops short of the button drawn over the field's end.
    m_search->setTextMargins(0, 0, m_clear->width(), 0);

    m_direction->setObjectName(QStringLiteral("orderDirection"));
    m_direction->setFixedSize(18, 18);
    m_direction->setBackdrop(Pictures::ArrowDown());
    m_direction->DownImage = Pictures::ArrowDown();
    m_direction->UpImage = Pictures::ArrowUp();

    m_filter->setObjectName(QStringLiteral("bSearch"));
    m_filter->setFont(smallFont());
    // Return in the search field is answered by the key handler below; as a dialog's default
    // button this one could respond to Return as well.
    m_filter->setAutoDefault(false);
    m_filter->setDefault(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 2, 12, 2);
    layout->setSpacing(6);
    layout->addWidget(m_scopeLabel);
    layout->addWidget(m_scope);
    layout->addWidget(m_search, 1);
    layout->addSpacing(8);
    layout->addWidget(m_dateLabel);
    layout->addWidget(m_date);
    layout->addSpacing(8);
    layout->addWidget(m_orderLabel);
    layout->addWidget(m_order);
    layout->addWidget(m_direction);
    layout->addSpacing(8);
    layout->addWidget(m_filter);

    connect(m_filter, &QPushButton::clicked, this, [this] { search(SearchTrigger::FilterButton); });
    connect(m_search, &QLineEdit::textChanged, this, &SearchFilterBar::tSearch_TextChange);
    m_search->setKeyDownHandler([this](const QString& key) {
        if (key != QLatin1String("\r"))
            return false;
        search(SearchTrigger::ReturnInSearchField);
        return true;
    });
    connect(m_worker, &SnippetSearchWorker::answered, this, &SearchFilterBar::finishSearch);
    connect(m_scope, &QComboBox::currentIndexChanged, this, [this] { search(SearchTrigger::ScopeChanged); });
    connect(m_date, &QComboBox::currentIndexChanged, this, &SearchFilterBar::pmFilterDate_Change);
    connect(m_order, &QComboBox::currentIndexChanged, this, [this] { search(SearchTrigger::SortFieldChanged); });
    m_direction->Action = [this] {
        orderDirection_Action();
        return true;
    };

    setVisible(false);
}

// The bar's own methods accept a null database: a search then reports an empty list and the shown
// state is not stored.
void SearchFilterBar::setDatabase(SnippetsDatabase* database) {
    m_database = database;
    m_search->setAutocompleteSource(database);
}

bool SearchFilterBar::descending() const {
    return m_direction->currentState;
}

FilterControls SearchFilterBar::controls() const {
    // The date comes from m_selectedDate, not from the pop-up, whose text stays "Select Period…"
    // while a period picked in the dialog is in force.
    return {m_search->text(), m_scope->currentText(), m_selectedDate, m_order->currentText(), descending()};
}

void SearchFilterBar::search(SearchTrigger trigger) {
    runSearch(planSearch(trigger, controls()));
}

void SearchFilterBar::findSelectedText(const QString& selection) {
    const PlannedSearch plan = planSelectionSearch(selection);
    // Setting a non-empty text merely shows the clear button, so the plan has to be run
    // explicitly. m_selectedDate follows the plan so that later searches built from controls()
    // keep its date range.
    m_search->setText(plan.request.text);
    m_selectedDate = plan.request.dateRange;
    runSearch(plan);
}

void SearchFilterBar::runSearch(const PlannedSearch& plan) {
    if (m_settleEdits && !m_settleEdits()) {
        // The edit could not be stored: an older search still running must not refill the list either.
        cancelSearch();
        return;
    }
    // A library that could not be opened is never opened behind the window's back (it may be a pipe).
    if (!m_database || !m_database->isConnected()) {
        emit searchFinished({plan.request, {}, findNextAfter(plan, 0)});
        return;
    }
    // Kept in a member because the answer can arrive after this call has returned, and a repeated
    // search needs the same plan.
    m_runningPlan = plan;
    startSearch();
    if (answerWaitMilliseconds <= 0)
        return;
    if (const auto answer = m_worker->waitForAnswer(answerWaitMilliseconds))
        finishSearch(*answer);
}

void SearchFilterBar::startSearch() {
    // Read before the worker starts: a write on this connection from now on makes the count differ
    // when the answer comes.
    m_changesAtStart = m_database->totalChanges();
    m_runningTicket = m_worker->start(*m_database, m_runningPlan.request);
}

void SearchFilterBar::finishSearch(const SnippetSearchAnswer& answer) {
    // A running ticket of 0 means no search is awaited. If search 7 is replaced by search 8, a
    // late answer 7 fails this test and the list is left for 8.
    if (answer.ticket != m_runningTicket || !m_database)
        return;
    // The window wrote to the library while the search ran (a snippet deleted, say): its answer may be stale.
    if (m_database->totalChanges() != m_changesAtStart) {
        // The same plan runs again with a fresh count, so nothing is reported until an answer
        // arrives with no write in between.
        startSearch();
        return;
    }
    // Cleared before emitting: a receiver of searchFinished may start another search, whose ticket
    // must not be wiped afterwards.
    m_runningTicket = 0;
    // A library the second connection cannot open is still searched, on the store's own connection.
    if (!answer.rows) {
        // The leading :: picks the free function, which the member of the same name hides. Absent
        // rows mean the search failed; an empty list is a valid answer with no matches and takes
        // the path below.
        emit searchFinished(::runSearch(*m_database, m_runningPlan));
        return;
    }
    const QList<SnippetListEntry>& rows = *answer.rows;
    emit searchFinished({m_runningPlan.request, rows, findNextAfter(m_runningPlan, rows.size())});
}

bool SearchFilterBar::searchRunning() const {
    // The ticket is tested too, so a cancelled search no longer counts even if the worker is still
    // stopping.
    return m_runningTicket != 0 && m_worker->isBusy();
}

void SearchFilterBar::cancelSearch() {
    m_worker->cancel();
    // Zeroing the ticket also discards an answer already on its way. searchFinished is not
    // emitted, so receivers are not told to replace their list.
    m_runningTicket = 0;
}

int SearchFilterBar::answerWait() {
    return answerWaitMilliseconds;
}

void SearchFilterBar::setAnswerWait(int milliseconds) {
    // The value is file-wide and so shared by every bar; at zero or less runSearch does not wait,
    // and answers come through the worker's signal.
    answerWaitMilliseconds = milliseconds;
}

void SearchFilterBar::tSearch_TextChange(const QString& text) {
    if (!text.isEmpty()) {
        // isHidden() reports the button's own state, whereas isVisible() would also be false while
        // the bar itself is hidden. The button is thus placed once when text first appears, and
        // eventFilter moves it afterwards.
        if (m_clear->isHidden()) {
            placeClearButton();
            m_clear->setVisible(true);
        }
        return;
    }
    m_clear->setVisible(false);
    // An emptied field searches at once, whereas typing waits for Return, the Filter button or
    // another control.
    search(SearchTrigger::SearchFieldEmptied);
}

void SearchFilterBar::pmFilterDate_Change() {
    const QString item = m_date->currentText();
    if (item.compare(selectPeriod, Qt::CaseInsensitive) == 0) {
        // The modal run may outlive the bar (its window closed meanwhile).
        const QPointer<SearchFilterBar> self(this);
        const QString period = wDateSelection::selectPeriod(window());
        if (!self)
            return;
        m_selectedDate = period;
    } else {
        m_selectedDate = item;
    }
    search(SearchTrigger::DateChanged);
}

void SearchFilterBar::orderDirection_Action() {
    search(SearchTrigger::DirectionClicked);
}

void SearchFilterBar::placeClearButton() {
    const QRect field = m_search->geometry();
    // Both widgets are children of the bar, so the field's coordinates apply directly. A field at
    // x 100 and 200 wide puts the 20-wide button at 278, two pixels short of the field's end at
    // 300.
    m_clear->move(field.x() + field.width() - m_clear->width() - 2, field.center().y() - (m_clear->height() - 1) / 2);
    m_clear->raise();
}

bool SearchFilterBar::eventFilter(QObject* watched, QEvent* event) {
    // The field moves and grows with the bar; a shown clear button stays at its end.
    if (watched == m_search && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        !m_clear->isHidden())
        placeClearButton();
    // Escape belongs to the field only while a search runs; otherwise it goes where it always went.
    if (watched == m_search && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && searchRunning()) {
        // Accepting the ShortcutOverride makes Qt deliver Escape as an ordinary key press instead
        // of triggering a shortcut. Cancelling waits for that key press: done earlier,
        // searchRunning() would already be false and the press would go on to the field.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            cancelSearch();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void SearchFilterBar::showfilter(bool show) {
    m_shown = show;
    setVisible(show);
    if (m_database)
        m_database->setPreferenceFor(filterKey, show ? QStringLiteral("1") : QStringLiteral("0"));
}

void SearchFilterBar::applyFilterPreference() {
    if (!m_database)
        return;
    // An unset preference is recorded as "0" and the bar is left as it is. Another value goes
    // through showfilter, which writes it back in normal form: "yes" would show the bar and be
    // stored as "1".
    const QString value = m_database->getPreferenceFor(filterKey);
    if (value.isEmpty())
        m_database->setPreferenceFor(filterKey, QStringLiteral("0"));
    else
        showfilter(value != QLatin1String("0"));
}
