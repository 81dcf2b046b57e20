/*
 * Shows a message through the installed presenter or, when there is none, in a warning box that
 * blocks until the user closes it.
 */
#include "ui/UserMessage.h"

#include <QMessageBox>

namespace {
// Built on first use, so it is ready even for a call made during static initialisation.
UserMessage::Presenter& presenter() {
    static UserMessage::Presenter current;
    return current;
}
} // namespace

namespace UserMessage {

void show(const QString& text, QWidget* parent) {
    if (presenter()) {
        presenter()(text, parent);
        return;
    }
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Verbatix"));
    box.setIcon(QMessageBox::Warning);
    box.setText(text);
    box.exec();
}

Presenter setPresenter(Presenter replacement) {
    return std::exchange(presenter(), std::move(replacement));
}

} // namespace UserMessage
