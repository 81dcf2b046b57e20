#pragma once

#include "store/StoreTypes.h"

#include <QDialog>
#include <QList>
#include <QTimer>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QPushButton;
class QToolButton;

// "Tag Editor": every tag of the library in one list, where the user adds, renames and deletes tags.
// Changes stay on screen until OK writes them to the library (deletions, renames, new tags); Cancel
// writes nothing. Closing destroys the dialog, so each use starts from the library's tags again.
class wTagEditor : public QDialog {
    Q_OBJECT
public:
    // How the dialog ended; exec() answers one of these.
    enum Closing { Cancelled = QDialog::Rejected, Written = QDialog::Accepted };

    explicit wTagEditor(QWidget* parent = nullptr);
    ~wTagEditor() override;

    // Shows a new tag editor modally over parent and returns once it has closed. Whatever the answer, tag
    // texts shown elsewhere may be stale: the caller reloads them.
    static Closing run(QWidget* parent);

    // The tags as the library gave them when the dialog opened: text and row id, in the library's order.
    QList<TagEntry> originalTagsGroup;
    // Set once the dialog has opened; the frame is stored only from then on.
    bool opened = false;

    QTreeWidget* lTagEntries;
    QPushButton* bOk;
    QPushButton* bCancel;
    QToolButton* bDelete;
    QToolButton* bAdd;
    QLineEdit* tTag;
    QLabel* Label1;

    // Adds a row with this text, unless the text is empty or a row already has it (letter case ignored).
    void addTag(const QString& text);
    void deleteSelectedRows();
    // Stores the frame under "tageditor" once the dialog has opened.
    void updatepreference();
    // OK: writes the staged changes, all or none, and closes the dialog; after a failure it stays open.
    void updateTags();

    // The rows from top to bottom: text and row id (empty for a row added here).
    QList<TagEntry> rows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void Event_Open();
    // Writes the staged changes, all or none; false when the library took none.
    bool writeChanges();
    void lTagEntries_Change();
    bool lTagEntries_KeyDown(int key);
    void bAdd_Action();
    bool tTag_KeyDown(int key);
    void tTag_TextChange();
    void sortRows();

    class NameDelegate;
    NameDelegate* m_delegate;
    QTimer m_frameWriter;
    bool m_frameWasStored = false;
};
