/*
 * Builds the dialog and carries one fetch from "Get" to a new snippet. pOK_Action swaps the
 * address field for a busy bar and starts the fetch through DoAction. Its finished signal leads to
 * fetchFinished, which shows an error or passes the decoded page to m_makeSnippet, then closes the
 * dialog with the result that run returns as true or false.
 */
#include "mainwindow/wURL.h"

#include "mainwindow/WebPageText.h"
#include "ui/PictureCanvas.h"
#include "ui/Pictures.h"
#include "ui/UserMessage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

wURL::wURL(SnippetMaker makeSnippet, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_makeSnippet(std::move(makeSnippet)), m_fetch(new WebPageFetch(this)) {
    setObjectName(QStringLiteral("wURL"));
    setWindowTitle(QStringLiteral("Snippet from URL"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(430, 146);

    Canvas1 = new PictureCanvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(20, 14, 80, 80);
    Canvas1->setBackdrop(Pictures::Spider());
    Canvas1->setEnabled(false);

    Label1 = new QLabel(QStringLiteral("URL:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(101, 40, 34, 20);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    tURL = new QLineEdit(this);
    tURL->setObjectName(QStringLiteral("tURL"));
    tURL->setGeometry(147, 39, 263, 22);
    tURL->setPlaceholderText(QStringLiteral("http://\u2026"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Covers the label and field it replaces: both start at x 101, and 101 + 309 equals the
    // field's right edge, 147 + 263 = 410.
    ProgressBar1->setGeometry(101, 40, 309, 20);
    // An empty range makes the bar show activity without a percentage.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(238, 106, 80, 20);
    // An auto-default button takes over Enter while it has the focus; without this, Enter on
    // Cancel would not stay with "Get".
    bCancel->setAutoDefault(false);

    pOK = new QPushButton(QStringLiteral("Get"), this);
    pOK->setObjectName(QStringLiteral("pOK"));
    pOK->setGeometry(330, 106, 80, 20);
    pOK->setDefault(true);

    setTabOrder(tURL, pOK);
    setTabOrder(pOK, bCancel);
    tURL->setFocus();

    connect(pOK, &QPushButton::clicked, this, &wURL::pOK_Action);
    connect(bCancel, &QPushButton::clicked, this, &wURL::bCancel_Action);
    connect(m_fetch, &WebPageFetch::finished, this, &wURL::fetchFinished);
}

wURL::~wURL() = default;

// exec() keeps the result before it deletes the dialog, so nothing is read from a deleted object.
// If the parent destroys the dialog meanwhile, exec() gives Rejected and this returns false.
bool wURL::run(QWidget* parent, SnippetMaker makeSnippet) {
    auto* dialog = new wURL(std::move(makeSnippet), parent);
    // exec() deletes it afterwards, or its parent does if that goes first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog->exec() == QDialog::Accepted;
}

void wURL::pOK_Action() {
    // A second "Get" would start a second fetch and a second snippet.
    if (m_fetch->isRunning())
        return;
    // Nothing restores these controls, because fetchFinished closes the dialog on failure as well.
    pOK->setEnabled(false);
    Label1->hide();
    tURL->hide();
    ProgressBar1->show();
    DoAction();
}

void wURL::bCancel_Action() {
    reject();
}

void wURL::reject() {
    // Stopped before the base class closes the dialog with Rejected, which run reports as false.
    m_fetch->abort();
    QDialog::reject();
}

void wURL::DoAction() {
    m_fetch->start(WebPageText::fetchUrl(tURL->text()));
}

void wURL::fetchFinished(const WebPageFetch::Result& result) {
    QPointer<wURL> self(this);
    // Stays false for a page that is too large or a failed fetch, so both end as Rejected.
    bool made = false;
    switch (result.outcome) {
    case WebPageFetch::Outcome::TooLarge:
        UserMessage::show(WebPageText::tooLargeMessage(), this);
        break;
    case WebPageFetch::Outcome::Failed:
        UserMessage::show(WebPageText::unreachableMessage(result.errorCode), this);
        break;
    case WebPageFetch::Outcome::Received:
        // Calling an empty std::function throws, so a missing maker counts as no snippet made.
        made = m_makeSnippet && m_makeSnippet(WebPageText::decode(result.body), QStringLiteral("New Snippet"));
        break;
    }
    // The message box and the new snippet run event loops of their own, in which the dialog may be gone.
    if (!self)
        return;
    // done() does not pass through reject(), so ending here aborts nothing. A page that arrived
    // but gave no snippet still closes as Rejected.
    done(made ? QDialog::Accepted : QDialog::Rejected);
}
