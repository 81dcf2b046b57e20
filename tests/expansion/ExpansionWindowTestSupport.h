#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace expansion_window_test {

// Runs act on the first modal window of type Window once a modal loop shows it and it is active; act must end
// that loop.
// Should act fail before ending it, the window is ended with finish, so a failing test never hangs.
template <typename Window> void whenModal(std::function<void(Window*)> act, std::function<void(Window*)> finish) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, act, finish] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window) {
            if (waited->elapsed() > 10000) {
                ADD_FAILURE() << "no modal window appeared";
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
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
    });
    poll->start(10);
}

// What the window manager sends when the user asks a window to close.
inline void windowManagerClose(QWidget* window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::sendEvent(window->windowHandle(), &close);
}

} // namespace expansion_window_test
