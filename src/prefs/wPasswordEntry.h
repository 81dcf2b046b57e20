#pragma once

#include <QDialog>

class PictureCanvas;
class QLabel;
class QLineEdit;
class QPushButton;

// "Verbatix Lock": one masked line and OK, shown modally by whoever needs the library's password.
// It judges nothing: OK only hides it, so the caller reads the entry and may show it again with the
// entry kept. The lock's prompt cannot be dismissed any other way; Decrypt's can be left with Cancel,
// Escape or the close box. While one exists the program is locked.
class wPasswordEntry : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Unlock, Decrypt };

    explicit wPasswordEntry(QWidget* parent = nullptr, Purpose purpose = Purpose::Unlock);
    ~wPasswordEntry() override;

    QLineEdit* tPassword;
    QLabel* Label1;
    QPushButton* PushButton1;
    // Decrypt's prompt only.
    QPushButton* CancelButton = nullptr;
    PictureCanvas* Canvas1;

    // Shows the prompt modally; returns whether OK hid it.
    bool showModal();

    // Whether any prompt exists, shown or hidden.
    static bool anyOpen();

public slots:
    // Escape and the window manager leave the lock's prompt up.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void PushButton1_Action();
    const Purpose m_purpose;
};
