#include "mainwindow/mainWindow.h"
#include "ui/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void WindowGeometry::restore(QWidget* window, const QString& stored, const QRect& built) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    // A window that opened out of reach is brought to where the user works: the main window's screen.
    const mainWindow* main = mainWindow::instanceIfOpen();
    const QScreen* home = main && main != window ? main->screen() : QGuiApplication::primaryScreen();
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    window->setGeometry(
        placement(stored, built, minimum, window->maximumSize(), screens, home ? home->availableGeometry() : QRect()));
}
