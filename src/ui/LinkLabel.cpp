/*
 * Underlines the label's font while the pointer is inside and emits pressed() for the left button
 * only, handing each event on to QLabel afterwards.
 */
#include "ui/LinkLabel.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    setUnderline(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    setUnderline(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit pressed();
    QLabel::mousePressEvent(event);
}

void LinkLabel::setUnderline(bool on) {
    // Changing a copy of the current font keeps its family and size.
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}
