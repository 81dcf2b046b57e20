#include "expansion/TypeAheadKeeper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>

namespace {

constexpr uint8_t sentEvent = 0x80;

// The window's own id, unless it has none yet.
xcb_window_t windowId(const QWidget* widget) {
    const QWindow* window = widget->windowHandle();
    return window ? xcb_window_t(window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

TypeAheadKeeper::TypeAheadKeeper(QWidget* window) : QObject(window), m_window(window) {
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        m_connection = x11->connection();
    if (!m_connection)
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { sendKeptOnceTaken(); });
}

TypeAheadKeeper::~TypeAheadKeeper() {
    if (m_connection)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TypeAheadKeeper::open() {
    m_open = true;
    m_handedOver = false;
    m_taken.clear();
    // The keys typed after the one being handled wait in Qt's queue, addressed to the window they were typed into:
    // they are delivered now, while it still takes keys, and taken here.
    m_taking = true;
    qApp->installEventFilter(this);
    // Only what the window system sent: a quit signal or a hand-over (socket notifiers) must wait for the dialog's own
    // loop, where a quit ends the dialog, rather than run inside the key handler that is opening it.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    qApp->removeEventFilter(this);
    m_taking = false;
}

void TypeAheadKeeper::handOver() {
    // Once the window's loop runs: a key that ends the window must find a loop to end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWindow* window = m_window->windowHandle();
            const QList<Key> taken = std::exchange(m_taken, {});
            for (const Key& key : taken) {
                if (!window || !m_window->isVisible())
                    return;
                // The window passes each key to its focus widget of the moment, as a Tab moves it on.
                QKeyEvent event(key.type, key.key, key.modifiers, key.scanCode, key.virtualKey, key.nativeModifiers,
                                key.text, key.autoRepeat, key.count);
                QCoreApplication::sendEvent(window, &event);
            }
            m_handedOver = true;
            sendKeptOnceTaken();
        },
        Qt::QueuedConnection);
}

void TypeAheadKeeper::close() {
    m_open = false;
    m_taken.clear();
    // Kept keys have nowhere to go once the window is gone.
    m_kept.clear();
    m_keptAgain = 0;
}

bool TypeAheadKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!m_taking || (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride))
        return false;
    // Each key comes to a window first, which passes it on to its focus widget.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || window == m_window->windowHandle())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A key that would run a shortcut of the other window comes as a key, and is taken as one.
    if (type == QEvent::ShortcutOverride) {
        key->accept();
        return true;
    }
    m_taken.append({type, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                    key->nativeModifiers(), key->text(), key->isAutoRepeat(), ushort(key->count())});
    return true;
}

bool TypeAheadKeeper::mayKeep() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == m_window;
}

bool TypeAheadKeeper::takesKeys() const {
    const QWindow* window = m_window->windowHandle();
    const QWindow* focus = QGuiApplication::focusWindow();
    return m_window->isVisible() && QApplication::activeModalWidget() == m_window && window && focus &&
           (focus == window || window->isAncestorOf(focus, QWindow::IncludeTransients));
}

bool TypeAheadKeeper::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~sentEvent;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    const xcb_window_t target = windowId(m_window);

    // A key sent again: a typed one never names the window it comes to as its own child.
    if ((event->response_type & sentEvent) && m_sent > 0 && target != XCB_WINDOW_NONE && key->event == target &&
        key->child == target) {
        --m_sent;
        if (m_open && mayKeep() && !takesKeys()) {
            m_kept.insert(m_keptAgain++, QByteArray(reinterpret_cast<const char*>(key), sizeof *key));
            return true;
        }
        sendKeptOnceTaken();
        return false;
    }
    if (!m_open || !mayKeep() || (m_handedOver && takesKeys() && m_kept.isEmpty() && m_sent == 0))
        return false;
    m_kept.append(QByteArray(reinterpret_cast<const char*>(key), sizeof *key));
    return true;
}

void TypeAheadKeeper::sendKeptOnceTaken() {
    // Not before the taken keys are in, nor while sent ones are on their way back, so the order holds.
    if (m_handedOver && m_sent == 0 && !m_kept.isEmpty() && takesKeys())
        sendKept();
}

void TypeAheadKeeper::sendKept() {
    const xcb_window_t target = windowId(m_window);
    if (target == XCB_WINDOW_NONE)
        return;
    // Through the server, so that Qt reads them as typed into the window that has the focus now, behind any event
    // the server has sent already.
    for (const QByteArray& kept : std::as_const(m_kept)) {
        xcb_key_press_event_t key;
        std::memcpy(&key, kept.constData(), sizeof key);
        key.response_type &= ~sentEvent;
        key.event = target;
        key.child = target;
        const uint32_t mask =
            key.response_type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        xcb_send_event(m_connection, 0, target, mask, reinterpret_cast<const char*>(&key));
        ++m_sent;
    }
    m_kept.clear();
    m_keptAgain = 0;
    xcb_flush(m_connection);
}
