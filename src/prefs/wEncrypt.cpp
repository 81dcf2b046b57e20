/*
 * Collects a password twice and hands both entries and the keychain choice to encryptLibrary,
 * which checks them and does the work. The rewrite is routed through LibraryRewriteProgress, so
 * the program keeps painting while another thread runs it. Refused entries or a failed rewrite
 * leave the sheet open with its fields as typed, ready for another try. Success closes the sheet.
 */
#include "prefs/wEncrypt.h"

#include "prefs/LibraryEncryption.h"
#include "prefs/LibraryRewriteProgress.h"
#include "store/SnippetsDatabase.h"
#include "ui/MenuCommands.h"
#include "ui/ProgramServices.h"
#include "ui/UserMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// One point below the application font but not under 7: 9 gives 8, and 7.5 gives 7. A font sized
// in pixels reports -1 points and so gives 7 as well.
QFont smallSystemFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}
} // namespace

wEncrypt::wEncrypt(QWidget* parent) : QDialog(parent, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("wEncrypt"));
    setWindowTitle(QStringLiteral("Encrypt Verbatix"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setFixedSize(464, 176);

    tPassword = new QLineEdit(this);
    tPassword->setObjectName(QStringLiteral("tPassword"));
    tPassword->setGeometry(156, 20, 288, 22);
    tPassword->setEchoMode(QLineEdit::Password);

    Label1 = new QLabel(QStringLiteral("Password:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 20, 100, 20);

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(364, 136, 80, 20);
    PushButton1->setDefault(true);

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(272, 136, 80, 20);
    // OK stays the default button even while Cancel has the focus.
    PushButton2->setAutoDefault(false);

    tPasswordConfirm = new QLineEdit(this);
    tPasswordConfirm->setObjectName(QStringLiteral("tPasswordConfirm"));
    tPasswordConfirm->setGeometry(156, 54, 288, 22);
    tPasswordConfirm->setEchoMode(QLineEdit::Password);

    Label2 = new QLabel(QStringLiteral("Confirm Password:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(20, 54, 124, 20);

    cbSaveKeychain = new QCheckBox(QStringLiteral("Save password in System keychain"), this);
    cbSaveKeychain->setObjectName(QStringLiteral("cbSaveKeychain"));
    cbSaveKeychain->setGeometry(156, 88, 288, 20);
    cbSaveKeychain->setFont(smallSystemFont());
    cbSaveKeychain->setChecked(false);

    // Each call puts its second widget right after its first, so the four form a chain and their
    // order matters. Without them Tab would follow the order of creation and reach OK before the
    // confirmation.
    setTabOrder(tPassword, tPasswordConfirm);
    setTabOrder(tPasswordConfirm, cbSaveKeychain);
    setTabOrder(cbSaveKeychain, PushButton2);
    setTabOrder(PushButton2, PushButton1);
    tPassword->setFocus();

    connect(PushButton1, &QPushButton::clicked, this, &wEncrypt::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &wEncrypt::PushButton2_Action);
}

// The child widgets are deleted only after this body, so both fields still exist here.
wEncrypt::~wEncrypt() {
    tPassword->clear();
    tPasswordConfirm->clear();
}

void wEncrypt::PushButton1_Action() {
    ProgramServices* program = ProgramServices::instance();
    if (!program || !program->currentLibrary() || !program->libraryKeychain())
        return;
    // The call returns only when the rewrite has ended, so the texts made for its arguments and
    // the captured window outlast the worker thread that reads them.
    const EncryptionResult result = encryptLibrary(
        *program->currentLibrary(), *program->libraryKeychain(), tPassword->text(), tPasswordConfirm->text(),
        cbSaveKeychain->isChecked(), [this](const std::function<bool()>& rewrite) {
            return LibraryRewriteProgress::run(this, QStringLiteral("Encrypting the library…"), rewrite);
        });
    // Shown before the test of encrypted, because a success can also carry a message about the
    // keychain.
    for (const QString& message : result.messages)
        UserMessage::show(message, this);
    if (!result.encrypted)
        return;
    // Reached only when the library has just become encrypted, which can change what the menus
    // should offer.
    MenuCommands::instance()->scheduleRefresh();
    close();
}

void wEncrypt::PushButton2_Action() {
    close();
}
