#include "texttools/TextToolDialog.h"

#include <QCloseEvent>

TextToolDialog::TextToolDialog(QWidget* parent) : QDialog(parent) {
    setModal(true);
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
