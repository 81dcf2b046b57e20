/*
 * Paints one icon across the widget's whole area, and nothing while the icon is null, leaving the
 * background translucent.
 */
#include "ui/PictureCanvas.h"

#include <QPainter>

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void PictureCanvas::setBackdrop(const QIcon& picture) {
    m_backdrop = picture;
    update();
}

void PictureCanvas::paintEvent(QPaintEvent*) {
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    m_backdrop.paint(&painter, rect());
}
