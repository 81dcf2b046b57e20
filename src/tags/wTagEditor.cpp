/*
 * Loads the library's tags into editable rows, lets the user change them on screen and writes the
 * difference in one go. Event_Open fills originalTagsGroup and the rows, and each loaded row
 * carries its tag's id along; writeChanges later compares that first list with rows() and hands
 * the result to the store. Key presses in the list and in the entry field pass through eventFilter
 * before the widgets see them. The window frame is handled apart from the tags: once the dialog
 * has been shown, moves restart a timer, and done writes a frame that is still waiting.
 */
#include "tags/wTagEditor.h"

#include "store/SnippetsDatabase.h"
#include "tags/TagChanges.h"
#include "ui/PreviewWindowSupport.h"
#include "ui/QuitEnding.h"
#include "ui/UserMessage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString preferenceKey = QStringLiteral("tageditor");
constexpr int rowIdRole = Qt::UserRole;

// Callers test the result for null: without a store the list opens empty and OK ends in the error
// message.
SnippetsDatabase* library() {
    return PreviewWindowSupport::preferenceStore();
}

// Rows sort by their text with letter case ignored; texts that differ only in case keep one fixed order, so
// they do not swap places each time the list is sorted.
class TagRow : public QTreeWidgetItem {
public:
    explicit TagRow(const QString& text) : QTreeWidgetItem(QStringList{text}) {
        // A tree item is not editable by default, and without this flag the list's edit triggers
        // would open no editor.
        setFlags(flags() | Qt::ItemIsEditable);
    }
    bool operator<(const QTreeWidgetItem& other) const override {
        const int order = QString::compare(text(0), other.text(0), Qt::CaseInsensitive);
        // "Work" and "work" tie in the first comparison; the second goes by character code, where
        // "W" comes before "w", so "Work" stands above.
        return order != 0 ? order < 0 : text(0) < other.text(0);
    }
};
} // namespace

// In-place editing of a row: an edit that leaves the name empty keeps the old name.
class wTagEditor::NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Remembers the editor given to the view, so that commitOpenEditor can reach it later. The
    // member is mutable because this override is const, and guarded because the view deletes the
    // editor when editing ends.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        return editor;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 22};
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const auto* field = qobject_cast<QLineEdit*>(editor);
        // Trimming serves this test only: a name typed with spaces around it is stored with them.
        if (field && field->text().trimmed().isEmpty())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Takes the text of an editor that is still open, as if the user had pressed Return.
    void commitOpenEditor() {
        if (!m_editor)
            return;
        // The order matters: commitData makes the view call setModelData, so the rule for empty
        // names holds here too, and only then may closeEditor dismiss the editor. The member is
        // cleared first, so a second call finds nothing to commit.
        QWidget* editor = m_editor;
        m_editor = nullptr;
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    mutable QPointer<QWidget> m_editor;
};

