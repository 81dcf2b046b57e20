#pragma once

#include <QListView>
#include <QPointer>
#include <functional>

class SnippetListModel;

// The main window's snippet list: one row per snippet, titles edited in place, single selection. It takes
// Control with Up or Down (first or last row) itself, hands other keys, clicks, drops and drags to its owner,
// and says when the selection changed, including when a refill cleared it.
class SnippetEntriesListBox : public QListView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 25;

    explicit SnippetEntriesListBox(QWidget* parent = nullptr);

    SnippetListModel* entries() const { return m_entries; }

    // True while the window itself fills the editor; its text changes then mark nothing.
    bool DoingChanges = false;

    // The selected row, or -1.
    int ListIndex() const;
    // Selects a row (which raises Change), or clears the selection with -1.
    void selectRow(int row);
    // Starts editing the selected row's title; false when no row is selected.
    bool editSelectedTitle();
    // Ends an open title edit, keeping what was typed, so that it is settled before anything else moves.
    void commitTitleEdit();
    bool isEditingTitle() const { return m_titleEditor != nullptr; }

    // The owner's answers: a key the list does not take itself (true = consumed), a click with its modifiers
    // (true = consumed, the selection stays), and the text a drag of a row carries.
    std::function<bool(QKeyEvent* event)> KeyDown;
    std::function<bool(int row, Qt::KeyboardModifiers modifiers)> CellClick;
    std::function<QString(int row)> DragRow;

signals:
    void Change();
    void DoubleClick();
    void CellTextChange(int row, const QString& text);
    // A title edit ended with a changed title; or was cancelled (Escape), leaving the title as it was.
    void CellLostFocus(int row);
    void CellEditCancelled(int row);
    // Local files of the drop, and its text when it has no files; raised once the drop has finished.
    void DropObject(const QStringList& files, const QString& text);
    // "Open in Separate Window" from the row's context menu.
    void OpenRowWindow(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class SnippetTitleDelegate;
    bool acceptsDrop(const QMimeData* data) const;

    SnippetListModel* m_entries;
    QPointer<QWidget> m_titleEditor;
    int m_editingRow = -1;
    QString m_titleBeforeEdit;
};
