#pragma once

#include "shell/ShellRunFormat.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

// Names a Shell Run and edits its commands, each with an Enabled box, in playing order. The caller fills it,
// runs exec(), reads canceled and then the name and the rows; the dialog touches neither the store nor a shell.
class wShellRunEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int builtWidth = 600;
    static constexpr int builtHeight = 358;

    explicit wShellRunEditor(QWidget* parent = nullptr);

    // Set by Cancel (and Escape); never reset.
    bool canceled = false;

    QTreeWidget* lEntries;
    QLabel* Label1;
    QLineEdit* tTitle;
    QPushButton* bOK;
    QPushButton* bCancel;
    QToolButton* bAdd;
    QToolButton* bDelete;

    // Appends one row as "+" does, then sets its box and its command.
    void addEntry(const QString& command, bool enabled);
    // The rows in the order the list shows them, with a cell still being edited taken as typed.
    QList<ShellRunEntry> entries();

    void bAdd_Action();
    void bDelete_Action();
    void bOK_Action();
    void bCancel_Action();

public slots:
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void lEntries_Change();
    void commitOpenEdit();
};
