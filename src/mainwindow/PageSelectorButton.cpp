/*
 * Swaps the button's picture on a press and brings its page to the front.
 */
#include "mainwindow/PageSelectorButton.h"

#include <QMouseEvent>
#include <QStackedWidget>

PageSelectorButton::PageSelectorButton(QWidget* parent) : PictureCanvas(parent) {
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void PageSelectorButton::setCurrentState(bool selected) {
    if (!selected) {
        setBackdrop(normalState);
        return;
    }
    setBackdrop(selectedState);
    // The page changes before Action, so listeners already find it shown.
    if (pagePanelTarget)
        pagePanelTarget->setCurrentIndex(pageAction);
    emit Action();
}

void PageSelectorButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        setCurrentState(!currentState());
}
