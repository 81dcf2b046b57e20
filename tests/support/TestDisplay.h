#pragma once

#include <QProcess>
#include <QString>

struct xcb_connection_t;

// An X display of the test's own (Xvfb), for a program the test starts as a child: its windows are real ones the
// test can find and close as a user would. Without Xvfb, isRunning() is false and the test skips.
class TestDisplay {
public:
    TestDisplay();
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool isRunning() const { return m_connection != nullptr; }
    // ":<number>", for DISPLAY.
    QString name() const { return m_name; }

    struct Window {
        quint32 id = 0;
        QString title;
        bool dialog = false; // a dialog, such as a message box, rather than a main window
    };
    // The windows the process shows on the screen now.
    QList<Window> shownWindows(qint64 pid) const;
    // Asks the window to close, as a window's close button does.
    bool close(quint32 window) const;

private:
    QProcess m_server;
    QString m_name;
    // One connection for every question: the server turns away some of many connections made in a row, the
    // program's own among them.
    xcb_connection_t* m_connection = nullptr;
};
