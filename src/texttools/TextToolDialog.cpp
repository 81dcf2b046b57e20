/*
 * Keeps a modal dialog open until okPressed accepts it or a quit ends it; closing from the title
 * bar goes through okPressed too.
 */
#include "texttools/TextToolDialog.h"

#include "ui/QuitEnding.h"

#include <QCloseEvent>

TextToolDialog::TextToolDialog(QWidget* parent) : QDialog(parent) {
    setModal(true);
    QuitEnding::set(this, [this] {
        m_endedByQuit = true;
        // Calls the base directly, because reject() does nothing here.
        QDialog::done(QDialog::Rejected);
    });
}

void TextToolDialog::reject() {}

void TextToolDialog::okPressed() {
    accept();
}

void TextToolDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    okPressed();
}

void TextToolDialog::place(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
}
