#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

struct xcb_connection_t;

// An X display of the test's own (Xvfb), for a real program the test starts as a child: its windows are real ones
// the test finds, types into and closes as a user would. Without Xvfb, isRunning() is false and the test skips.
class TestDisplay {
public:
    TestDisplay();
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    // False when there is no Xvfb or it did not come up.
    bool isRunning() const { return !m_name.isEmpty(); }
    // The test's own connection, through which it finds and drives the windows.
    bool isConnected() const;
    // ":<number>", for DISPLAY.
    QString name() const { return m_name; }

    struct Window {
        quint32 id = 0;
        qint64 pid = 0; // 0 when the window does not say
        QString title;
        QStringList classes; // instance and class; Qt names both after the program file
        bool dialog = false; // a dialog, such as a message box, rather than a main window
    };
    // The top-level windows on the screen now, from the back to the front.
    QList<Window> shownWindows() const;
    QList<Window> shownWindows(qint64 pid) const;
    // The front one with this title, a dialog or not; 0 when there is none.
    quint32 window(const QString& title, bool dialog) const;
    // The front one of this class; 0 when there is none.
    quint32 windowOfClass(const QString& windowClass) const;

    // Keys beyond the characters (X keysyms), and the modifiers held (X state bits).
    enum Key : quint32 { Tab = 0xff09, Return = 0xff0d, Escape = 0xff1b };
    enum Modifier : quint16 { Shift = 1, Control = 4 };
    // Keys go to the window as events sent to it, which the toolkit takes as typed, once it is given the focus as a
    // window manager gives it on a click. Each call returns once the server has delivered them: keys flushed but
    // not yet handled were lost under load. False when a key is not on the display's keyboard.
    bool type(quint32 window, const QString& text);
    bool press(quint32 window, quint32 key, quint16 modifiers = 0);
    // Keys one straight after another, as a typing tool sends them: the focus stays where it is and nothing waits
    // between them, so the program gets them all before it has handled the first. Returns once the server has
    // delivered them.
    bool typeAtOnce(quint32 window, const QList<quint32>& keys);

    // Asks the window to close, as a window's close button does.
    bool close(quint32 window);
    // Some window holds the clipboard.
    bool clipboardTaken() const;
    // Takes the clipboard from whichever window holds it, so that the next copy shows; true once done.
    bool releaseClipboard();
    // Ends the server at once, as a crashed X server goes; true once it has ended.
    bool kill();

private:
    // The key that gives the symbol and the modifiers that select it; false when no key gives it.
    bool keyFor(quint32 key, quint8& code, quint16& modifiers) const;
    void sendKey(quint32 window, quint8 code, quint16 modifiers);
    // Waits for the server to answer, by which time it has handled every request before.
    bool roundTrip() const;

    QProcess m_server;
    QString m_name;
    // One connection for every question: the server turns away some of many connections made in a row, the
    // program's own among them.
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    struct Atoms {
        quint32 pid = 0;
        quint32 name = 0;
        quint32 utf8 = 0;
        quint32 type = 0;
        quint32 dialog = 0;
        quint32 protocols = 0;
        quint32 deleteWindow = 0;
        quint32 clipboard = 0;
    } m_atoms;
};
