/*
 * Starts an X server as a child process, connects to it through XCB, and looks up windows by class
 * and sends them focus and key events over that connection. The constructor works in steps and
 * gives up at the first that fails, leaving m_connection null; the other methods check it first. A
 * test takes an id from shownWindow, passes it to focus and then to typeKey. The lookup waits for
 * the server's replies, while focus and typeKey only send, so the program reacts some time after
 * they return.
 */
#include "support/VirtualDisplay.h"

#include <QByteArray>
#include <QList>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Generous: the server starts slowly on a loaded machine.
constexpr int patience = 120000;

// XCB replies are malloc'd and the caller must free them; the deleter does so on each early
// return, and is not run for a null reply.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

} // namespace

VirtualDisplay::VirtualDisplay() {
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    // The server picks a free display number and writes it once it accepts clients.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24")});
    if (!m_server.waitForStarted(patience))
        return;
    QByteArray number;
    // The number can come in pieces: "12\n" may arrive as "1" and "2\n", so reading goes on to the
    // newline. A time-out or the server's exit ends the loop too.
    while (!number.endsWith('\n') && m_server.waitForReadyRead(patience))
        number += m_server.readAllStandardOutput();
    if (number.trimmed().isEmpty())
        return;
    m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    xcb_connection_t* connection = xcb_connect(m_name.toLatin1().constData(), nullptr);
    // xcb_connect returns an object even on failure, and that object must be released as well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
}

VirtualDisplay::~VirtualDisplay() {
    if (m_connection)
        xcb_disconnect(m_connection);
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(patience))
            m_server.kill();
    }
}

std::uint32_t VirtualDisplay::shownWindow(const QString& windowClass) const {
    if (!m_connection)
        return 0;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const auto tree = own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = own(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
        // A window can vanish between the two requests, which gives a null reply.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const auto property = own(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            nullptr));
        if (!property)
            continue;
        // Instance and class, each ended by a zero.
        const QList<QByteArray> names = QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())),
                                                   xcb_get_property_value_length(property.get()))
                                            .split('\0');
        if (names.contains(windowClass.toLatin1()))
            return children[i];
    }
    return 0;
}

void VirtualDisplay::focus(std::uint32_t window) {
    if (!m_connection)
        return;
    // Should the window go away, the focus falls back to the one under the pointer.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

bool VirtualDisplay::typeKey(std::uint32_t window, std::uint32_t keysym, std::uint16_t modifiers) {
    if (!m_connection)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const auto mapping = own(xcb_get_keyboard_mapping_reply(
        m_connection,
        xcb_get_keyboard_mapping(m_connection, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
        nullptr));
    if (!mapping || mapping->keysyms_per_keycode == 0)
        return false;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    xcb_keycode_t keycode = 0;
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping.get()) && !keycode; ++i) {
        // The table is flat, with keysyms_per_keycode entries for each key. With 7 per key and a
        // lowest keycode of 8, index 100 is key 8 + 100 / 7 = 22. The column is not turned into
        // modifiers, so the caller passes Shift itself.
        if (keysyms[i] == keysym)
            keycode = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    if (!keycode)
        return false;

    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    for (const std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = keycode;
        event.time = XCB_CURRENT_TIME;
        event.root = root;
        event.event = window;
        event.child = XCB_NONE;
        event.state = modifiers;
        event.same_screen = 1;
        xcb_send_event(m_connection, 0, window,
                       type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&event));
    }
    // XCB buffers requests, so without the flush the keys could stay in this process.
    return xcb_flush(m_connection) > 0;
}
