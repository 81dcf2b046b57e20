#include "support/TestDisplay.h"

#include <QDeadlineTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Generous: Xvfb on a busy machine.
constexpr int startMilliseconds = 60000;

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    const auto reply =
        owned(xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    const auto reply = owned(xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, 1024), nullptr));
    if (!reply || reply->type != type)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace

TestDisplay::TestDisplay() {
    // Xvfb picks a free display itself and writes its number once it takes connections.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(startMilliseconds))
        return;
    const QDeadlineTimer deadline(startMilliseconds);
    while (!m_server.canReadLine() && m_server.state() == QProcess::Running)
        m_server.waitForReadyRead(int(deadline.remainingTime()));
    const QByteArray number = m_server.readLine().trimmed();
    if (number.isEmpty())
        return;
    m_name = QLatin1Char(':') + QString::fromLatin1(number);
    m_connection = xcb_connect(m_name.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

TestDisplay::~TestDisplay() {
    if (m_connection)
        xcb_disconnect(m_connection);
    // Ended so that it removes its socket and lock file.
    m_server.terminate();
    if (!m_server.waitForFinished(startMilliseconds)) {
        m_server.kill();
        m_server.waitForFinished(startMilliseconds);
    }
}

QList<TestDisplay::Window> TestDisplay::shownWindows(qint64 pid) const {
    QList<Window> windows;
    xcb_connection_t* x = m_connection;
    if (!x)
        return windows;
    const xcb_atom_t pidAtom = atom(x, "_NET_WM_PID");
    const xcb_atom_t nameAtom = atom(x, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(x, "UTF8_STRING");
    const xcb_atom_t typeAtom = atom(x, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dialogType = atom(x, "_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const auto tree = owned(xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t window = children[i];
        const auto attributes =
            owned(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QByteArray owner = property(x, window, pidAtom, XCB_ATOM_CARDINAL);
        quint32 ownerPid = 0;
        if (owner.size() != sizeof ownerPid)
            continue;
        std::memcpy(&ownerPid, owner.constData(), sizeof ownerPid);
        if (qint64(ownerPid) != pid)
            continue;
        const QByteArray types = property(x, window, typeAtom, XCB_ATOM_ATOM);
        bool dialog = false;
        for (qsizetype at = 0; at + qsizetype(sizeof(xcb_atom_t)) <= types.size(); at += sizeof(xcb_atom_t)) {
            xcb_atom_t type = XCB_ATOM_NONE;
            std::memcpy(&type, types.constData() + at, sizeof type);
            dialog = dialog || type == dialogType;
        }
        windows.append({window, QString::fromUtf8(property(x, window, nameAtom, utf8)), dialog});
    }
    return windows;
}

bool TestDisplay::close(quint32 window) const {
    xcb_connection_t* x = m_connection;
    if (!x)
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(x, "WM_PROTOCOLS");
    message.data.data32[0] = atom(x, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    return xcb_flush(x) > 0;
}