// CustomizeWindowHint drops the default title bar buttons and only the title is put back, so the
// dialog shows no close button; Escape still cancels.
wTagEditor::wTagEditor(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("wTagEditor"));
    setWindowTitle(QStringLiteral("Tag Editor"));
    setWindowModality(Qt::ApplicationModal);

    Label1 = new QLabel(QStringLiteral("Add, modify or delete the tags to be used."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    // Its built height, so the list starts where it was drawn.
    Label1->setFixedHeight(20);

    lTagEntries = new QTreeWidget(this);
    lTagEntries->setObjectName(QStringLiteral("lTagEntries"));
    lTagEntries->setColumnCount(1);
    lTagEntries->setHeaderLabels({QStringLiteral("Tags")});
    lTagEntries->header()->setSectionsClickable(false);
    lTagEntries->header()->setSectionsMovable(false);
    lTagEntries->setRootIsDecorated(false);
    lTagEntries->setItemsExpandable(false);
    lTagEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lTagEntries->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::SelectedClicked);
    lTagEntries->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lTagEntries->setUniformRowHeights(true);
    m_delegate = new NameDelegate(lTagEntries);
    lTagEntries->setItemDelegate(m_delegate);
    lTagEntries->installEventFilter(this);

    bDelete = new QToolButton(this);
    bDelete->setObjectName(QStringLiteral("bDelete"));
    bDelete->setText(QStringLiteral("-"));
    bDelete->setFixedSize(32, 22);
    bDelete->setEnabled(false);

    tTag = new QLineEdit(this);
    tTag->setObjectName(QStringLiteral("tTag"));
    tTag->setFixedHeight(22);
    tTag->installEventFilter(this);

    bAdd = new QToolButton(this);
    bAdd->setObjectName(QStringLiteral("bAdd"));
    bAdd->setText(QStringLiteral("+"));
    bAdd->setFixedSize(32, 22);
    bAdd->setEnabled(false);

    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setAutoDefault(false);
    bCancel->setMinimumWidth(80);
    bCancel->setFixedHeight(20);

    bOk = new QPushButton(QStringLiteral("OK"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    bOk->setMinimumWidth(80);
    bOk->setFixedHeight(20);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(Label1);
    column->addWidget(lTagEntries, 1);
    auto* entryRow = new QHBoxLayout;
    entryRow->setSpacing(0);
    entryRow->addWidget(bDelete);
    entryRow->addWidget(tTag, 1);
    entryRow->addWidget(bAdd);
    column->addLayout(entryRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(12);
    buttonRow->addStretch(1);
    buttonRow->addWidget(bCancel);
    buttonRow->addWidget(bOk);
    column->addLayout(buttonRow);

    setTabOrder(lTagEntries, bOk);
    setTabOrder(bOk, bCancel);
    setTabOrder(bCancel, bDelete);
    setTabOrder(bDelete, bAdd);
    setTabOrder(bAdd, tTag);

    connect(lTagEntries, &QTreeWidget::itemSelectionChanged, this, &wTagEditor::lTagEntries_Change);
    connect(bOk, &QPushButton::clicked, this, &wTagEditor::updateTags);
    // A quit writes the changes as OK does; one the library refuses is not told, since nobody may be there.
    QuitEnding::set(this, [this] { done(writeChanges() ? Written : Cancelled); });
    connect(bCancel, &QPushButton::clicked, this, &wTagEditor::reject);
    connect(bDelete, &QToolButton::clicked, this, &wTagEditor::deleteSelectedRows);
    connect(bAdd, &QToolButton::clicked, this, &wTagEditor::bAdd_Action);
    connect(tTag, &QLineEdit::textChanged, this, &wTagEditor::tTag_TextChange);

    // Moves and resizes settle into one write of the frame.
    m_frameWriter.setSingleShot(true);
    m_frameWriter.setInterval(300);
    connect(&m_frameWriter, &QTimer::timeout, this, &wTagEditor::updatepreference);

    // The size used when no frame is stored. It has to be set before Event_Open, which fixes the
    // window at whatever size it then has.
    resize(398, 445);
    Event_Open();
}

wTagEditor::~wTagEditor() = default;

wTagEditor::Closing wTagEditor::run(QWidget* parent) {
    auto* editor = new wTagEditor(parent);
    // exec() deletes it afterwards, or its parent does if that goes first.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    return Closing(editor->exec());
}

void wTagEditor::Event_Open() {
    SnippetsDatabase* store = library();
    // Without a stored frame the dialog goes where it is placed on screen, and that frame is stored once shown.
    m_frameWasStored = store && !store->getPreferenceFor(preferenceKey).isEmpty();
    if (m_frameWasStored)
        PreviewWindowSupport::restoreFrame(this, preferenceKey);
    // The user cannot resize the dialog; the stored frame still sets its size.
    setFixedSize(size());

    originalTagsGroup = store ? store->retrieveAllTags() : QList<TagEntry>();
    for (const TagEntry& tag : std::as_const(originalTagsGroup)) {
        auto* row = new TagRow(tag.first);
        // The id stays with the row through renaming and sorting, so a changed text still belongs
        // to its old tag. Rows made by addTag lack this data and give an empty id.
        row->setData(0, rowIdRole, tag.second);
        lTagEntries->addTopLevelItem(row);
    }
    sortRows();
}

void wTagEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (opened)
        return;
    // storeFrame is called directly because updatepreference does nothing until opened is set.
    // Setting opened last also keeps the move and resize events of the first placement from
    // starting the timer.
    if (!m_frameWasStored)
        PreviewWindowSupport::storeFrame(this, preferenceKey);
    opened = true;
}

void wTagEditor::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (opened)
        m_frameWriter.start();
}

void wTagEditor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (opened)
        m_frameWriter.start();
}

void wTagEditor::updatepreference() {
    if (opened)
        PreviewWindowSupport::storeFrame(this, preferenceKey);
}

