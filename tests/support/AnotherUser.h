#pragma once

#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

// Processes of another user (nobody), for what the program must refuse from others. They need root to be made:
// a test asks available() and skips without it. CI runs as root.
namespace AnotherUser {

constexpr uid_t uid = 65534;

bool available();

// Listens on a local socket as the other user and answers every line it receives with "ok\n", as a program that
// wants the paths of the user's files would. The socket is made elsewhere and moved to `path`; with
// `fileOwnedByUs` the socket file is then given to the test's user, so only its peer tells who listens.
class Listener {
public:
    Listener(const QString& path, bool fileOwnedByUs);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool isListening() const { return m_pid > 0; }
    // How many requests it has answered so far.
    int requests() const;

private:
    QTemporaryDir m_folder;
    pid_t m_pid = -1;
    int m_counter = -1;
    mutable int m_requests = 0;
};

// Connects to the socket at `path` as the other user (its file access still the test's, so only the peer's
// identity differs) and sends `request`. True when an answer came back.
bool connectAndSend(const QString& path, const QByteArray& request);

} // namespace AnotherUser
