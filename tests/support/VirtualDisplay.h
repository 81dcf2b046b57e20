#pragma once

#include <QProcess>
#include <QString>
#include <cstdint>

struct xcb_connection_t;

// An X server of the test's own (Xvfb), on which a real program's windows can be found and typed into as a user
// would: keys go to a window the way a desktop hands them over, with that window focused.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // False when there is no Xvfb or it did not come up.
    bool isRunning() const { return m_connection != nullptr; }
    // ":N", for DISPLAY.
    QString name() const { return m_name; }

    // A shown top-level window whose class is `windowClass` (Qt names it after the program file); 0 if none.
    std::uint32_t shownWindow(const QString& windowClass) const;
    // Gives the window the focus, as a window manager does on a click. The program makes it its active window
    // a moment later, when it has handled the change.
    void focus(std::uint32_t window);
    // Presses and releases the key (an X keysym, e.g. 'p') with the modifiers (X state bits: 1 Shift, 4 Control,
    // 8 Alt) in the window. False if the key is not on the display's keyboard.
    bool typeKey(std::uint32_t window, std::uint32_t keysym, std::uint16_t modifiers);

private:
    QProcess m_server;
    QString m_name;
    xcb_connection_t* m_connection = nullptr;
};
