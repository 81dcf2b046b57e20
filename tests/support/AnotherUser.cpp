/*
 * Forks child processes that run as user 65534, so that a test can play the other end of a Unix
 * socket under a foreign identity. A Listener's child serves the socket and reports each answer
 * through a pipe; the child of connectAndSend is a client that reports whether it got an answer.
 * Addresses and pipes are prepared before the fork, and neither child returns into the test's
 * code. Without root both do nothing.
 */
#include "support/AnotherUser.h"

#include <QFile>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace AnotherUser {

namespace {

// The path needs room for its terminating zero, which comes from clearing the struct, so a path
// exactly as long as sun_path is refused.
bool fillAddress(const QByteArray& path, sockaddr_un* address) {
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address->sun_path))
        return false;
    std::copy(path.begin(), path.end(), address->sun_path);
    return true;
}

// Between fork and _exit only system calls: the test process has threads.
void becomeOtherUser() {
    // The user goes last: once it is no longer root, the process may not change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
        ::_exit(2);
}

} // namespace

bool available() {
    return ::geteuid() == 0;
}

// Any failure leaves m_pid at -1, which isListening reports as false.
Listener::Listener(const QString& path, bool fileOwnedByUs) {
    if (!available() || !m_folder.isValid())
        return;
    ::chmod(QFile::encodeName(m_folder.path()).constData(), 0777);
    // The child binds here as the other user, so the folder has to be writable for everyone.
    const QByteArray made = QFile::encodeName(m_folder.filePath(QStringLiteral("s")));
    sockaddr_un address{};
    if (!fillAddress(made, &address))
        return;
    int ready[2];
    int counter[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    // Non-blocking, so that requests() can empty the pipe and return; the ready pipe stays
    // blocking because the constructor waits on it.
    if (::pipe2(counter, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeOtherUser();
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(server, 64) != 0)
            ::_exit(3);
        ::write(ready[1], "r", 1);
        for (;;) {
            const int client = ::accept(server, nullptr, nullptr);
            if (client < 0)
                continue;
            char buffer[4096];
            ssize_t got;
            while ((got = ::read(client, buffer, sizeof(buffer))) > 0) {
                // A request may come in pieces, so reading goes on until a chunk holds a newline.
                // Each connection gets one answer at most.
                if (::memchr(buffer, '\n', size_t(got))) {
                    ::write(client, "ok\n", 3);
                    ::write(counter[1], "r", 1);
                    break;
                }
            }
            ::close(client);
        }
    }
    ::close(ready[1]);
    ::close(counter[1]);
    m_counter = counter[0];
    if (pid < 0) {
        ::close(ready[0]);
        return;
    }
    m_pid = pid;
    char byte = 0;
    // Waits until the child listens. If it exits first, the last write end closes and read returns
    // 0, which is why the parent closed its own copy above.
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    const QByteArray target = QFile::encodeName(path);
    // A renamed socket file still leads to the same listening socket, so clients reach the child
    // under the new path.
    if (!listening || ::rename(made.constData(), target.constData()) != 0 ||
        (fileOwnedByUs && ::lchown(target.constData(), ::geteuid(), ::getegid()) != 0)) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

Listener::~Listener() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_counter >= 0)
        ::close(m_counter);
}

int Listener::requests() const {
    char buffer[256];
    ssize_t got;
    // One byte stands for one answer. Bytes read are gone from the pipe, so the total is kept in
    // m_requests; an empty pipe gives -1 and ends the loop.
    while (m_counter >= 0 && (got = ::read(m_counter, buffer, sizeof(buffer))) > 0)
        m_requests += int(got);
    return m_requests;
}

bool connectAndSend(const QString& path, const QByteArray& request) {
    if (!available())
        return false;
    sockaddr_un address{};
    if (!fillAddress(QFile::encodeName(path), &address))
        return false;
    int answered[2];
    if (::pipe2(answered, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The peer's identity is the effective user; the file system user stays root, so the socket's folder
        // still lets it in.
        if (::setgroups(0, nullptr) != 0 || ::setegid(uid) != 0 || ::seteuid(uid) != 0)
            ::_exit(2);
        ::setfsuid(0);
        // setfsuid has to follow seteuid, which moves the file system user along with the
        // effective one.
        const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(3);
        ::write(client, request.constData(), size_t(request.size()));
        char buffer[16];
        // Waits for the answer; a peer that closes without one gives 0 and so "n".
        const ssize_t got = ::read(client, buffer, sizeof(buffer));
        ::write(answered[1], got > 0 ? "y" : "n", 1);
        ::_exit(0);
    }
    ::close(answered[1]);
    char verdict = 'n';
    // A child that exits early writes nothing, read returns 0 and the result is false.
    const bool read = pid > 0 && ::read(answered[0], &verdict, 1) == 1;
    ::close(answered[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return read && verdict == 'y';
}

} // namespace AnotherUser
