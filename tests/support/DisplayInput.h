#pragma once

#include <QString>

struct xcb_connection_t;

// A keyboard on an X display for the windows of another process, with the focus set as a window manager would.
// Keys go to a window as events sent to it; the toolkit takes those as typed.
class DisplayInput {
public:
    explicit DisplayInput(const QString& display);
    ~DisplayInput();
    DisplayInput(const DisplayInput&) = delete;
    DisplayInput& operator=(const DisplayInput&) = delete;

    bool isConnected() const;
    // A shown top-level window with this title, a dialog or not; 0 when there is none.
    quint32 window(const QString& title, bool dialog) const;
    // Focuses the window and types the text (the characters of a US keyboard).
    bool type(quint32 window, const QString& text);
    // Focuses the window and presses Return or Escape.
    bool pressReturn(quint32 window);
    bool pressEscape(quint32 window);

private:
    bool press(quint32 window, quint32 keysym);
    void focus(quint32 window);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
};
