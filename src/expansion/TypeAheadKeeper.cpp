#include "expansion/TypeAheadKeeper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

namespace {

constexpr uint8_t sentEvent = 0x80;

// The window's own id, unless it has none yet.
xcb_window_t windowId(const QWindow* window) {
    return window && window->handle() ? xcb_window_t(window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

bool isKeyEvent(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

TypeAheadKeeper::Key keyOf(const QKeyEvent* event) {
    return {event->type(),           event->key(),    event->modifiers(),    event->nativeScanCode(),
            event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
            ushort(event->count())};
}

// Sends the key to the window, which passes it to its focus widget of the moment, as a Tab moves it on.
void deliver(QWindow* window, const TypeAheadKeeper::Key& key) {
    QKeyEvent event(key.type, key.key, key.modifiers, key.scanCode, key.virtualKey, key.nativeModifiers, key.text,
                    key.autoRepeat, key.count);
    QCoreApplication::sendEvent(window, &event);
}

// Follows the keyboard on a connection of its own, on a thread of its own that does nothing else: a typing tool
// types a character the keyboard lacks through a key it maps to that character for a moment, and by the time the
// program reads a key it kept, the key may have been mapped back. This thread reads each mapping as it changes and
// each key typed into a window of ours as it comes, so it has the character each key stood for when it was typed.
class KeyboardFollower {
public:
    static KeyboardFollower* instance() {
        static const std::unique_ptr<KeyboardFollower> follower = [] {
            std::unique_ptr<KeyboardFollower> made(new KeyboardFollower);
            if (!made->m_connection)
                made.reset();
            return made;
        }();
        return follower.get();
    }

    ~KeyboardFollower() {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
            m_thread.join();
        }
        if (m_stop >= 0)
            ::close(m_stop);
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    KeyboardFollower(const KeyboardFollower&) = delete;
    KeyboardFollower& operator=(const KeyboardFollower&) = delete;

    // Keys typed into the window from now on are read here too.
    void follow(xcb_window_t window) {
        if (window == XCB_WINDOW_NONE)
            return;
        {
            const std::lock_guard lock(m_lock);
            for (const xcb_window_t followed : m_followed) {
                if (followed == window)
                    return;
            }
            m_followed.push_back(window);
        }
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    // The key symbol the key stood for when it was typed: as this thread read it, waiting a moment for it if the
    // key was typed into a followed window; else as the keyboard is mapped now.
    xcb_keysym_t symbolOf(const xcb_key_press_event_t& key) {
        std::unique_lock lock(m_lock);
        bool followed = false;
        for (const xcb_window_t window : m_followed)
            followed = followed || window == key.event;
        const auto find = [&]() -> const Seen* {
            for (const Seen& seen : m_seen) {
                if (seen.type == (key.response_type & ~sentEvent) && seen.time == key.time &&
                    seen.keycode == key.detail && seen.state == key.state && seen.window == key.event)
                    return &seen;
            }
            return nullptr;
        };
        const Seen* seen = find();
        if (!seen && followed)
            m_came.wait_for(lock, std::chrono::milliseconds(200), [&] { return (seen = find()) != nullptr; });
        return seen ? seen->symbol : symbolFor(key.detail, key.state);
    }

private:
    struct Seen {
        uint8_t type;
        uint8_t keycode;
        uint16_t state;
        xcb_timestamp_t time;
        xcb_window_t window;
        xcb_keysym_t symbol;
    };

    KeyboardFollower() {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        m_connection = connection;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_minKeycode = setup->min_keycode;
        readMapping(setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1));
        m_stop = eventfd(0, EFD_CLOEXEC);
        if (m_stop >= 0)
            m_thread = std::thread([this] { run(); });
    }

    void run() {
        pollfd waits[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_stop, POLLIN, 0}};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                take(event);
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection))
                return;
            if (::poll(waits, 2, -1) < 0 && errno != EINTR)
                return;
            if (waits[1].revents)
                return;
        }
    }

    void take(const xcb_generic_event_t* event) {
        const uint8_t type = event->response_type & ~sentEvent;
        if (type == XCB_MAPPING_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
            if (change->request == XCB_MAPPING_KEYBOARD)
                readMapping(change->first_keycode, change->count);
            return;
        }
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        {
            const std::lock_guard lock(m_lock);
            m_seen.push_back({type, key->detail, key->state, key->time, key->event, symbolFor(key->detail, key->state)});
            // Enough for any burst the program can fall behind on.
            while (m_seen.size() > 4096)
                m_seen.pop_front();
        }
        m_came.notify_all();
    }

