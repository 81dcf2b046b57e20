#pragma once

#include "app/QuoteCycle.h"

#include <QDialog>

class LinkLabel;
class PictureCanvas;
class QLabel;
class QPushButton;

// The about box: logo, name, tagline, version, copyright, a quotation that changes on each click, a
// "(Credits)" link and OK. Borderless and application-modal; each opening starts a new cycle of
// quotations.
class wAboutBox : public QDialog {
    Q_OBJECT
public:
    // The open box, or a new one, shown at once.
    static wAboutBox* instance();
    static wAboutBox* instanceIfOpen();

    static QString tagline();
    static QString copyrightLine();

    void updateQuote();

    PictureCanvas* cLogo;
    QPushButton* PushButton1;
    QLabel* lAppName;
    QLabel* lAppVersion;
    QLabel* lCopyRight;
    QLabel* lLema;
    QLabel* lQuote;
    LinkLabel* Label1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit wAboutBox(QWidget* parent);
    void Label1_MouseDown();

    QuoteCycle quotes;
};
