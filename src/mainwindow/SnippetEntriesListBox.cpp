/*
 * Shows the snippets as a list and turns what the user does there into signals or questions to the
 * owner. A title edit runs from the delegate's createEditor, which records the editor, its row and
 * the old title, to closeEditor, which clears that record and reports the outcome. Keys and clicks
 * are offered to the owner's callbacks before the base class sees them. Drops are checked while
 * the drag moves and delivered only after the drop event has returned.
 */
#include "mainwindow/SnippetEntriesListBox.h"

#include "mainwindow/SnippetImport.h"
#include "mainwindow/SnippetListModel.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QUrl>
#include <limits>

// Makes the title editor and fixes the row height. As a friend of the list it writes the list's
// record of the open edit, which commitTitleEdit, edit, closeEditor and keyPressEvent rely on.
class SnippetTitleDelegate : public QStyledItemDelegate {
public:
    explicit SnippetTitleDelegate(SnippetEntriesListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("titleEditor"));
        editor->setFrame(false);
        editor->setFont(option.font);
        // A title is as long as the user made it; the field's default limit would cut it.
        editor->setMaxLength(std::numeric_limits<int>::max());
        const int row = index.row();
        SnippetEntriesListBox* list = m_list;
        // textEdited is raised by typing but not by setText, so filling the editor with the
        // current title does not raise CellTextChange.
        QObject::connect(editor, &QLineEdit::textEdited, list,
                         [list, row](const QString& text) { emit list->CellTextChange(row, text); });
        list->m_titleEditor = editor;
        list->m_editingRow = row;
        // Taken before anything is committed, so closeEditor can tell a changed title from an
        // untouched one.
        list->m_titleBeforeEdit = list->m_entries->titleAt(row);
        return editor;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), SnippetEntriesListBox::rowHeight};
    }

private:
    SnippetEntriesListBox* m_list;
};

namespace {

// Web addresses and other non-local URLs are skipped, so a dragged link gives an empty list and
// counts as text.
QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// Pressing Control alone is a key event too; without this test it would already scroll the list.
bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

} // namespace

SnippetEntriesListBox::SnippetEntriesListBox(QWidget* parent)
    : QListView(parent), m_entries(new SnippetListModel(this)) {
    setModel(m_entries);
    setItemDelegate(new SnippetTitleDelegate(this));
    // The view may measure one row for all, which holds because sizeHint gives each the same
    // height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // No click or key opens an editor by itself; editSelectedTitle starts the edit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideRight);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);

    QPalette colors = palette();
    colors.setColor(QPalette::Base, QColor(220, 222, 230));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colors.setColor(group, QPalette::Text, QColor(34, 34, 34));
        colors.setColor(group, QPalette::HighlightedText, QColor(34, 34, 34));
    }
    // The selected row keeps the highlight while the editor has the focus.
    colors.setColor(QPalette::Inactive, QPalette::Highlight, colors.color(QPalette::Active, QPalette::Highlight));
    setPalette(colors);
}

int SnippetEntriesListBox::ListIndex() const {
    // Selection is single, so the first row is the only one.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SnippetEntriesListBox::selectRow(int row) {
    // Any row outside the list clears the selection: with 3 rows, both -1 and 3 do.
    if (row < 0 || row >= m_entries->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    // Moves the current index along with the selection, so arrow keys continue from this row.
    selectionModel()->setCurrentIndex(m_entries->index(row), QItemSelectionModel::ClearAndSelect);
}

bool SnippetEntriesListBox::editSelectedTitle() {
    const int row = ListIndex();
    if (row < 0)
        return false;
    const QModelIndex index = m_entries->index(row);
    scrollTo(index);
    // The override below hides the base's one-argument edit, hence the qualified call; that one
    // still goes through the override.
    QListView::edit(index);
    return true;
}

void SnippetEntriesListBox::commitTitleEdit() {
    if (!m_titleEditor)
        return;
    // closeEditor resets m_titleEditor, so the pointer is kept here. Committing comes first,
    // because closeEditor compares the model's title with the old one.
    QWidget* editor = m_titleEditor;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool SnippetEntriesListBox::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A title edit already open is settled before another one starts.
    if (m_titleEditor && index.row() != m_editingRow)
        commitTitleEdit();
    return QListView::edit(index, trigger, event);
}

void SnippetEntriesListBox::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The record is copied and cleared before the base call, so anything that call sets off
    // already finds no edit open. An editor other than the recorded one gets row -1 and raises no
    // signal.
    const int row = editor == m_titleEditor ? m_editingRow : -1;
    const QString before = m_titleBeforeEdit;
    if (editor == m_titleEditor) {
        m_titleEditor = nullptr;
        m_editingRow = -1;
        m_titleBeforeEdit.clear();
    }
    const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache;
    // Tab ends the edit here; moving on to edit the next title would also move the selection.
    if (!cancelled)
        hint = QAbstractItemDelegate::NoHint;
    QListView::closeEditor(editor, hint);
    // The row number dates from the start of the edit; if the list has since become shorter,
    // nothing is reported.
    if (row < 0 || row >= m_entries->rowCount())
        return;
    // Changing "A" to "B" raises CellLostFocus; typing "A" again and leaving raises neither
    // signal.
    if (cancelled)
        emit CellEditCancelled(row);
    else if (m_entries->titleAt(row) != before)
        emit CellLostFocus(row);
}