    void readMapping(uint8_t first, uint8_t count) {
        xcb_get_keyboard_mapping_reply_t* reply =
            xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
        if (!reply)
            return;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        const int perKey = reply->keysyms_per_keycode;
        {
            const std::lock_guard lock(m_lock);
            if (perKey != m_perKey) {
                m_symbols.assign(size_t(256) * size_t(perKey), XCB_NO_SYMBOL);
                m_perKey = perKey;
            }
            for (int at = 0; at < count && first + at < 256; ++at)
                std::copy_n(symbols + at * perKey, perKey, m_symbols.begin() + (first + at) * perKey);
        }
        std::free(reply);
    }

    // The core protocol's reading of a key: its group's pair of symbols, a lone letter standing for both cases, then
    // Shift, Caps Lock and Num Lock. Called with the lock held.
    xcb_keysym_t symbolFor(uint8_t keycode, uint16_t state) const {
        if (m_perKey <= 0 || keycode < m_minKeycode)
            return XCB_NO_SYMBOL;
        const xcb_keysym_t* row = m_symbols.data() + size_t(keycode) * size_t(m_perKey);
        const int group = (state >> 13) & 3;
        const int column = 2 * group + 1 < m_perKey && row[2 * group] != XCB_NO_SYMBOL ? 2 * group : 0;
        xcb_keysym_t lower = row[column];
        xcb_keysym_t upper = column + 1 < m_perKey ? row[column + 1] : XCB_NO_SYMBOL;
        if (upper == XCB_NO_SYMBOL) {
            upper = xkb_keysym_to_upper(lower);
            lower = xkb_keysym_to_lower(lower);
        }
        const bool shift = state & XCB_MOD_MASK_SHIFT;
        const bool capsLock = state & XCB_MOD_MASK_LOCK;
        const bool keypad = upper >= XKB_KEY_KP_Space && upper <= XKB_KEY_KP_Equal;
        if (keypad && (state & XCB_MOD_MASK_2))
            return shift ? lower : upper;
        if (shift)
            return upper;
        return capsLock ? xkb_keysym_to_upper(lower) : lower;
    }

    xcb_connection_t* m_connection = nullptr;
    int m_stop = -1;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_came;
    std::vector<xcb_window_t> m_followed;
    std::deque<Seen> m_seen;
    std::vector<xcb_keysym_t> m_symbols;
    int m_perKey = 0;
    uint8_t m_minKeycode = 8;
};

int qtKeyFor(xcb_keysym_t symbol, const QString& text) {
    static const struct {
        xcb_keysym_t symbol;
        int key;
    } named[] = {
        {XKB_KEY_Tab, Qt::Key_Tab},
        {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab},
        {XKB_KEY_Return, Qt::Key_Return},
        {XKB_KEY_KP_Enter, Qt::Key_Enter},
        {XKB_KEY_Escape, Qt::Key_Escape},
        {XKB_KEY_BackSpace, Qt::Key_Backspace},
        {XKB_KEY_Delete, Qt::Key_Delete},
        {XKB_KEY_Insert, Qt::Key_Insert},
        {XKB_KEY_Home, Qt::Key_Home},
        {XKB_KEY_End, Qt::Key_End},
        {XKB_KEY_Left, Qt::Key_Left},
        {XKB_KEY_Up, Qt::Key_Up},
        {XKB_KEY_Right, Qt::Key_Right},
        {XKB_KEY_Down, Qt::Key_Down},
        {XKB_KEY_Page_Up, Qt::Key_PageUp},
        {XKB_KEY_Page_Down, Qt::Key_PageDown},
        {XKB_KEY_Shift_L, Qt::Key_Shift},
        {XKB_KEY_Shift_R, Qt::Key_Shift},
        {XKB_KEY_Control_L, Qt::Key_Control},
        {XKB_KEY_Control_R, Qt::Key_Control},
        {XKB_KEY_Alt_L, Qt::Key_Alt},
        {XKB_KEY_Alt_R, Qt::Key_Alt},
        {XKB_KEY_Meta_L, Qt::Key_Meta},
        {XKB_KEY_Meta_R, Qt::Key_Meta},
        {XKB_KEY_Super_L, Qt::Key_Super_L},
        {XKB_KEY_Super_R, Qt::Key_Super_R},
        {XKB_KEY_Caps_Lock, Qt::Key_CapsLock},
        {XKB_KEY_Num_Lock, Qt::Key_NumLock},
        {XKB_KEY_Menu, Qt::Key_Menu},
    };
    for (const auto& name : named) {
        if (name.symbol == symbol)
            return name.key;
    }
    if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F35)
        return Qt::Key_F1 + int(symbol - XKB_KEY_F1);
    if (text.isEmpty())
        return Qt::Key_unknown;
    // A character key is named by its capital, as Qt names it.
    const char32_t first = text.toUcs4().value(0);
    return int(QChar::toUpper(first));
}

