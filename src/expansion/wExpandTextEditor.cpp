/*
 * Runs the modal dialog in which the user edits text expansions: a list of titles on the left, and
 * the fields of the selected expansion beside it. Each list row carries its record's ID, and
 * lastID names the record whose contents the fields show, or is empty when a save must write
 * nothing. A selection change first saves the fields under lastID, then loads the newly selected
 * record and moves lastID on to it. Adding, pressing OK and a close by the program save the same
 * way, while deleting empties lastID first. The window's frame is kept as a preference and written
 * again as the window moves or resizes.
 */
#include "expansion/wExpandTextEditor.h"

#include "expansion/ExpansionTextHighlighter.h"
#include "expansion/LeadingNumber.h"
#include "store/SnippetsDatabase.h"
#include "ui/IdleLockTimer.h"
#include "ui/ProgramServices.h"
#include "ui/UserMessage.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

namespace {

const QString preferenceKey = QStringLiteral("textExpander");
// The dialog deletes itself on close, and this pointer then turns null by itself, so a later
// instance() builds a fresh dialog instead of returning a dead one.
QPointer<wExpandTextEditor> current;

QLabel* boldLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Starts disabled, as there is no record to edit until lEntries_Change finds a selected row and
// enables the fields.
QLineEdit* field(const char* name, QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(QLatin1String(name));
    line->setEnabled(false);
    return line;
}

} // namespace

wExpandTextEditor* wExpandTextEditor::instance() {
    if (!current)
        current = new wExpandTextEditor;
    return current;
}

// Unlike instance(), this creates nothing, so the result is null while no editor exists.
wExpandTextEditor* wExpandTextEditor::existingInstance() {
    return current;
}

wExpandTextEditor::wExpandTextEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), lEntries(new QTreeWidget(this)),
      Label1(boldLabel(QStringLiteral("Name"), "Label1", this)), tName(field("tName", this)),
      tShortCut(field("tShortCut", this)), Label2(boldLabel(QStringLiteral("Expansion Shortcut"), "Label2", this)),
      bOK(new QPushButton(QStringLiteral("OK"), this)), bDelete(new QPushButton(QStringLiteral("Delete"), this)),
      bAdd(new QPushButton(QStringLiteral("Add"), this)), Placard1(new QFrame(this)), Label4(new QLabel(Placard1)),
      tExpandedText(new QPlainTextEdit(Placard1)), m_highlighter(nullptr) {
    setObjectName(QStringLiteral("wExpandTextEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Text Expander Editor"));
    setModal(true);
    // The user cannot resize the window; only a stored frame, applied by applyFrame, gives it
    // another size.
    setFixedSize(builtWidth, builtHeight);

    lEntries->setObjectName(QStringLiteral("lEntries"));
    lEntries->setColumnCount(1);
    lEntries->setHeaderLabels({QStringLiteral("Items")});
    lEntries->header()->setSectionsMovable(false);
    lEntries->setRootIsDecorated(false);
    lEntries->setItemsExpandable(false);
    lEntries->setSelectionMode(QAbstractItemView::SingleSelection);
    lEntries->setDragDropMode(QAbstractItemView::NoDragDrop);
    lEntries->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    bOK->setObjectName(QStringLiteral("bOK"));
    // Return presses OK. The other two buttons have autoDefault off, so neither takes over as the
    // default button when it gets the focus.
    bOK->setDefault(true);
    bDelete->setObjectName(QStringLiteral("bDelete"));
    bDelete->setEnabled(false);
    bDelete->setAutoDefault(false);
    bAdd->setObjectName(QStringLiteral("bAdd"));
    bAdd->setAutoDefault(false);

    Placard1->setObjectName(QStringLiteral("Placard1"));
    Placard1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    QFont small = Label4->font();
    small.setPointSizeF(small.pointSizeF() - 2);
    Label4->setFont(small);
    Label4->setText(
        QStringLiteral("Use '$' followed by a number, in the range 1-9, as text placeholder for replacement "
                       "during expansion. For example: $1.\n\n"
                       "{time} will expand to current time.\n"
                       "{date} will expand to current date."));
    tExpandedText->setObjectName(QStringLiteral("tExpandedText"));
    // Tab moves the focus on along the tab order instead of typing a tab character into the
    // expansion.
    tExpandedText->setTabChangesFocus(true);
    tExpandedText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tExpandedText->setEnabled(false);
    ProgramServices* program = ProgramServices::instance();
    m_highlighter =
        new ExpansionTextHighlighter(tExpandedText->document(), program ? program->verbatixColorizer() : nullptr);

    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Lays the controls out for the built size now; resizeEvent lays them out again when a stored
    // frame makes the window larger.
    placeControls(size());

    setTabOrder(lEntries, tName);
    setTabOrder(tName, tShortCut);
    setTabOrder(tShortCut, bOK);
    setTabOrder(bOK, bDelete);
    setTabOrder(bDelete, bAdd);
    setTabOrder(bAdd, tExpandedText);

    // The filter sees a key before the shortcut field does, which lets it keep a space from ever
    // being typed there.
    tShortCut->installEventFilter(this);
    connect(lEntries, &QTreeWidget::itemSelectionChanged, this, &wExpandTextEditor::lEntries_Change);
    connect(tName, &QLineEdit::textChanged, this, &wExpandTextEditor::tName_TextChange);
    connect(tExpandedText, &QPlainTextEdit::textChanged, this, &wExpandTextEditor::tExpandedText_TextChange);
    connect(bOK, &QPushButton::clicked, this, &wExpandTextEditor::bOK_Action);
    connect(bDelete, &QPushButton::clicked, this, &wExpandTextEditor::bDelete_Action);
    connect(bAdd, &QPushButton::clicked, this, &wExpandTextEditor::bAdd_Action);

    // Comes after the connections, because selecting the first row must reach lEntries_Change for
    // its record to be loaded.
    Event_Open();
}

