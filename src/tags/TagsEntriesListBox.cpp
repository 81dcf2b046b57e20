/*
 * Shows tags as a flat one-column list and handles its keyboard, clipboard and delete commands.
 * The widget's items are the only copy of the tags: rowTexts reads them out, and the duplicate
 * check and the sort apply TagRules to their text. The edit commands change the rows or the
 * clipboard first and emit their signal afterwards, so a directly connected receiver sees the
 * finished result.
 */
#include "tags/TagsEntriesListBox.h"

#include "tags/TagRules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

// sortItems compares rows through this operator, so a row has to be a TagItem for letter case to
// be ignored. addRow creates them.
class TagItem : public QTreeWidgetItem {
public:
    explicit TagItem(const QString& text) { setText(0, text); }
    bool operator<(const QTreeWidgetItem& other) const override {
        return TagRules::sortsBefore(text(0), other.text(0));
    }
};

bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

} // namespace

TagsEntriesListBox::TagsEntriesListBox(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderLabels({tr("Tags")});
    header()->setSectionsClickable(false);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QStringList TagsEntriesListBox::rowTexts() const {
    QStringList texts;
    texts.reserve(topLevelItemCount());
    for (int row = 0; row < topLevelItemCount(); ++row)
        texts.append(topLevelItem(row)->text(0));
    return texts;
}

// clear() deletes the old items. The new texts are added without a duplicate check, so repeated
// tags in the input stay repeated.
void TagsEntriesListBox::setRows(const QStringList& texts) {
    clear();
    for (const QString& text : texts)
        addRow(text);
}

void TagsEntriesListBox::addRow(const QString& text) {
    addTopLevelItem(new TagItem(text));
}

// The current item can be deselected, for instance by a Ctrl click, and then the result is -1 as
// if there were no current row.
int TagsEntriesListBox::listIndex() const {
    QTreeWidgetItem* item = currentItem();
    return item && item->isSelected() ? indexOfTopLevelItem(item) : -1;
}

void TagsEntriesListBox::sortRows() {
    sortItems(0, Qt::AscendingOrder);
}

// The signal goes out and the result is true even when no row was selected.
bool TagsEntriesListBox::_editclear_Action() {
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        if (topLevelItem(row)->isSelected())
            delete takeTopLevelItem(row);
    }
    emit RowsDeleted();
    return true;
}

bool TagsEntriesListBox::_editcopy_Action() {
    // Bottom row first, as the list has always copied.
    QStringList copied;
    // With a, b and c listed and a and c selected, the clipboard gets "c", a line break, then "a".
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        if (topLevelItem(row)->isSelected())
            copied.append(topLevelItem(row)->text(0));
    }
    QGuiApplication::clipboard()->setText(TagRules::joinCopiedTags(copied));
    emit CopySelectedRows(copied);
    return true;
}

bool TagsEntriesListBox::_editpaste_Action() {
    // The check runs against the list as it grows, so pasting "Red" and "red" on two lines adds
    // just "Red". New rows go to the end, unsorted.
    for (const QString& tag : TagRules::splitPastedText(QGuiApplication::clipboard()->text()))
        addRowIfMissing(this, tag);
    emit PasteRows();
    return true;
}

void TagsEntriesListBox::keyPressEvent(QKeyEvent* event) {
    // Pressing a modifier on its own goes straight to the tree, so the key handler below is not
    // called for it.
    if (isModifierKey(event->key())) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    // While the list has rows, a key with Ctrl held ends here, whether or not it is an arrow, and
    // reaches neither the handler nor the tree. In an empty list it falls through.
    if ((event->modifiers() & Qt::ControlModifier) && topLevelItemCount() > 0) {
        // An explicit command: with Ctrl held, the view's own choice would add to the selection.
        const auto selectRow = [this](int row) {
            selectionModel()->setCurrentIndex(indexFromItem(topLevelItem(row)), QItemSelectionModel::ClearAndSelect);
        };
        if (event->key() == Qt::Key_Up)
            selectRow(0);
        else if (event->key() == Qt::Key_Down)
            selectRow(topLevelItemCount() - 1);
        if (QTreeWidgetItem* selected = currentItem(); selected && selected->isSelected())
            scrollToItem(selected, QAbstractItemView::PositionAtTop);
        event->accept();
        return;
    }
    // The installed handler comes before the delete keys, so it can claim Backspace or Delete by
    // returning true.
    if (m_keyDown && m_keyDown(event)) {
        event->accept();
        return;
    }
    // Edit ▸ Delete's key belongs to the focused list, not to a window-wide shortcut.
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && event->modifiers() == Qt::NoModifier) {
        _editclear_Action();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The text is compared and stored as given, so callers trim it first; otherwise "red " would count
// as different from "red".
bool addRowIfMissing(TagsEntriesListBox* list, const QString& text) {
    if (TagRules::containsTag(list->rowTexts(), text))
        return false;
    list->addRow(text);
    return true;
}
