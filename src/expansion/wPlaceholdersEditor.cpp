#include "expansion/wPlaceholdersEditor.h"

#include "expansion/TypeAheadKeeper.h"
#include "ui/IdleLockTimer.h"
#include "ui/PictureCanvas.h"
#include "ui/Pictures.h"
#include "ui/ProgramServices.h"
#include "ui/QuitEnding.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Forward for Tab, backward for Shift+Tab, nothing for any other key; the keys QWidget moves the focus with.
std::optional<bool> tabDirection(const QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return std::nullopt;
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
        return false;
    if (key->key() == Qt::Key_Tab)
        return true;
    return std::nullopt;
}

} // namespace

// Value cells report every keystroke, and the one open editor can be committed before the rows are read:
// a value still being typed when a button is pressed (Return goes straight to the default button) is kept.
class PlaceholderCellDelegate : public QStyledItemDelegate {
public:
    PlaceholderCellDelegate(QObject* parent, std::function<void()> onTyping, std::function<void(bool)> onTab)
        : QStyledItemDelegate(parent), m_onTyping(std::move(onTyping)), m_onTab(std::move(onTab)) {
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
            if (editor == m_open)
                m_open = nullptr;
        });
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            connect(line, &QLineEdit::textEdited, this, [this] { m_onTyping(); });
        m_open = editor;
        return editor;
    }

    void commitOpenEditor() {
        if (m_open)
            emit commitData(m_open);
    }

    // The table would take Tab to the next cell, a placeholder's name that takes no text: the dialog moves it
    // to the next value instead, or on to the buttons. Escape ends the edit and keeps the value.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            if (const std::optional<bool> forward = tabDirection(static_cast<QKeyEvent*>(event))) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_onTab(*forward);
                return true;
            }
            // The item view would revert the value: what was typed stays, as it does on Tab.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // The view takes the focus back only from an editor that had it: typed ahead, before the dialog is
                // the active window, the focus would go on to a button once it is, and the keys after with it.
                if (QWidget* view = editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr)
                    view->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> m_onTyping;
    std::function<void(bool)> m_onTab;
    mutable QPointer<QWidget> m_open;
};

namespace {

constexpr int valueColumn = 1;

} // namespace

wPlaceholdersEditor::wPlaceholdersEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), lEntries(new QTableWidget(this)),
      bOk(new QPushButton(QStringLiteral("OK"), this)), lsample(new QPlainTextEdit(this)),
      btCopyToCliboard(new QPushButton(QStringLiteral("Copy to Clipboard"), this)), Canvas1(new PictureCanvas(this)),
      Label1(new QLabel(this)),
      m_cells(new PlaceholderCellDelegate(
          this, [this] { lEntries_CellTextChange(); }, [this](bool forward) { tabFromValue(forward); })),
      m_typeAhead(new TypeAheadKeeper(this)) {
    setObjectName(QStringLiteral("wPlaceholdersEditor"));
    setWindowTitle(QStringLiteral("Expansion Text"));
    setModal(true);
    setMinimumSize(600, 350);
    setMaximumSize(32000, 32000);
    resize(600, 441);

    lEntries->setObjectName(QStringLiteral("lEntries"));
    lEntries->setColumnCount(2);
    lEntries->setHorizontalHeaderLabels({QStringLiteral("Placeholder"), QStringLiteral("Text replacement")});
    // The value column takes what the key column leaves; neither can be dragged wider.
    lEntries->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    lEntries->horizontalHeader()->setSectionResizeMode(valueColumn, QHeaderView::Stretch);
    lEntries->horizontalHeader()->setHighlightSections(false);
    lEntries->verticalHeader()->hide();
    lEntries->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lEntries->verticalHeader()->setDefaultSectionSize(22);
    lEntries->setSelectionMode(QAbstractItemView::SingleSelection);
    lEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    lEntries->setDragDropMode(QAbstractItemView::NoDragDrop);
    lEntries->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lEntries->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lEntries->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                              QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    lEntries->setItemDelegateForColumn(valueColumn, m_cells);
    lEntries->setTabKeyNavigation(false);
    lEntries->setFixedHeight(107);
    lEntries->viewport()->installEventFilter(this);
    lEntries->installEventFilter(this);

    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    bOk->setAutoDefault(false);
    btCopyToCliboard->setObjectName(QStringLiteral("btCopyToCliboard"));
    btCopyToCliboard->setAutoDefault(false);

    lsample->setObjectName(QStringLiteral("lsample"));
    lsample->setReadOnly(true);
    // Keys typed into the sample would go nowhere.
    lsample->setFocusPolicy(Qt::NoFocus);
    lsample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont small = lsample->font();
    small.setPointSizeF(small.pointSizeF() - 2);
    lsample->setFont(small);

    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->setFixedSize(64, 64);
    Canvas1->setBackdrop(Pictures::Stamp());

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setTextInteractionFlags(Qt::NoTextInteraction);
    Label1->setText(QStringLiteral(
        "Use the following area as a refresher of the original text snippet contents, so you can get the idea about "
        "what are the expected values for the placeholders substitution process."));

    // Margins and gaps that put the controls where the dialog's drawing has them; the sample takes what the
    // window gains or loses, the list keeps its height at the bottom.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(Canvas1, 0, Qt::AlignTop);
    top->addWidget(Label1, 1, Qt::AlignTop);
    column->addLayout(top);
    column->addWidget(lsample, 1);
    column->addWidget(lEntries);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btCopyToCliboard);
    buttons->addStretch(1);
    buttons->addWidget(bOk);
    bOk->setMinimumWidth(80);
    btCopyToCliboard->setMinimumWidth(137);
    column->addLayout(buttons);

    setTabOrder(lEntries, bOk);
    setTabOrder(bOk, btCopyToCliboard);

    // A quit puts in the values typed so far, as OK does.
    QuitEnding::set(this, [this] { bOk_Action(); });
    connect(bOk, &QPushButton::clicked, this, &wPlaceholdersEditor::bOk_Action);
    connect(btCopyToCliboard, &QPushButton::clicked, this, &wPlaceholdersEditor::btCopyToCliboard_Action);
    connect(lEntries, &QTableWidget::itemSelectionChanged, this, &wPlaceholdersEditor::lEntries_Change);
    // A name takes no text: a click or an arrow that lands on one moves on to its value, so typing goes there.
    connect(lEntries, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row >= 0 && column != valueColumn)
            lEntries->setCurrentCell(row, valueColumn);
    });
}

