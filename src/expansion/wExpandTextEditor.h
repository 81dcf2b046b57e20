#pragma once

#include <QDialog>
#include <QString>

class ExpansionTextHighlighter;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class SnippetsDatabase;

// "Text Expander Editor": every stored expansion by title, and the name, shortcut and text of the selected
// one. The record shown is written back whenever the selection moves, before Add and on OK; there is no
// Cancel, so every edit reaches the library. Closing the window destroys it.
class wExpandTextEditor : public QDialog {
    Q_OBJECT
public:
    // The open editor, or a new one whose open step has run (shown with exec()).
    static wExpandTextEditor* instance();
    // The open editor or null.
    static wExpandTextEditor* existingInstance();

    // A further editor (New Expansion from Selection); its open step runs here.
    explicit wExpandTextEditor(QWidget* parent = nullptr);
    ~wExpandTextEditor() override;

    static constexpr int builtWidth = 674;
    static constexpr int builtHeight = 504;

    // Row id of the expansion whose values the fields hold; empty while they hold none.
    QString lastID;
    // The open step is done: from now on the frame is remembered.
    bool opened = false;

    QTreeWidget* lEntries;
    QLabel* Label1;
    QLineEdit* tName;
    QLineEdit* tShortCut;
    QLabel* Label2;
    QPushButton* bOK;
    QPushButton* bDelete;
    QPushButton* bAdd;
    QFrame* Placard1;
    QLabel* Label4;
    QPlainTextEdit* tExpandedText;

    // A new expansion, stored at once, appended to the list and selected.
    void addrecord();
    // Removes the shown expansion from the library and the list, without asking.
    void deleteRecord();
    // Writes the fields to the expansion named by lastID.
    void updateRecord();
    // Stores the frame under "textExpander" once the window has opened.
    void updatePreference();

    void lEntries_Change();
    void tName_TextChange();
    // True refuses the key.
    bool tShortCut_KeyDown(const QString& key);
    void bOK_Action();
    void bDelete_Action();
    void bAdd_Action();
    void tExpandedText_TextChange();

public slots:
    // Escape must not dismiss the window: it has no Cancel.
    void reject() override;
    // However the editor ends, the menus that list the expansions list them as it leaves them.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeControls(const QSize& area);
    void Event_Open();
    void applyFrame(const QString& stored);
    void setFieldsEnabled(bool enabled);
    QTreeWidgetItem* selectedRow() const;
    SnippetsDatabase* database() const;

    ExpansionTextHighlighter* m_highlighter;
};