wExpandTextEditor::~wExpandTextEditor() = default;

// May be null, so each caller checks the result before using it.
SnippetsDatabase* wExpandTextEditor::database() const {
    return ProgramServices::library();
}

void wExpandTextEditor::Event_Open() {
    SnippetsDatabase* store = database();
    const QString stored = store ? store->getPreferenceFor(preferenceKey) : QString();
    // Without a stored frame, the frame is stored once the window is shown where it was placed.
    if (!stored.isEmpty())
        applyFrame(stored);

    lEntries->clear();
    if (store) {
        for (const auto& [title, rowID] : store->getAllExpandedRecords()) {
            // The ID travels with the row, so lookups do not depend on the title, which changes as
            // the name is typed.
            auto* row = new QTreeWidgetItem(lEntries, {title});
            row->setData(0, Qt::UserRole, rowID);
        }
    }
    if (lEntries->topLevelItemCount() > 0)
        lEntries->setCurrentItem(lEntries->topLevelItem(0));

    // Until this is set updatePreference does nothing, so moves and resizes made while the stored
    // frame is applied are not written back.
    opened = true;
}

void wExpandTextEditor::applyFrame(const QString& stored) {
    // Its built size is its smallest; a window without close box or Cancel that opened out of reach could
    // never be closed, so the shared rule brings it back onto a screen.
    setMinimumSize(builtWidth, builtHeight);
    // The constructor fixed the size, which would hold the window at its built size; the limits
    // are opened for the restore, and the size that results is then fixed again.
    setMaximumSize(32000, 32000);
    WindowPlacement::restore(this, stored, QRect(pos(), QSize(builtWidth, builtHeight)));
    setFixedSize(size());
}

void wExpandTextEditor::updatePreference() {
    // A hidden window has not been placed yet.
    if (!opened || !isVisible())
        return;
    if (SnippetsDatabase* store = database())
        store->setPreferenceFor(preferenceKey, WindowPlacement::frameText(this));
}

