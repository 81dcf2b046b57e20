#pragma once

#include "mainwindow/WebPageFetch.h"

#include <QDialog>
#include <functional>

class PictureCanvas;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Snippet from URL": the user types a web address and presses "Get"; the page source, decoded to text,
// becomes a new snippet. The dialog closes once the fetch is over, whatever its outcome; Cancel and
// Escape abandon a running fetch and create nothing.
class wURL : public QDialog {
    Q_OBJECT
public:
    // Makes and saves a new snippet with this text and title; answers whether it was made.
    using SnippetMaker = std::function<bool(const QString& text, const QString& title)>;

    explicit wURL(SnippetMaker makeSnippet, QWidget* parent = nullptr);
    ~wURL() override;

    // Shows a new dialog modally over parent and returns once it has closed: true when a snippet was made.
    static bool run(QWidget* parent, SnippetMaker makeSnippet);

    QLabel* Label1;
    QLineEdit* tURL;
    QPushButton* pOK;
    QPushButton* bCancel;
    QProgressBar* ProgressBar1;
    PictureCanvas* Canvas1;

    // The page fetch behind "Get" (its limits can be read and changed before "Get").
    WebPageFetch* fetch() const { return m_fetch; }

    void pOK_Action();
    void bCancel_Action();
    void DoAction();

public slots:
    // Cancel, Escape and the window manager's close all end here: the fetch is abandoned.
    void reject() override;

private:
    void fetchFinished(const WebPageFetch::Result& result);

    SnippetMaker m_makeSnippet;
    WebPageFetch* m_fetch;
};
