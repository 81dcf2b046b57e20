#pragma once

#include <QDialog>

class LinkLabel;
class QLabel;
class QPushButton;

// Acknowledges the PDF tool the exports run: one sentence ending in a link to its web page, and OK.
// Borderless and modal; Escape does nothing, Return presses OK.
class wCredits : public QDialog {
    Q_OBJECT
public:
    // The open credits window, or a new one.
    static wCredits* instance(QWidget* parent);
    static wCredits* instanceIfOpen();

    // The tool's web page, a setting of the build, and its short form "host/".
    static QString webAddress();
    static QString shortWebAddress();

    QLabel* Label1;
    LinkLabel* Label2;
    QPushButton* PushButton1;

public slots:
    void reject() override;

private:
    explicit wCredits(QWidget* parent);
    void placeLink();
};