// The key press or release a native event is; null for any other event. Releases share the press's layout.
const xcb_key_press_event_t* keyEvent(const QByteArray& eventType, void* message) {
    if (eventType != "xcb_generic_event_t")
        return nullptr;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~sentEvent;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return nullptr;
    return reinterpret_cast<const xcb_key_press_event_t*>(event);
}

// The key as it was typed: the character it stood for then, whatever the key is mapped to now.
TypeAheadKeeper::Key keyOf(const xcb_key_press_event_t& key) {
    const uint8_t type = key.response_type & ~sentEvent;
    KeyboardFollower* follower = KeyboardFollower::instance();
    const xcb_keysym_t symbol = follower ? follower->symbolOf(key) : XCB_NO_SYMBOL;
    QString text;
    if (char utf8[8]; symbol != XCB_NO_SYMBOL && xkb_keysym_to_utf8(symbol, utf8, sizeof utf8) > 1)
        text = QString::fromUtf8(utf8);
    const int qtKey = qtKeyFor(symbol, text);
    // Control with a letter types the control character, as Qt has it.
    if ((key.state & XCB_MOD_MASK_CONTROL) && text.size() == 1 && text.front().unicode() >= '@' &&
        text.front().unicode() <= '~')
        text = QChar(text.front().unicode() & 0x1f);
    Qt::KeyboardModifiers modifiers;
    if (key.state & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (key.state & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (key.state & XCB_MOD_MASK_1)
        modifiers |= Qt::AltModifier;
    if (key.state & XCB_MOD_MASK_4)
        modifiers |= Qt::MetaModifier;
    if (symbol >= XKB_KEY_KP_Space && symbol <= XKB_KEY_KP_9)
        modifiers |= Qt::KeypadModifier;
    return {type == XCB_KEY_PRESS ? QEvent::KeyPress : QEvent::KeyRelease,
            qtKey,
            modifiers,
            key.detail,
            symbol,
            key.state,
            text,
            false,
            1};
}

// Keys that come after a window that kept keys has closed, until whoever opened it has its answer and has put it
// in: then they go to the window that has the focus, in order, ahead of any key typed later.
class KeysAfterWindow : public QObject, public QAbstractNativeEventFilter {
public:
    static KeysAfterWindow* instance() {
        static QPointer<KeysAfterWindow> keys;
        if (!keys)
            keys = new KeysAfterWindow(qApp);
        return keys;
    }

    // The window closed with these keys still waiting for it; origin had the focus before it opened.
    void hold(QList<TypeAheadKeeper::Key> waiting, QWindow* closed, QWindow* origin, bool x11) {
        m_held.append(std::move(waiting));
        m_closed = closed;
        m_closedId = windowId(closed);
        m_origin = origin;
        if (!m_holding) {
            m_holding = true;
            if (x11 && !m_filtering)
                QCoreApplication::instance()->installNativeEventFilter(this);
            m_filtering = m_filtering || x11;
            qApp->installEventFilter(this);
            // The caller puts the answer in before the program goes back to its events.
            QMetaObject::invokeMethod(this, [this] { handOn(); }, Qt::QueuedConnection);
        }
    }

    // Another window keeps keys from now on.
    void stop() {
        handOn();
        m_closedId = XCB_WINDOW_NONE;
        stopFiltering();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const xcb_key_press_event_t* key = keyEvent(eventType, message);
        if (!key)
            return false;
        if (m_holding) {
            m_held.append(keyOf(*key));
            return true;
        }
        // Typed before the window system took the closed window away: Qt would drop them with it.
        if (m_closedId != XCB_WINDOW_NONE && key->event == m_closedId) {
            if (QWindow* target = focus())
                deliver(target, keyOf(*key));
            return true;
        }
        // Keys come to another window now, and none will come to the closed one again.
        m_closedId = XCB_WINDOW_NONE;
        stopFiltering();
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Keys Qt had already read before the window closed, addressed to it.
        if (!m_holding || !isKeyEvent(event->type()) || !m_closed || watched != m_closed)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        m_held.append(keyOf(static_cast<QKeyEvent*>(event)));
        return true;
    }

private:
    using QObject::QObject;

    QWindow* focus() const {
        QWindow* focus = QGuiApplication::focusWindow();
        if (focus && focus != m_closed && focus->isVisible())
            return focus;
        return m_origin && m_origin->isVisible() ? m_origin.data() : nullptr;
    }

    void handOn() {
        if (!m_holding)
            return;
        m_holding = false;
        qApp->removeEventFilter(this);
        const QList<TypeAheadKeeper::Key> held = std::exchange(m_held, {});
        if (QPointer<QWindow> target = focus()) {
            for (const TypeAheadKeeper::Key& key : held) {
                if (!target)
                    break;
                deliver(target, key);
            }
        }
        if (m_closedId == XCB_WINDOW_NONE)
            stopFiltering();
    }

    void stopFiltering() {
        if (m_filtering && !m_holding) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
            m_filtering = false;
        }
    }

    bool m_holding = false;
    bool m_filtering = false;
    QList<TypeAheadKeeper::Key> m_held;
    QPointer<QWindow> m_closed;
    xcb_window_t m_closedId = XCB_WINDOW_NONE;
    QPointer<QWindow> m_origin;
};

} // namespace

