/*
 * Turns Unix signals into a Qt signal. The handler writes one byte to a socket pair, the notifier
 * on the other end wakes the event loop, and readSignals() empties the pair and emits
 * quitRequested(). The descriptors sit at file scope because a signal handler receives no object.
 */
#include "app/QuitSignals.h"

#include <QScopeGuard>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int handledSignals[] = {SIGTERM, SIGHUP, SIGINT};

int s_pipe[2] = {-1, -1};

extern "C" void onQuitSignal(int) {
    // write() may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = write(s_pipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0)
        return;
    // Non-blocking at both ends: a full pair cannot stall the handler, and an empty one ends the
    // drain loop.
    fcntl(s_pipe[0], F_SETFL, O_NONBLOCK);
    fcntl(s_pipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handledSignals)
        sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    // The program is ending: a late signal would only cut that short.
    for (const int number : handledSignals)
        std::signal(number, SIG_IGN);
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    for (int& end : s_pipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

void QuitSignals::readSignals() {
    char bytes[64];
    // With 64 bytes waiting, the first read fills the buffer and the second returns -1, which ends
    // the loop.
    while (read(s_pipe[0], bytes, sizeof bytes) == ssize_t(sizeof bytes)) {
    }
    if (m_quitting)
        return;
    m_quitting = true;
    const auto settled = qScopeGuard([this] { m_quitting = false; });
    emit quitRequested();
}
