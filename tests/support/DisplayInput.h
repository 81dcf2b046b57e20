#pragma once

#include <QString>

struct xcb_connection_t;

// A keyboard on an X display for the windows of another process, with the focus set as a window manager would.
// Keys go to a window as events sent to it, which the toolkit takes as typed; each call returns once the server
// has delivered them, so none is lost when the connection closes.
class DisplayInput {
public:
    explicit DisplayInput(const QString& display);
    ~DisplayInput();
    DisplayInput(const DisplayInput&) = delete;
    DisplayInput& operator=(const DisplayInput&) = delete;

    bool isConnected() const;
    // A shown top-level window with this title, a dialog or not; 0 when there is none.
    quint32 window(const QString& title, bool dialog) const;

    enum class Key : quint32 { Return = 0xff0d, Escape = 0xff1b };
    // Focuses the window and types the text (the characters of a US keyboard), presses a key, or a letter with
    // Control held.
    bool type(quint32 window, const QString& text);
    bool press(quint32 window, Key key);
    bool pressWithControl(quint32 window, char letter);

    // Some window holds the clipboard.
    bool clipboardTaken() const;

private:
    bool send(quint32 window, quint32 keysym, quint16 modifiers);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
};