void TypeAheadKeeper::followKeyboard() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    KeyboardFollower* follower = KeyboardFollower::instance();
    if (!follower)
        return;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        follower->follow(windowId(window));
    // Each window of ours that takes the focus, before the keys typed into it come.
    static struct FocusFollower : QAbstractNativeEventFilter {
        bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
            if (eventType != "xcb_generic_event_t")
                return false;
            auto* event = static_cast<xcb_generic_event_t*>(message);
            const uint8_t type = event->response_type & ~sentEvent;
            if (type == XCB_FOCUS_IN)
                KeyboardFollower::instance()->follow(reinterpret_cast<xcb_focus_in_event_t*>(event)->event);
            else if (type == XCB_MAP_NOTIFY)
                KeyboardFollower::instance()->follow(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
            return false;
        }
    } focusFollower;
    static bool installed = false;
    if (!installed) {
        QCoreApplication::instance()->installNativeEventFilter(&focusFollower);
        installed = true;
    }
}

TypeAheadKeeper::TypeAheadKeeper(QWidget* window) : QObject(window), m_window(window) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { handOverOnceTaken(); });
    m_x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!m_x11)
        return;
    followKeyboard();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TypeAheadKeeper::~TypeAheadKeeper() {
    if (m_x11)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TypeAheadKeeper::open() {
    m_open = true;
    m_handedOver = false;
    m_waiting.clear();
    m_keptWhileTaking.clear();
    m_origin = QGuiApplication::focusWindow();
    KeysAfterWindow::instance()->stop();
    if (m_x11) {
        // The window's own keys are followed from before it can take the focus.
        m_window->winId();
        if (KeyboardFollower* follower = KeyboardFollower::instance())
            follower->follow(windowId(m_window->windowHandle()));
    }
    // The keys typed after the one being handled wait in Qt's queue, addressed to the window they were typed into:
    // they are delivered now, while it still takes keys, and taken here.
    m_taking = true;
    qApp->installEventFilter(this);
    // Only what the window system sent: a quit signal or a hand-over (socket notifiers) must wait for the dialog's own
    // loop, where a quit ends the dialog, rather than run inside the key handler that is opening it.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    qApp->removeEventFilter(this);
    m_taking = false;
    // Qt had read those it queued before anything the window system still held: they were typed first.
    m_waiting.append(std::exchange(m_keptWhileTaking, {}));
}

void TypeAheadKeeper::handOver() {
    // Once the window's loop runs: a key that ends the window must find a loop to end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_handedOver = true;
            handOverOnceTaken();
        },
        Qt::QueuedConnection);
}

void TypeAheadKeeper::handOverNow() {
    if (m_open && !m_delivering)
        deliverWaiting();
}

void TypeAheadKeeper::close() {
    if (!m_open)
        return;
    m_open = false;
    // What was typed after the key that closed the window is meant for the window the user goes back to.
    KeysAfterWindow::instance()->hold(std::exchange(m_waiting, {}), m_window->windowHandle(), m_origin, m_x11);
}

void TypeAheadKeeper::handOverOnceTaken() {
    // Not before the loop runs, nor before the window takes keys: a key handed to a window the window system has
    // not made active yet finds the focus where it will not stay.
    if (m_open && m_handedOver && !m_delivering && !m_waiting.isEmpty() && takesKeys())
        deliverWaiting();
}

void TypeAheadKeeper::deliverWaiting() {
    QWindow* window = m_window->windowHandle();
    if (!window)
        return;
    m_delivering = true;
    // One at a time: a key that ends the window leaves the rest for the window after it.
    while (m_open && !m_waiting.isEmpty())
        deliver(window, m_waiting.takeFirst());
    m_delivering = false;
}

bool TypeAheadKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!m_taking || !isKeyEvent(type))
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
    m_waiting.append(keyOf(key));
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
    const xcb_key_press_event_t* key = keyEvent(eventType, message);
    if (!key)
        return false;
    if (!m_open || !mayKeep() || (m_handedOver && !m_delivering && takesKeys() && m_waiting.isEmpty()))
        return false;
    (m_taking ? m_keptWhileTaking : m_waiting).append(keyOf(*key));
    return true;
}
