#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Encrypt Verbatix": a sheet over the main window that encrypts the library with a password typed
// twice, and keeps the password in the system keychain when asked. Made new for each use.
class wEncrypt : public QDialog {
    Q_OBJECT
public:
    explicit wEncrypt(QWidget* parent);
    ~wEncrypt() override;

    QLineEdit* tPassword;
    QLabel* Label1;
    QPushButton* PushButton1;
    QPushButton* PushButton2;
    QLineEdit* tPasswordConfirm;
    QLabel* Label2;
    QCheckBox* cbSaveKeychain;

private:
    void PushButton1_Action();
    void PushButton2_Action();
};
