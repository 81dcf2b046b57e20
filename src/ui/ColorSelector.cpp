/*
 * Paints a colour and lets a mouse press change it through QColorDialog, then reports the press to
 * MouseDown.
 */
#include "ui/ColorSelector.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

ColorSelector::ColorSelector(QWidget* parent) : QWidget(parent) {}

void ColorSelector::setCurrentColor(const QColor& color) {
    mcurrentColor = color;
    repaint();
}

void ColorSelector::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    QPointer<ColorSelector> self(this);
    QColor chosen = QColorDialog::getColor(mcurrentColor, this, QStringLiteral("Select New Color"));
    // getColor runs its own event loop, during which this widget can be deleted; after that no
    // member may be touched.
    if (!self)
        return;
    if (!chosen.isValid())
        chosen = mcurrentColor;
    setCurrentColor(chosen);
    update();
    const bool consumed = MouseDown ? MouseDown(at.x(), at.y()) : false;
    event->setAccepted(consumed);
}

void ColorSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // The outline of drawRect reaches one pixel beyond the given size, hence the - 1: at width 20
    // the frame takes columns 0 and 19 and the fill columns 2 to 17.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.fillRect(2, 2, width() - 4, height() - 4, mcurrentColor);
}