void SnippetEntriesListBox::keyPressEvent(QKeyEvent* event) {
    // Keys the title editor let through (its Return, which also ends the edit) are not the list's.
    if (m_titleEditor) {
        event->ignore();
        return;
    }
    // While the list has rows, a Control combination ends here and reaches neither KeyDown nor the
    // base class.
    if ((event->modifiers() & Qt::ControlModifier) && !isModifierKey(event->key()) && m_entries->rowCount() > 0) {
        if (event->key() == Qt::Key_Up)
            selectRow(0);
        else if (event->key() == Qt::Key_Down)
            selectRow(m_entries->rowCount() - 1);
        // Asks for the row again, since Up or Down may just have moved the selection.
        if (const int row = ListIndex(); row >= 0)
            scrollTo(m_entries->index(row), QAbstractItemView::PositionAtTop);
        event->accept();
        return;
    }
    // The callback may be unset, so it is tested before the call.
    if (KeyDown && KeyDown(event)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void SnippetEntriesListBox::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The context menu works on the row under the pointer without moving the selection.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // A click the owner consumes never reaches the base class, which would select the row.
    if (event->button() == Qt::LeftButton && index.isValid() && CellClick &&
        CellClick(index.row(), event->modifiers())) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void SnippetEntriesListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // Alt with a double click is swallowed, so DoubleClick is not raised.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DoubleClick();
}

void SnippetEntriesListBox::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu menu(this);
    QAction* open = menu.addAction(QStringLiteral("Open in Separate Window"));
    open->setObjectName(QStringLiteral("OpenInSeparateWindow"));
    // The row is fixed before the menu opens, so the action keeps to it wherever the pointer goes.
    const int row = index.row();
    connect(open, &QAction::triggered, this, [this, row] { emit OpenRowWindow(row); });
    menu.exec(event->globalPos());
}

void SnippetEntriesListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // The base class updates its own state before the owner hears of the change.
    QListView::selectionChanged(selected, deselected);
    emit Change();
}

void SnippetEntriesListBox::startDrag(Qt::DropActions) {
    const int row = ListIndex();
    if (row < 0 || !DragRow)
        return;
    // QDrag takes ownership of the data. Only copying is offered, and the base class's drag, which
    // can remove moved rows, is not used.
    auto* data = new QMimeData;
    data->setText(DragRow(row));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

bool SnippetEntriesListBox::acceptsDrop(const QMimeData* data) const {
    if (!data)
        return false;
    // A file drag also carries its path as text; the files decide.
    const QStringList files = localFiles(data);
    if (!files.isEmpty())
        return SnippetImport::acceptsDrop(files);
    return data->hasText();
}

void SnippetEntriesListBox::dragEnterEvent(QDragEnterEvent* event) {
    // The list's own drags are refused, so a row dropped back here does not become a new snippet.
    if (event->source() != this && acceptsDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SnippetEntriesListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != this && acceptsDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SnippetEntriesListBox::dropEvent(QDropEvent* event) {
    // Checked again at the drop, with the same test as during the drag.
    if (event->source() == this || !acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // The mime data belongs to the drag and may be gone when the queued call runs, so files and
    // text are copied out now.
    const QStringList files = localFiles(event->mimeData());
    const QString text = files.isEmpty() ? event->mimeData()->text() : QString();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // New snippets may ask questions; the drag ends first.
    QMetaObject::invokeMethod(
        this, [this, files, text] { emit DropObject(files, text); }, Qt::QueuedConnection);
}
