/*
 * Connects live windows with WindowGeometry: one function writes a window's frame as text, the
 * other gathers the screens, size limits and fallback screen and applies the frame that
 * placement() returns.
 */
#include "ui/WindowPlacement.h"

#include "ui/ProgramServices.h"
#include "ui/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QString WindowPlacement::frameText(const QWidget* window) {
    // geometry() leaves out the window manager's border, as setGeometry() in restore() does, so
    // saving and restoring does not shift the window by its title bar.
    const QRect frame = window->geometry();
    return WindowGeometry{frame.top(), frame.left(), frame.width(), frame.height()}.toText();
}

void WindowPlacement::restore(QWidget* window, const QString& stored, const QRect& built) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    // A window that opened out of reach is brought to where the user works: the main window's screen.
    const ProgramServices* program = ProgramServices::instance();
    const QWidget* main = program ? program->mainWindowIfOpen() : nullptr;
    // The main window cannot serve as its own guide, so it uses the primary screen, as does any
    // window opened without a main window.
    const QScreen* home = main && main != window ? main->screen() : QGuiApplication::primaryScreen();
    // Takes the larger of the set minimum and the layout's hint in each direction.
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    window->setGeometry(WindowGeometry::placement(stored, built, minimum, window->maximumSize(), screens,
                                                  home ? home->availableGeometry() : QRect()));
}
