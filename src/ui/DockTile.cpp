/*
 * Swaps the application-wide window icon; a null picture leaves the current icon in place.
 */
#include "ui/DockTile.h"

#include "ui/Pictures.h"

#include <QApplication>

namespace DockTile {

void drawPicture(const QIcon& picture) {
    if (!picture.isNull())
        QApplication::setWindowIcon(picture);
}

void reset() {
    QApplication::setWindowIcon(Pictures::VerbatixA1024());
}

} // namespace DockTile
