#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class QWindow;

// Keys typed straight after the key that opens a modal window come, until the window system has moved the keyboard
// focus to it, to the window that had the focus, which the modal window blocks: Qt drops them. This keeps them for
// the modal window and hands them to it in the order typed, before any key typed later; keys that come after the
// window has closed are handed on, once the caller is done with its answer, to the window that then has the focus.
// A key kept keeps the character it was typed as, even where the key was mapped to another one since.
class TypeAheadKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TypeAheadKeeper(QWidget* window);
    ~TypeAheadKeeper() override;
    TypeAheadKeeper(const TypeAheadKeeper&) = delete;
    TypeAheadKeeper& operator=(const TypeAheadKeeper&) = delete;

    // Starts following the keyboard on X11, so that keys typed ahead into any window of ours can later be read as
    // the characters they were typed as. Called before a window that may keep keys is needed.
    static void followKeyboard();

    // Before the window shows: takes the keys already on their way to another window, and from now on keeps those
    // that come before the window has the focus.
    void open();
    // Once the window is shown and its focus widget set: hands it the keys taken by open() and those kept since, in
    // order, once it takes keys.
    void handOver();
    // Hands the window every key still waiting, whether or not it has the focus: its answer is about to be read.
    void handOverNow();
    // The window is hidden: keys still waiting, and those that come until the caller has its answer, go on to the
    // window that has the focus then.
    void close();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // A key as Qt delivers it.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // No other modal window stands over the window (or is shown before it), which would take its own keys.
    bool mayKeep() const;
    // Keys reach the window: it is shown, in front, and has the focus, itself or through a popup of its own.
    bool takesKeys() const;
    void handOverOnceTaken();
    void deliverWaiting();

    QWidget* m_window;
    bool m_open = false;
    bool m_taking = false;
    bool m_handedOver = false;
    bool m_delivering = false;
    bool m_x11 = false;
    // Keys for the window not yet handed to it, oldest first.
    QList<Key> m_waiting;
    // Keys the window system sent while open() takes those Qt had already read.
    QList<Key> m_keptWhileTaking;
    // Where the keys went before the window opened.
    QPointer<QWindow> m_origin;
};
