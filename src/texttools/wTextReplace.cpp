/*
 * Asks for one line of text: ask fills a fresh dialog, runs it modally and reads the field after
 * it ends.
 */
#include "texttools/wTextReplace.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

wTextReplace::wTextReplace(QWidget* parent) : TextToolDialog(parent) {
    setObjectName(QStringLiteral("wTextReplace"));
    setWindowTitle(QStringLiteral("Replace Text"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(394, 92);
    lLabel = new QLabel(QStringLiteral("New Text:"), this);
    place(lLabel, 20, 20, 100, 20);
    tText = new QLineEdit(this);
    place(tText, 132, 20, 242, 22);
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    place(PushButton1, 294, 52, 80, 20);
    PushButton1->setDefault(true);
    setTabOrder(tText, PushButton1);
    connect(PushButton1, &QPushButton::clicked, this, &wTextReplace::okPressed);
}

std::optional<QString> wTextReplace::ask(QWidget* parent, const QString& label, const QString& text) {
    wTextReplace dialog(parent);
    dialog.lLabel->setText(label);
    dialog.tText->setText(text);
    dialog.tText->selectAll();
    // The result of exec is dropped, so an ending other than OK, unless it is a quit, still
    // returns the field's text. Starting from "abc", an emptied field gives an empty string, not
    // nullopt.
    dialog.exec();
    if (dialog.endedByQuit())
        return std::nullopt;
    return dialog.tText->text();
}
