#pragma once

#include <QDialog>

class PictureCanvas;
class QLabel;
class QLineEdit;
class QPushButton;

// "Verbatix Lock": one masked line and OK, shown modally by whoever needs the library's password.
// It judges nothing: OK only hides it, so the caller reads the entry and may show it again with the
// entry kept. It cannot be dismissed any other way. While one exists the program is locked.
class wPasswordEntry : public QDialog {
    Q_OBJECT
public:
    explicit wPasswordEntry(QWidget* parent = nullptr);
    ~wPasswordEntry() override;

    QLineEdit* tPassword;
    QLabel* Label1;
    QPushButton* PushButton1;
    PictureCanvas* Canvas1;

    // Shows the prompt modally; returns once OK has hidden it.
    void showModal();

    // Whether any prompt exists, shown or hidden.
    static bool anyOpen();

public slots:
    // Escape and the window manager leave the prompt up.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void PushButton1_Action();
};
