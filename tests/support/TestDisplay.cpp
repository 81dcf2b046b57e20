/*
 * Starts an X server of its own and acts on it as a client: it lists the shown top-level windows,
 * sends them key and close events, and asks who owns the clipboard. The constructor goes from
 * server to connection to screen to atoms, and returns before assigning m_connection when one of
 * the first three fails. isConnected therefore has to hold before the other calls can do anything.
 * Calls that send events or change the clipboard's owner end in roundTrip, so the server has
 * handled their requests by the time they return.
 */
#include "support/TestDisplay.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <xcb/xcb.h>

namespace {

// Generous: the server starts slowly on a loaded machine.
constexpr int patience = 120000;

// XCB allocates replies with malloc and leaves them to the caller to free.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> owned(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

QByteArray property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    // The length is in units of four bytes, so at most 4096 bytes are fetched.
    const auto reply = owned(xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, 1024), nullptr));
    // An absent property is reported with type none, and one of another type without its value;
    // both give an empty array, as does a window that is already gone.
    if (!reply || reply->type != type)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace

TestDisplay::TestDisplay() {
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setReadChannel(QProcess::StandardOutput);
    // Xvfb picks a free display itself, so parallel tests never share one, and writes its number once it takes
    // connections.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24")});
    // One deadline covers the whole wait for the number, so output that arrives in pieces does not
    // start the time anew.
    const QDeadlineTimer deadline(patience);
    if (!m_server.waitForStarted(patience))
        return;
    while (!m_server.canReadLine() && m_server.state() == QProcess::Running && !deadline.hasExpired())
        m_server.waitForReadyRead(int(deadline.remainingTime()));
    const QByteArray number = m_server.readLine().trimmed();
    if (number.isEmpty())
        return;
    // A server that writes 99 is reached as ":99".
    m_name = QLatin1Char(':') + QString::fromLatin1(number);

    int screenNumber = 0;
    xcb_connection_t* x = xcb_connect(m_name.toLatin1().constData(), &screenNumber);
    // xcb_connect returns an object even when it fails, and that too must be given to
    // xcb_disconnect.
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    // rem counts the screens left; at 0 the list ended before the wanted screen.
    if (!screens.rem) {
        xcb_disconnect(x);
        return;
    }
    m_connection = x;
    m_root = screens.data->root;

    const std::pair<quint32*, const char*> atoms[] = {
        {&m_atoms.pid, "_NET_WM_PID"},
        {&m_atoms.name, "_NET_WM_NAME"},
        {&m_atoms.utf8, "UTF8_STRING"},
        {&m_atoms.type, "_NET_WM_WINDOW_TYPE"},
        {&m_atoms.dialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {&m_atoms.protocols, "WM_PROTOCOLS"},
        {&m_atoms.deleteWindow, "WM_DELETE_WINDOW"},
        {&m_atoms.clipboard, "CLIPBOARD"},
    };
    for (const auto& [atom, name] : atoms) {
        // The 0 asks the server to create names it does not know yet, so the atoms are valid
        // before a program has used them.
        const auto reply =
            owned(xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr));
        *atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

TestDisplay::~TestDisplay() {
    if (m_connection)
        xcb_disconnect(m_connection);
    // Ended so that it removes its socket and lock file.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(patience)) {
            m_server.kill();
            m_server.waitForFinished(patience);
        }
    }
}

bool TestDisplay::isConnected() const {
    return m_connection && !xcb_connection_has_error(m_connection);
}

QList<TestDisplay::Window> TestDisplay::shownWindows() const {
    QList<Window> windows;
    xcb_connection_t* x = m_connection;
    if (!isConnected())
        return windows;
    const auto tree = owned(xcb_query_tree_reply(x, xcb_query_tree(x, m_root), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Window window;
        window.id = children[i];
        const auto attributes =
            owned(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window.id), nullptr));
        // A window can vanish between the tree query and this one; it then has no reply and is
        // skipped like a hidden one.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QByteArray pid = property(x, window.id, m_atoms.pid, XCB_ATOM_CARDINAL);
        if (pid.size() == sizeof(quint32)) {
            quint32 number = 0;
            std::memcpy(&number, pid.constData(), sizeof number);
            window.pid = number;
        }
        window.title = QString::fromUtf8(property(x, window.id, m_atoms.name, m_atoms.utf8));
        // Instance and class, each ended by a zero.
        for (const QByteArray& name : property(x, window.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0')) {
            // The bytes "app\0App\0" split into app, App and an empty piece after the last zero.
            if (!name.isEmpty())
                window.classes << QString::fromLatin1(name);
        }
        const QByteArray types = property(x, window.id, m_atoms.type, XCB_ATOM_ATOM);
        // A window may list several types, and one dialog entry is enough: 8 bytes are read at 0
        // and 4. The copy avoids reading an atom from an unaligned address.
        for (qsizetype at = 0; at + qsizetype(sizeof(xcb_atom_t)) <= types.size(); at += sizeof(xcb_atom_t)) {
            xcb_atom_t type = XCB_ATOM_NONE;
            std::memcpy(&type, types.constData() + at, sizeof type);
            window.dialog = window.dialog || type == m_atoms.dialog;
        }
        windows.append(window);
    }
    return windows;
}

QList<TestDisplay::Window> TestDisplay::shownWindows(qint64 pid) const {
    QList<Window> windows = shownWindows();
    windows.removeIf([pid](const Window& window) { return window.pid != pid; });
    return windows;
}

