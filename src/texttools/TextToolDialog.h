#pragma once

#include <QDialog>

// A small modal dialog of the text tools whose only way out is OK: Escape does nothing, and closing
// it from the title bar counts as OK, because its caller always goes on with what the fields hold. A quit ends it
// without OK: its caller then runs nothing.
class TextToolDialog : public QDialog {
    Q_OBJECT
public:
    explicit TextToolDialog(QWidget* parent = nullptr);

    // Ended by a quit rather than by OK.
    bool endedByQuit() const { return m_endedByQuit; }

public slots:
    void reject() override;

protected:
    // OK: checks what the dialog checks, then hides it.
    virtual void okPressed();
    void closeEvent(QCloseEvent* event) override;
    // Places a control where the dialog's drawing puts it.
    static void place(QWidget* control, int left, int top, int width, int height);

private:
    bool m_endedByQuit = false;
};
