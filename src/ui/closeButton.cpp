/*
 * Swaps its picture as the pointer enters, leaves, presses and releases, and on a press clears the
 * line edit it is tied to. The owner supplies that field and both icons; a null icon leaves the
 * current picture in place.
 */
#include "ui/closeButton.h"

#include <QLineEdit>
#include <QMouseEvent>

closeButton::closeButton(QWidget* parent) : PictureCanvas(parent) {
    // Keeps a click from taking the keyboard focus away from the field.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

// Needs cleanControl to be set; mousePressEvent() checks that before calling.
void closeButton::doaction() {
    // Emptying the field raises its own text-change handling, through which the owner reacts.
    cleanControl->clear();
    setVisible(false);
}

void closeButton::goNormalStatus() {
    if (!normalStatus.isNull())
        setBackdrop(normalStatus);
}

void closeButton::goSelectedStatus() {
    if (!selectedStatus.isNull())
        setBackdrop(selectedStatus);
}

void closeButton::enterEvent(QEnterEvent* event) {
    goSelectedStatus();
    PictureCanvas::enterEvent(event);
}

void closeButton::leaveEvent(QEvent* event) {
    goNormalStatus();
    PictureCanvas::leaveEvent(event);
}

void closeButton::mousePressEvent(QMouseEvent*) {
    goSelectedStatus();
    if (cleanControl)
        doaction();
}

void closeButton::mouseReleaseEvent(QMouseEvent*) {
    goNormalStatus();
}