wPlaceholdersEditor::~wPlaceholdersEditor() = default;

void wPlaceholdersEditor::Activate() {
    if (!SourceData || procesed)
        return;
    for (auto it = SourceData->cbegin(); it != SourceData->cend(); ++it) {
        const int row = lEntries->rowCount();
        lEntries->insertRow(row);
        auto* key = new QTableWidgetItem(it.key());
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        lEntries->setItem(row, 0, key);
        lEntries->setItem(row, valueColumn, new QTableWidgetItem(QString()));
    }
    procesed = true;
    // The user types the first value straight away: its editor is open before the dialog can take a key, since a
    // key the window system hands the dialog before that would go nowhere.
    if (lEntries->rowCount() > 0 && lEntries->isVisible())
        editValue(0);
}

void wPlaceholdersEditor::updatevalues() {
    // Keys typed before the answer still go into the values, unless one of them ends the dialog itself.
    const bool wasVisible = isVisible();
    m_typeAhead->handOverNow();
    if (wasVisible && !isVisible())
        return;
    m_cells->commitOpenEditor();
    for (int row = 0; row < lEntries->rowCount(); ++row) {
        const QTableWidgetItem* key = lEntries->item(row, 0);
        const QTableWidgetItem* value = lEntries->item(row, valueColumn);
        if (SourceData && key && SourceData->contains(key->text()))
            SourceData->insert(key->text(), value ? value->text() : QString());
    }
    procesed = false;
    // Hiding ends the modal run; the caller still reads the dialog before it closes it.
    done(copyToClipboard ? QDialog::Rejected : QDialog::Accepted);
}

void wPlaceholdersEditor::bOk_Action() {
    copyToClipboard = false;
    updatevalues();
}

void wPlaceholdersEditor::btCopyToCliboard_Action() {
    copyToClipboard = true;
    updatevalues();
}

void wPlaceholdersEditor::reject() {}

bool wPlaceholdersEditor::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        Activate();
    return QDialog::event(event);
}

void wPlaceholdersEditor::setVisible(bool visible) {
    // The keys typed straight after the Space that opened the dialog go into its values, after the first one's
    // editor has opened as the dialog shows.
    if (visible && !isVisible())
        m_typeAhead->open();
    QDialog::setVisible(visible);
    if (visible)
        m_typeAhead->handOver();
    else
        m_typeAhead->close();
}

void wPlaceholdersEditor::showEvent(QShowEvent* event) {
    // Where the window system never activates a window (offscreen), showing counts as its activation.
    Activate();
    QDialog::showEvent(event);
}

void wPlaceholdersEditor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Resizing();
}

bool wPlaceholdersEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lEntries->viewport() && event->type() == QEvent::Resize)
        lEntries->setColumnWidth(0, lEntries->viewport()->width() * 15 / 100);
    if (watched == lEntries && event->type() == QEvent::KeyPress) {
        if (const std::optional<bool> forward = tabDirection(static_cast<QKeyEvent*>(event))) {
            tabFromValue(*forward);
            return true;
        }
    }
    // Tabbed into from the buttons, the list opens the value at its near end, as a form's field would.
    if (watched == lEntries && event->type() == QEvent::FocusIn && lEntries->rowCount() > 0) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason)
            editValue(0);
        else if (reason == Qt::BacktabFocusReason)
            editValue(lEntries->rowCount() - 1);
    }
    return QDialog::eventFilter(watched, event);
}

void wPlaceholdersEditor::tabFromValue(bool forward) {
    const int row = lEntries->currentRow();
    const int next = row < 0 ? (forward ? 0 : lEntries->rowCount() - 1) : row + (forward ? 1 : -1);
    if (next >= 0 && next < lEntries->rowCount())
        editValue(next);
    else
        focusNextPrevChild(forward);
}

void wPlaceholdersEditor::editValue(int row) {
    QTableWidgetItem* value = lEntries->item(row, valueColumn);
    if (!value)
        return;
    lEntries->setFocus(Qt::OtherFocusReason);
    if (lEntries->currentItem() != value)
        lEntries->setCurrentItem(value); // becoming current opens its editor
    else
        lEntries->editItem(value);
}

void wPlaceholdersEditor::closeEvent(QCloseEvent* event) {
    // No close box: the user ends the dialog with one of its two buttons.
    event->ignore();
}

void wPlaceholdersEditor::lEntries_CellTextChange() {
    ProgramServices::restartIdleTimer();
}

void wPlaceholdersEditor::lEntries_Change() {
    ProgramServices::restartIdleTimer();
}

void wPlaceholdersEditor::Resizing() {
    ProgramServices::restartIdleTimer();
}
