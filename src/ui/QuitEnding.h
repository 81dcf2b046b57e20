#pragma once

#include <functional>

class QWidget;

// How a quit ends a modal window of ours that is open when it comes: the window keeps what the user typed into it
// (as its OK would), or, where it would run a command, closes without running it.
namespace QuitEnding {
// Set once, when the window is made, for a window run with exec(): the ending runs inside that loop and must end it.
void set(QWidget* window, std::function<void()> ending);
// True when the window has an ending of its own.
bool has(const QWidget* window);
// Ends the window as set for it. Without one, a message box takes its safe answer (the button Escape would press,
// else its default one) and any other window is closed as its close box would.
void end(QWidget* window);
} // namespace QuitEnding
