#pragma once

#include "support/ModalDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace expansion_window_test {

// A ModalDriver step for a modal window of type Window: once it is active, act works it and must end its loop.
// Should act fail before ending it, the window is ended with finish, so a failing test never hangs.
template <typename Window>
[[nodiscard]] ModalDriver::Step whenModal(std::function<void(Window*)> act, std::function<void(Window*)> finish) {
    return [act, finish](QWidget* shown) {
        auto* window = qobject_cast<Window*>(shown);
        if (!window) {
            ADD_FAILURE() << "another modal window came up: " << shown->objectName().toStdString();
            shown->close();
            return;
        }
        const QPointer<Window> guard(window);
        // Keys and focus follow the active window; the first window of a test process may not be it yet.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        if (guard)
            act(window);
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "the modal window was left open";
            finish(guard);
        }
    };
}

// What the window manager sends when the user asks a window to close.
inline void windowManagerClose(QWidget* window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::sendEvent(window->windowHandle(), &close);
}

} // namespace expansion_window_test
