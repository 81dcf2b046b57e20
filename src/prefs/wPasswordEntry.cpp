/*
 * Builds one password prompt in two forms chosen by the purpose: Unlock carries the shared menus
 * and ignores Escape and closing, while Decrypt has a Cancel button and closes like an ordinary
 * dialog. showModal blocks until the prompt is left, and the entry then waits in tPassword for the
 * caller. A count raised by the constructor and lowered by the destructor lets anyOpen see hidden
 * prompts too.
 */
#include "prefs/wPasswordEntry.h"

#include "ui/MainMenuBar.h"
#include "ui/PictureCanvas.h"
#include "ui/Pictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Handed out by reference, so the constructor and the destructor change the same number.
int& liveCount() {
    static int count = 0;
    return count;
}
} // namespace

// The customised flags give the lock's prompt a title but no close button. The explicit
// WindowFlags gives both branches of the choice one type.
wPasswordEntry::wPasswordEntry(QWidget* parent, Purpose purpose)
    : QDialog(parent, purpose == Purpose::Decrypt ? Qt::WindowFlags(Qt::Dialog)
                                                  : Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_purpose(purpose) {
    ++liveCount();
    setObjectName(QStringLiteral("wPasswordEntry"));
    setWindowTitle(purpose == Purpose::Decrypt ? QStringLiteral("Decrypt Verbatix") : QStringLiteral("Verbatix Lock"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Holds the dialog to the size its layout asks for: the 424 by 134 content, plus the menu bar
    // when there is one.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The shared menus: what they offer while locked is decided by their handlers. Decrypt's prompt stands
    // over the main window and its menus.
    if (purpose == Purpose::Unlock) {
        auto* bar = new QMenuBar(this);
        bar->setObjectName(QStringLiteral("MainMenuBar"));
        // A menu bar does not own menus added this way, so they outlive this prompt and go on
        // serving the other windows.
        for (QMenu* menu : MainMenuBar::instance()->topLevelMenus())
            bar->addMenu(menu);
        layout->setMenuBar(bar);
    }

    auto* content = new QWidget(this);
    content->setFixedSize(424, 134);
    layout->addWidget(content);

    Canvas1 = new PictureCanvas(content);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(20, 20, 80, 80);
    Canvas1->setBackdrop(Pictures::Lock());
    Canvas1->setEnabled(false);
    Canvas1->setFocusPolicy(Qt::NoFocus);

    Label1 = new QLabel(QStringLiteral("Password:"), content);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(112, 20, 100, 20);

    tPassword = new QLineEdit(content);
    tPassword->setObjectName(QStringLiteral("tPassword"));
    tPassword->setGeometry(112, 52, 292, 22);
    tPassword->setEchoMode(QLineEdit::Password);

    PushButton1 = new QPushButton(QStringLiteral("OK"), content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(324, 94, 80, 20);
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &wPasswordEntry::PushButton1_Action);

    if (purpose == Purpose::Decrypt) {
        CancelButton = new QPushButton(QStringLiteral("Cancel"), content);
        CancelButton->setObjectName(QStringLiteral("CancelButton"));
        CancelButton->setGeometry(236, 94, 80, 20);
        CancelButton->setAutoDefault(false);
        // Reaches the override below, which lets it through because this button exists only for
        // Decrypt.
        connect(CancelButton, &QPushButton::clicked, this, &wPasswordEntry::reject);
    }

    tPassword->setFocus();
}

wPasswordEntry::~wPasswordEntry() {
    // The entry is the library's key: it does not outlive the prompt.
    tPassword->clear();
    --liveCount();
}

bool wPasswordEntry::anyOpen() {
    return liveCount() > 0;
}

// The focus is set for each showing, since a prompt shown again may have left it on a button.
bool wPasswordEntry::showModal() {
    tPassword->setFocus();
    return exec() == QDialog::Accepted;
}

// Accepts even an empty entry, and ends exec without destroying the prompt.
void wPasswordEntry::PushButton1_Action() {
    accept();
}

void wPasswordEntry::reject() {
    if (m_purpose == Purpose::Decrypt)
        QDialog::reject();
}

// The base turns a close into reject, so exec ends and showModal answers false. Ignoring the event
// instead keeps the lock's prompt up and exec waiting.
void wPasswordEntry::closeEvent(QCloseEvent* event) {
    if (m_purpose == Purpose::Decrypt)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
