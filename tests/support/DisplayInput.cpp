/*
 * Acts on windows of an X display from outside, over an xcb connection of its own. The constructor
 * connects and picks the root window, window() searches the root's children for a title and gives
 * an id, and type, press and pressWithControl pass that id to send, which turns a symbol into a
 * key code and posts the key events. Without a working connection the calls answer 0 or false.
 */
#include "support/DisplayInput.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they are released with free
// rather than delete.
template <typename Reply> using ReplyHandle = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyHandle<Reply> owned(Reply* reply) {
    return ReplyHandle<Reply>(reply, &std::free);
}

// The 0 lets the server create an atom it doesn't know yet, so XCB_ATOM_NONE comes back only when
// the request fails.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto reply = owned(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length counts four-byte units, so at most 4096 bytes of the value are read.
ReplyHandle<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    return owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
}

} // namespace

DisplayInput::DisplayInput(const QString& display) {
    int screenNumber = 0;
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the destructor disconnects in either case.
    m_connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // The display name may choose a screen: ":0.1" gives 1, so the iterator moves on once. If it
    // runs out, no root is set.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        m_root = screens.data->root;
}

DisplayInput::~DisplayInput() {
    xcb_disconnect(m_connection);
}

bool DisplayInput::isConnected() const {
    return m_root != 0 && !xcb_connection_has_error(m_connection);
}

// Looks only at direct children of the root, where top-level windows sit as long as no window
// manager puts frames around them. Answers 0 when nothing matches.
quint32 DisplayInput::window(const QString& title, bool dialog) const {
    if (!isConnected())
        return 0;
    const xcb_atom_t name = atom(m_connection, "_NET_WM_NAME");
    const xcb_atom_t type = atom(m_connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dialogType = atom(m_connection, "_NET_WM_WINDOW_TYPE_DIALOG");
    const auto tree = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // Bottom to top: the last match is the one in front.
    quint32 found = 0;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        const auto attributes = owned(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, child), nullptr));
        // A window can vanish after the tree was read, which leaves its reply empty.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const auto titled = property(m_connection, child, name);
        // Property values carry no terminating zero, so the length is passed along.
        if (!titled || QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(titled.get())),
                                         xcb_get_property_value_length(titled.get())) != title)
            continue;
        const auto types = property(m_connection, child, type);
        bool isDialog = false;
        // Format 32 means a list of four-byte atoms, while the length is in bytes: 8 bytes hold
        // two types.
        if (types && types->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()));
            for (int t = 0; t < xcb_get_property_value_length(types.get()) / 4; ++t)
                isDialog = isDialog || atoms[t] == dialogType;
        }
        // A window without the type property counts as no dialog.
        if (isDialog == dialog)
            found = child;
    }
    return found;
}

// Relies on Latin-1 characters having the same number as their X key symbol, such as 0x41 for "A".
// At a character that no key gives it stops with false, with the earlier ones already sent.
bool DisplayInput::type(quint32 window, const QString& text) {
    for (const QChar character : text) {
        if (!send(window, character.unicode(), 0))
            return false;
    }
    return true;
}

bool DisplayInput::press(quint32 window, Key key) {
    return send(window, quint32(key), 0);
}

// Takes the letter in lower case: an upper-case one is found in the shifted column and would send
// Control+Shift.
bool DisplayInput::pressWithControl(quint32 window, char letter) {
    return send(window, quint32(letter), XCB_MOD_MASK_CONTROL);
}

bool DisplayInput::clipboardTaken() const {
    if (!isConnected())
        return false;
    const auto owner = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, atom(m_connection, "CLIPBOARD")), nullptr));
    return owner && owner->owner != XCB_NONE;
}

bool DisplayInput::send(quint32 window, quint32 keysym, quint16 modifiers) {
    if (!isConnected() || window == 0)
        return false;
    // The key that gives the symbol, plain or shifted.
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping = owned(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return false;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    xcb_keycode_t code = 0;
    uint16_t state = modifiers;
    // The symbols lie in one array, perKey for each key: with 4 per key, key 3 in column 1 is
    // entry 13, and with a lowest code of 8 it gives code 11. Column 1 holds the shifted symbol. X
    // key codes start at 8, so 0 can mean "not found".
    for (int key = 0; key < count && code == 0; ++key) {
        for (int column = 0; column < 2 && column < perKey && code == 0; ++column) {
            if (symbols[key * perKey + column] == keysym) {
                code = xcb_keycode_t(setup->min_keycode + key);
                if (column == 1)
                    state |= XCB_MOD_MASK_SHIFT;
            }
        }
    }
    if (code == 0)
        return false;

    // As a window manager gives the focus to the window clicked.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    for (const uint8_t kind : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t event{};
        event.response_type = kind;
        event.detail = code;
        event.time = XCB_CURRENT_TIME;
        event.root = m_root;
        event.event = window;
        event.child = XCB_NONE;
        event.same_screen = 1;
        event.state = state;
        // The event reaches only clients that selected this kind on the window, so the mask has to
        // follow the kind.
        const xcb_event_mask_t mask = kind == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        // xcb_send_event reads 32 bytes, the size of this struct, and a key release has the same
        // layout as a press.
        xcb_send_event(m_connection, 0, window, mask, reinterpret_cast<const char*>(&event));
    }
    // A round trip: the server has delivered the events when it answers.
    return owned(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)) != nullptr;
}
