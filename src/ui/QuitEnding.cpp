/*
 * Ends a window as its kind requires when the program quits. An ending attached by set() comes
 * first, then a message box's least committing button, and a plain close is the last resort.
 */
#include "ui/QuitEnding.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QObject>
#include <QWidget>
#include <utility>

namespace {
// The ending lives and dies with its window.
class Ending : public QObject {
public:
    Ending(QWidget* window, std::function<void()> ending) : QObject(window), m_ending(std::move(ending)) {
        setObjectName(QStringLiteral("quitEnding"));
    }
    void run() const { m_ending(); }

private:
    std::function<void()> m_ending;
};

Ending* endingOf(const QWidget* window) {
    for (QObject* child : window->children()) {
        // Ending has no Q_OBJECT, so qobject_cast couldn't tell it from other children.
        if (auto* ending = dynamic_cast<Ending*>(child))
            return ending;
    }
    return nullptr;
}

// The button Escape presses, found as the box itself finds it; failing that, the default one.
QAbstractButton* safeAnswer(const QMessageBox* box) {
    if (QAbstractButton* escape = box->escapeButton())
        return escape;
    const QList<QAbstractButton*> buttons = box->buttons();
    if (buttons.size() == 1)
        return buttons.first();
    if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
        return cancel;
    // A single declining button is taken: with Yes and No, that is No. With No and No to All there
    // are two, the choice is unclear, and the default button decides, which may be null.
    QAbstractButton* declining = nullptr;
    for (QAbstractButton* button : buttons) {
        const QMessageBox::ButtonRole role = box->buttonRole(button);
        if (role == QMessageBox::RejectRole || role == QMessageBox::NoRole) {
            if (declining)
                return box->defaultButton();
            declining = button;
        }
    }
    if (declining)
        return declining;
    return box->defaultButton();
}
} // namespace

void QuitEnding::set(QWidget* window, std::function<void()> ending) {
    // The window, as parent, owns and deletes this object.
    new Ending(window, std::move(ending));
}

bool QuitEnding::has(const QWidget* window) {
    return window && endingOf(window);
}

void QuitEnding::end(QWidget* window) {
    if (!window)
        return;
    if (const Ending* ending = endingOf(window)) {
        ending->run();
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        if (QAbstractButton* answer = safeAnswer(box)) {
            // Clicking gives the code waiting on the box an ordinary answer.
            answer->click();
            return;
        }
    }
    window->close();
}