QTreeWidgetItem* wExpandTextEditor::selectedRow() const {
    const QList<QTreeWidgetItem*> rows = lEntries->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

void wExpandTextEditor::setFieldsEnabled(bool enabled) {
    tName->setEnabled(enabled);
    tShortCut->setEnabled(enabled);
    tExpandedText->setEnabled(enabled);
}

// The save must come first: the fields still show the previous expansion and lastID still names
// it. With A shown and B clicked, A's fields are saved under A's ID, B's record fills the fields,
// and only then does lastID become B's ID.
void wExpandTextEditor::lEntries_Change() {
    updateRecord();
    QTreeWidgetItem* row = selectedRow();
    bDelete->setEnabled(row != nullptr);
    setFieldsEnabled(row != nullptr);
    // With no row selected the fields keep what they show, and lastID still names it.
    if (!row)
        return;

    const QString rowID = row->data(0, Qt::UserRole).toString();
    SnippetsDatabase* store = database();
    const std::optional<Dictionary> record = store ? store->getExpandedTextRecordForID(rowID) : std::nullopt;
    if (!record) {
        // Gone from the library: nothing to show, and no save may land on the expansion shown before.
        lastID.clear();
        setFieldsEnabled(false);
        return;
    }
    // This fires tName_TextChange, which writes the loaded title into the row; the new row is
    // already the selected one, so the previous row keeps its own title.
    tName->setText(record->value(QStringLiteral("Title")).toString());
    tShortCut->setText(record->value(QStringLiteral("Shortcut")).toString());
    tExpandedText->setPlainText(record->value(QStringLiteral("Expanded Text")).toString());
    // The length is taken from the document as it now stands, since the caret position has to fit
    // that text.
    const QString text = tExpandedText->toPlainText();
    const int stored = leadingInt(record->value(QStringLiteral("Cursor position")).toString());
    QTextCursor caret = tExpandedText->textCursor();
    // A stored -1 means the end of the text. In a text of 10 characters, -1 gives 10, 4 stays 4,
    // and 25 is cut back to 10.
    caret.setPosition(stored == -1 ? int(text.size()) : std::clamp(stored, 0, int(text.size())));
    tExpandedText->setTextCursor(caret);
    lastID = rowID;
}

// Writes all the fields each time it is called, whether or not they changed, and does nothing
// while lastID is empty.
void wExpandTextEditor::updateRecord() {
    if (lastID.isEmpty())
        return;
    const QString text = tExpandedText->toPlainText();
    // With a selection, its start is what gets saved: characters 3 to 7 selected in a text of 10
    // store 3.
    const int caret = tExpandedText->textCursor().selectionStart();
    // A caret at the end is stored as -1, so it comes back at the end. An empty text also gives
    // -1, as caret and length are both 0.
    const QString cursor = caret == text.size() ? QStringLiteral("-1") : QString::number(caret);
    if (SnippetsDatabase* store = database())
        store->updateExpansionRecord(tName->text(), tShortCut->text(), text, cursor, lastID);
}

void wExpandTextEditor::addrecord() {
    updateRecord();
    SnippetsDatabase* store = database();
    const std::optional<RecordListEntry> entry = store ? store->newExpansionRecord() : std::nullopt;
    if (!entry)
        return;
    auto* row = new QTreeWidgetItem(lEntries, {entry->first});
    // The ID must be on the row before the row becomes current, because lEntries_Change reads it
    // at once to load the new record.
    row->setData(0, Qt::UserRole, entry->second);
    lEntries->setCurrentItem(row);
    lEntries->scrollToItem(row);
}

void wExpandTextEditor::deleteRecord() {
    // When the selected row's record was already gone from the library, lastID is empty and only
    // the row is removed.
    if (!lastID.isEmpty()) {
        if (SnippetsDatabase* store = database())
            store->deleteExpansionRecordWithID(lastID);
    }
    // Forgotten before the row goes, so the selection change writes nothing to the removed expansion.
    lastID.clear();
    if (QTreeWidgetItem* row = selectedRow()) {
        // Without this the list would select the next row itself, and load and later overwrite it.
        lEntries->clearSelection();
        lEntries->setCurrentItem(nullptr);
        // Taking the item out of the tree hands over its ownership, so the unique_ptr destroys it
        // at the end of this block.
        std::unique_ptr<QTreeWidgetItem> removed(lEntries->takeTopLevelItem(lEntries->indexOfTopLevelItem(row)));
    }
    // Cleared only after the row is gone: tName_TextChange then finds no selected row whose title
    // it would blank.
    tName->clear();
    tShortCut->clear();
    tExpandedText->clear();
}

// Keeps the row's title in step with each change of the name; the library gets it only with the
// next updateRecord().
void wExpandTextEditor::tName_TextChange() {
    ProgramServices::restartIdleTimer();
    if (QTreeWidgetItem* row = selectedRow())
        row->setText(0, tName->text());
}

// Returning true makes eventFilter swallow the key, so the space never reaches the field.
bool wExpandTextEditor::tShortCut_KeyDown(const QString& key) {
    if (key != QLatin1String(" "))
        return false;
    UserMessage::show(QStringLiteral("Shortcut definition error:\n\n"
                                     "Can't use the 'Space' character as part of a shortcut definition."),
                      this);
    return true;
}

void wExpandTextEditor::bOK_Action() {
    // An empty shortcut is refused only while a row is selected; with an empty list, or after a
    // deletion, OK still closes the dialog.
    if (tShortCut->text().isEmpty() && selectedRow()) {
        UserMessage::show(QStringLiteral("Shortcut field error\n\nEmpty Expansion shortcut definition."), this);
        return;
    }
    updateRecord();
    // Ends the opener's modal wait; the window is destroyed with it.
    accept();
}

void wExpandTextEditor::bDelete_Action() {
    deleteRecord();
}

void wExpandTextEditor::bAdd_Action() {
    addrecord();
}

void wExpandTextEditor::tExpandedText_TextChange() {
    // The highlighter colours the tokens of the changed text itself.
    ProgramServices::restartIdleTimer();
}

// QDialog calls this on Escape. Doing nothing keeps the dialog open, so Escape can neither close
// it nor discard edits.
void wExpandTextEditor::reject() {}

// Both ways out, accept() from OK and closeEvent, come through here after saving, so the program
// is told of the change when the library already holds the last edits.
void wExpandTextEditor::done(int result) {
    QDialog::done(result);
    if (ProgramServices* program = ProgramServices::instance())
        program->expansionsChanged();
}

bool wExpandTextEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tShortCut && event->type() == QEvent::KeyPress) {
        const QString key = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as the arrows or Shift alone, skip the check and go on to the
        // field.
        if (!key.isEmpty() && tShortCut_KeyDown(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void wExpandTextEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Before the window is mapped: its frame is stored once the platform has placed it.
    QTimer::singleShot(0, this, &wExpandTextEditor::updatePreference);
}

void wExpandTextEditor::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    ProgramServices::restartIdleTimer();
    updatePreference();
}

// Controls keep the places they were designed at; a larger window (a stored frame) widens the list,
// the placard and the text area and moves the buttons along the bottom edge.
void wExpandTextEditor::placeControls(const QSize& area) {
    // Both are 0 at the built size. A window 100 wider gives dw 100: the placard becomes 555 wide,
    // the text area 515, and OK moves from 574 to 674.
    const int dw = area.width() - builtWidth;
    const int dh = area.height() - builtHeight;
    lEntries->setGeometry(20, 20, 168, 427 + dh);
    Label1->setGeometry(200, 20, std::max(114, Label1->sizeHint().width()), 20);
    Label2->setGeometry(200, 53, std::max(124, Label2->sizeHint().width()), 20);
    tName->setGeometry(336, 19, 318, 22);
    tShortCut->setGeometry(336, 52, 318, 22);
    // The placard ends at 95 + 352 = 447 and the list at 20 + 427 = 447; adding dh to both heights
    // keeps their bottom edges level.
    Placard1->setGeometry(200, 95, 455 + dw, 352 + dh);
    // Inside the placard, which stands at 200, 95.
    Label4->setGeometry(20, 20, 340, 70);
    tExpandedText->setGeometry(20, 106, 415 + dw, 226 + dh);
    // Buttons grow to the platform's height upwards, keeping the bottom edge of the design.
    const auto bottomRow = [dh](QPushButton* button, int left) {
        // The top is worked out from the fixed bottom edge at 484 + dh: a button needing a height
        // of 30 starts at 454, and one needing only 16 gets 20 and starts at 464.
        const int height = std::max(20, button->sizeHint().height());
        button->setGeometry(left, 484 + dh - height, std::max(80, button->sizeHint().width()), height);
    };
    bottomRow(bDelete, 20);
    bottomRow(bAdd, 112);
    bottomRow(bOK, 574 + dw);
}

void wExpandTextEditor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls(event->size());
    ProgramServices::restartIdleTimer();
    updatePreference();
}

void wExpandTextEditor::closeEvent(QCloseEvent* event) {
    // No close box: the window manager's close is refused. A close by the program (quitting) still keeps
    // the edits of the expansion shown.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    // Unlike OK, this saves without asking for a shortcut, so no message box holds up the
    // program's own close.
    updateRecord();
    done(QDialog::Accepted);
    event->accept();
}
