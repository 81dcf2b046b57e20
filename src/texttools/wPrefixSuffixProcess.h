#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress of a running text command, modal to the window whose editor it changes. Its Cancel
// stops the command; Escape and the title bar do nothing, so only the command's end closes it.
class wPrefixSuffixProcess : public QDialog {
    Q_OBJECT
public:
    explicit wPrefixSuffixProcess(QWidget* parent = nullptr);

    QProgressBar* ProgressBar1;
    QLabel* lProcessName;
    QPushButton* PushButton1;

    // What Cancel does, besides disabling itself.
    std::function<void()> onCancel;

    void PushButton1_Action();
    // Closes the sheet once the command has ended.
    void finish();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_finished = false;
};
