/*
 * Flips a two-state arrow on each left press and reports it through Action.
 */
#include "ui/ArrowButton.h"

#include "ui/Pictures.h"

#include <QMouseEvent>

ArrowButton::ArrowButton(QWidget* parent) : PictureCanvas(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void ArrowButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    currentState = !currentState;
    // The shared arrows, whatever UpImage and DownImage hold.
    setBackdrop(currentState ? Pictures::ArrowUp() : Pictures::ArrowDown());
    // State and picture are already new here, so Action can read currentState; without a handler
    // the press counts as not consumed.
    const bool consumed = Action ? Action() : false;
    event->setAccepted(consumed);
}
