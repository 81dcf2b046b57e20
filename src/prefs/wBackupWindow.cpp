/*
 * Shows how a backup advances and ends, driven by the calls the backup makes on it. Cancel only
 * sets a flag, which the next progress call passes back through its reference argument before
 * closing the sheet. Success and failure close it too, and the close event cancels a copy that is
 * still running. Closing also destroys the sheet, because of its delete-on-close attribute.
 */
#include "prefs/wBackupWindow.h"

#include "platform/SQLiteBackup.h"
#include "ui/IdleLockTimer.h"
#include "ui/PictureCanvas.h"
#include "ui/Pictures.h"
#include "ui/ProgramServices.h"
#include "ui/UserMessage.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

wBackupWindow::wBackupWindow(QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("wBackupWindow"));
    setWindowTitle(QStringLiteral("Verbatix Backup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setFixedSize(512, 189);

    pProgress = new QProgressBar(this);
    pProgress->setObjectName(QStringLiteral("pProgress"));
    pProgress->setGeometry(20, 107, 472, 20);
    pProgress->setRange(0, 100);
    pProgress->setValue(0);

    Label1 = new QLabel(QStringLiteral("Verbatix Backup"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(96, 20, 120, 20);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    Label2 = new QLabel(
        QStringLiteral("Target Backup file will be encrypted if Encryption is enabled on main database."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(96, 52, 396, 53);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(412, 149, 80, 20);
    // Keeps Return from pressing Cancel as the dialog's automatic default.
    bCancel->setAutoDefault(false);
    connect(bCancel, &QPushButton::clicked, this, &wBackupWindow::bCancel_Action);

    Canvas1 = new PictureCanvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(20, 23, 64, 64);
    Canvas1->setBackdrop(Pictures::Vault());
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->setAttribute(Qt::WA_TranslucentBackground);
}

wBackupWindow::~wBackupWindow() = default;

void wBackupWindow::progress(double percent, bool& cancel) {
    // A copy that advances is activity: the idle lock waits for it.
    ProgramServices::restartIdleTimer();
    // The cast drops the fraction, so 99.9 shows as 99.
    pProgress->setValue(static_cast<int>(percent));
    // Written before close, so the backup finds the request when this call returns.
    cancel = cancelState;
    if (cancelState)
        close();
}

void wBackupWindow::complete() {
    pProgress->setValue(100);
    close();
}

// Builds the message from the code, the backup's own text when it has one, and what became of the
// target. With no backup set, the code stands alone.
void wBackupWindow::error(int code) {
    QString message = QStringLiteral("Backup Error with code: ") + QString::number(code);
    if (backup) {
        if (!backup->errorMessage().isEmpty())
            message += QStringLiteral("\n\n") + backup->errorMessage();
        // A failed copy never replaces the target: whatever lay there is still there.
        const QString target = QDir::toNativeSeparators(backup->targetFile());
        // Whether the target exists now decides the wording: an existing file is the earlier
        // backup, since this copy did not replace it.
        message += QStringLiteral("\n\n") +
                   (QFileInfo::exists(backup->targetFile())
                        ? QStringLiteral("Nothing was written: the old backup %1 is kept as it was.").arg(target)
                        : QStringLiteral("Nothing was written to %1.").arg(target));
    }
    UserMessage::show(message, this);
    close();
}

void wBackupWindow::checking() {
    Label2->setText(QStringLiteral("Checking the copy before it is put in place…"));
    // How far the check is, SQLite does not say.
    pProgress->setRange(0, 0);
}

// Leaves the sheet open, because the copy goes on until it next reports progress. Pressing again
// changes nothing.
void wBackupWindow::bCancel_Action() {
    cancelState = true;
}

// The base method is not called, as it would take the sheet away before the backup had heard of
// the request.
void wBackupWindow::reject() {
    bCancel_Action();
}

// The state test limits the cancelling to a copy under way; one that has already ended is left
// alone. The close itself is not refused.
void wBackupWindow::closeEvent(QCloseEvent* event) {
    // Closed from outside (the program quitting), the copy stops and leaves nothing behind.
    if (backup && backup->state() == SQLiteBackup::State::Running)
        backup->cancel();
    event->accept();
}
