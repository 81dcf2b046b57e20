/*
 * Asks for a joining string in a small fixed-size dialog and returns it once it is not empty. The
 * OK button and the title bar share one check, so neither can let an empty field through.
 */
#include "texttools/wConcatLines.h"

#include "ui/UserMessage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

wConcatLines::wConcatLines(QWidget* parent) : TextToolDialog(parent) {
    setObjectName(QStringLiteral("wConcatLines"));
    setWindowTitle(QStringLiteral("Concatenate Lines Using Character"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(289, 106);
    Label1 = new QLabel(QStringLiteral("Concatenation character:"), this);
    place(Label1, 20, 20, 157, 20);
    tConcatenation = new QLineEdit(this);
    place(tConcatenation, 189, 19, 80, 22);
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    place(PushButton1, 189, 66, 80, 20);
    PushButton1->setDefault(true);
    setTabOrder(tConcatenation, PushButton1);
    connect(PushButton1, &QPushButton::clicked, this, &wConcatLines::PushButton1_Action);
}

// The result of exec() is not needed: the dialog ends either accepted or by a quit, and
// endedByQuit() tells which.
std::optional<QString> wConcatLines::ask(QWidget* parent) {
    wConcatLines dialog(parent);
    dialog.exec();
    if (dialog.endedByQuit())
        return std::nullopt;
    return dialog.tConcatenation->text();
}

void wConcatLines::PushButton1_Action() {
    // The text is not trimmed, so a single space is a valid separator.
    if (!tConcatenation->text().isEmpty()) {
        accept();
        return;
    }
    UserMessage::show(QStringLiteral("Empty field\n\nPlease, introduce the character or string to use during the "
                                     "string concatenation process."),
                      this);
    tConcatenation->setFocus();
}

void wConcatLines::okPressed() {
    PushButton1_Action();
}