// Accept, reject and a quit all end here. A frame write still waiting for its 300 ms is made now,
// since the dialog may be gone before the timer fires; stopping the timer first prevents a second
// write.
void wTagEditor::done(int result) {
    if (m_frameWriter.isActive()) {
        m_frameWriter.stop();
        updatepreference();
    }
    QDialog::done(result);
}

// Reads the items only, so text in an editor that is still open is not included; writeChanges
// commits that editor before it calls this.
QList<TagEntry> wTagEditor::rows() const {
    QList<TagEntry> entries;
    entries.reserve(lTagEntries->topLevelItemCount());
    for (int i = 0; i < lTagEntries->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lTagEntries->topLevelItem(i);
        entries.append({row->text(0), row->data(0, rowIdRole).toString()});
    }
    return entries;
}

// The entry field must hold text as well, whatever is passed in. When a row already has the text,
// the field keeps it for the user to alter; it is cleared only after a row was added.
void wTagEditor::addTag(const QString& text) {
    if (tTag->text().isEmpty() || text.trimmed().isEmpty())
        return;
    for (int i = lTagEntries->topLevelItemCount() - 1; i >= 0; --i) {
        if (QString::compare(lTagEntries->topLevelItem(i)->text(0), text, Qt::CaseInsensitive) == 0)
            return;
    }
    lTagEntries->addTopLevelItem(new TagRow(text));
    tTag->clear();
    sortRows();
}

// Runs from the last row up because taking a row out shifts those below it. With rows 1 and 2
// selected, a downward walk would remove row 1, go on to index 2 and so miss the old row 2, now at
// index 1.
void wTagEditor::deleteSelectedRows() {
    for (int i = lTagEntries->topLevelItemCount() - 1; i >= 0; --i) {
        if (lTagEntries->topLevelItem(i)->isSelected())
            delete lTagEntries->takeTopLevelItem(i);
    }
}

bool wTagEditor::writeChanges() {
    // A name still being typed in a row counts, as it would after Return.
    m_delegate->commitOpenEditor();
    SnippetsDatabase* store = library();
    // The comparison starts from the tags as they were loaded, which a failed write leaves
    // unchanged, so pressing OK again works out the full set of changes anew.
    return store && TagChanges::between(originalTagsGroup, rows()).writeTo(*store);
}

void wTagEditor::updateTags() {
    if (writeChanges()) {
        done(Written);
        return;
    }
    // Nothing was written: the user's changes stay on screen to try again or cancel.
    UserMessage::show(QStringLiteral("Save Error\n\nThe tag changes could not be written to the library, so none "
                                     "of them was made."),
                      this);
}

// Runs after loading and after a tag is added, but not after a rename: a renamed row keeps its
// place until the next tag is added. The order comes from TagRow's operator<.
void wTagEditor::sortRows() {
    lTagEntries->sortItems(0, Qt::AscendingOrder);
}

void wTagEditor::lTagEntries_Change() {
    bDelete->setEnabled(!lTagEntries->selectedItems().isEmpty());
}

// Answers true only when a row was removed, so Backspace with nothing selected goes on to the
// list's own handling.
bool wTagEditor::lTagEntries_KeyDown(int key) {
    if (key != Qt::Key_Backspace)
        return false;
    // Only the first selected row goes, even when several are selected.
    for (int i = 0; i < lTagEntries->topLevelItemCount(); ++i) {
        if (lTagEntries->topLevelItem(i)->isSelected()) {
            delete lTagEntries->takeTopLevelItem(i);
            return true;
        }
    }
    return false;
}

void wTagEditor::bAdd_Action() {
    if (!tTag->text().isEmpty())
        addTag(tTag->text());
}

// Return is consumed while the field holds text, even if addTag finds a duplicate; otherwise it
// would go on to the default button OK and close the dialog. With an empty field it is passed on.
bool wTagEditor::tTag_KeyDown(int key) {
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || tTag->text().isEmpty())
        return false;
    addTag(tTag->text());
    return true;
}

void wTagEditor::tTag_TextChange() {
    bAdd->setEnabled(!tTag->text().isEmpty());
}

bool wTagEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so that Enter on the number pad counts as a plain key.
        // With Shift, Ctrl or Alt held, the key is left to the widget.
        const bool bare = !(key->modifiers() & ~Qt::KeypadModifier);
        if (watched == lTagEntries && bare && lTagEntries_KeyDown(key->key()))
            return true;
        if (watched == tTag && bare && tTag_KeyDown(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
