#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>

class QWidget;
struct xcb_connection_t;

// Keys typed straight after the key that opens a modal window come, until the window system has moved the keyboard
// focus to it, to the window that had the focus, which the modal window blocks: Qt drops them. This keeps them for
// the modal window and hands them to it in the order typed, before any key typed later.
class TypeAheadKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TypeAheadKeeper(QWidget* window);
    ~TypeAheadKeeper() override;
    TypeAheadKeeper(const TypeAheadKeeper&) = delete;
    TypeAheadKeeper& operator=(const TypeAheadKeeper&) = delete;

    // Before the window shows: takes the keys already on their way to another window, and from now on keeps those
    // that come before the window has the focus.
    void open();
    // Once the window is shown and its focus widget set: hands it the keys taken by open() as its loop starts, and
    // those kept since once it has the focus.
    void handOver();
    // The window is hidden: keys go where the window system sends them again.
    void close();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // No other modal window stands over the window (or is shown before it), which would take its own keys.
    bool mayKeep() const;
    // Keys reach the window: it is shown, in front, and has the focus, itself or through a popup of its own.
    bool takesKeys() const;
    // Sends the kept keys again once the window takes keys and nothing sent earlier is still on its way.
    void sendKeptOnceTaken();
    void sendKept();

    QWidget* m_window;
    bool m_open = false;
    bool m_taking = false;
    bool m_handedOver = false;
    struct Key {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        quint32 virtualKey;
        quint32 nativeModifiers;
        QString text;
        bool autoRepeat;
        ushort count;
    };
    // Keys Qt had already addressed to another window when the window opened.
    QList<Key> m_taken;

    // On X11, key events as the server sent them, oldest first, until the window has the focus.
    xcb_connection_t* m_connection = nullptr;
    QList<QByteArray> m_kept;
    // Kept keys sent again and not yet back.
    int m_sent = 0;
    // Keys that came back before the window took keys, kept again ahead of those typed later.
    int m_keptAgain = 0;
};