quint32 TestDisplay::window(const QString& title, bool dialog) const {
    // The server lists children from bottom to top, so the last match is the one in front.
    quint32 front = 0;
    for (const Window& window : shownWindows()) {
        if (window.title == title && window.dialog == dialog)
            front = window.id;
    }
    return front;
}

// Either the instance or the class name may match, as a whole and with the same case.
quint32 TestDisplay::windowOfClass(const QString& windowClass) const {
    quint32 front = 0;
    for (const Window& window : shownWindows()) {
        if (window.classes.contains(windowClass))
            front = window.id;
    }
    return front;
}

bool TestDisplay::type(quint32 window, const QString& text) {
    for (const QChar character : text) {
        // For printable Latin-1 characters the Unicode value is also the X key symbol: A is 0x41
        // in both. A character without a key stops the typing, with those before it already sent.
        if (!press(window, character.unicode()))
            return false;
    }
    return true;
}

// Adds Shift to the modifiers passed in and clears none, so Control with a shifted symbol comes
// out as Control and Shift. The connection must be working, which callers check first.
bool TestDisplay::keyFor(quint32 key, quint8& code, quint16& modifiers) const {
    xcb_connection_t* x = m_connection;
    // The key that gives the symbol, plain or shifted.
    const xcb_setup_t* setup = xcb_get_setup(x);
    // Both ends are included: keycodes 8 to 255 make 248, which still fits the request's one byte.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping = owned(
        xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return false;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    for (int index = 0; index < count; ++index) {
        // The table is flat, with perKey symbols for each keycode, plain first and shifted second.
        // With a lowest keycode of 8 and 7 symbols per key, index 30 is keycode 38, whose two
        // symbols are at 210 and 211; a match at 211 needs Shift.
        for (int column = 0; column < 2 && column < perKey; ++column) {
            if (symbols[index * perKey + column] == key) {
                code = xcb_keycode_t(setup->min_keycode + index);
                if (column == 1)
                    modifiers |= XCB_MOD_MASK_SHIFT;
                return true;
            }
        }
    }
    return false;
}

void TestDisplay::sendKey(quint32 window, quint8 code, quint16 modifiers) {
    for (const uint8_t kind : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        // Press and release events share one layout, so this struct serves for both.
        xcb_key_press_event_t event{};
        event.response_type = kind;
        event.detail = code;
        event.time = XCB_CURRENT_TIME;
        event.root = m_root;
        event.event = window;
        event.child = XCB_NONE;
        event.same_screen = 1;
        // The state alone tells the program that Shift or Control is held; no key event is sent
        // for the modifier itself.
        event.state = modifiers;
        const xcb_event_mask_t mask = kind == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        // The mask selects the clients listening for such events on this window, and the 0 keeps
        // the event from passing on to its ancestors.
        xcb_send_event(m_connection, 0, window, mask, reinterpret_cast<const char*>(&event));
    }
}

bool TestDisplay::press(quint32 window, quint32 key, quint16 modifiers) {
    if (!isConnected() || window == 0)
        return false;
    quint8 code = 0;
    // Looked up before anything is sent, so an unknown key leaves the focus where it was.
    if (!keyFor(key, code, modifiers))
        return false;
    // As a window manager gives the focus to the window clicked; the program makes it its active window a moment
    // later, when it has handled the change.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sendKey(window, code, modifiers);
    return roundTrip();
}

bool TestDisplay::typeAtOnce(quint32 window, const QList<quint32>& keys) {
    if (!isConnected() || window == 0)
        return false;
    // The lookups each wait for the server, so they are all done before the first event; the keys
    // then go out together, and one unknown key means that none is sent.
    QList<std::pair<quint8, quint16>> codes;
    for (const quint32 key : keys) {
        quint8 code = 0;
        quint16 modifiers = 0;
        if (!keyFor(key, code, modifiers))
            return false;
        codes.append({code, modifiers});
    }
    // Sent to a window of the program, which hands each key to the window it has made its active one, as it
    // does with keys the server routes to the focus.
    for (const auto& [code, modifiers] : codes)
        sendKey(window, code, modifiers);
    return roundTrip();
}

bool TestDisplay::close(quint32 window) {
    if (!isConnected())
        return false;
    // This asks the program to close the window, and the program may decline. True means that the
    // server has handled the message, not that the window is gone.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_atoms.protocols;
    message.data.data32[0] = m_atoms.deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty mask the event goes to the client that created the window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    return roundTrip();
}

bool TestDisplay::clipboardTaken() const {
    if (!isConnected())
        return false;
    const auto owner = owned(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_atoms.clipboard), nullptr));
    return owner && owner->owner != XCB_NONE;
}

bool TestDisplay::releaseClipboard() {
    if (!isConnected())
        return false;
    xcb_set_selection_owner(m_connection, XCB_NONE, m_atoms.clipboard, XCB_CURRENT_TIME);
    // The owner is asked for again, since a program may have taken the clipboard in the meantime.
    return roundTrip() && !clipboardTaken();
}

bool TestDisplay::kill() {
    // Ends the server without a chance to tidy up; m_connection stays set and is still released by
    // the destructor.
    m_server.kill();
    return m_server.waitForFinished(patience);
}

bool TestDisplay::roundTrip() const {
    // The focus in the reply is not used. The server handles one client's requests in order, so a
    // reply shows that the earlier ones are done, though not that the program has acted on its
    // events. A broken connection gives no reply, hence false.
    return owned(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)) != nullptr;
}
