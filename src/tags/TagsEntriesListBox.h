#pragma once

#include <QStringList>
#include <QTreeWidget>
#include <functional>

// The tag list of the snippet in the editor: one text per row, sorted with letter case ignored. While it
// has the keyboard focus it answers Edit ▸ Delete, Copy and Paste itself, so tags can be removed, copied
// out as text and pasted in as rows.
class TagsEntriesListBox : public QTreeWidget {
    Q_OBJECT
public:
    explicit TagsEntriesListBox(QWidget* parent = nullptr);

    // Column 0 of every row, in list order: what a save stores.
    QStringList rowTexts() const;
    void setRows(const QStringList& texts);
    void addRow(const QString& text);
    int rowCount() const { return topLevelItemCount(); }
    // Index of the current row, -1 when there is none.
    int listIndex() const;

    // Ascending, letter case ignored.
    void sortRows();

    // Edit-menu handlers while the list has the focus; each reports the command handled.
    bool _editclear_Action();
    bool _editcopy_Action();
    bool _editpaste_Action();

    // The owner's answer for a key the list does not handle itself; true means the key is consumed.
    using KeyDownHandler = std::function<bool(QKeyEvent* event)>;
    void setKeyDownHandler(KeyDownHandler handler) { m_keyDown = std::move(handler); }

signals:
    // The texts that went to the clipboard, in clipboard order.
    void CopySelectedRows(const QStringList& rows);
    // Raised after a paste added its rows.
    void PasteRows();
    // Raised after Delete removed the selected rows (also when none was selected): the window marks
    // itself changed, without the changed mark of a typed edit.
    void RowsDeleted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    KeyDownHandler m_keyDown;
};

// Adds the text as a row unless a row holds it already, letter case ignored; true when it was added.
bool addRowIfMissing(TagsEntriesListBox* list, const QString& text);
