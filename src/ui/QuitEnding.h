#pragma once

#include <functional>

class QWidget;

// How a quit ends a modal window of ours that is open when it comes: the window keeps what the user typed into it
// (as its OK would), or, where it would run a command, closes without running it. A window without one is left to
// the quit's own closing of windows.
namespace QuitEnding {
// Set once, when the window is made, for a window run with exec(): the ending runs inside that loop and must end it.
void set(QWidget* window, std::function<void()> ending);
// Ends the window as set for it; false when none was set.
bool end(QWidget* window);
} // namespace QuitEnding
