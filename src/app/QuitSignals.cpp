#include "app/QuitSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int handledSignals[] = {SIGTERM, SIGHUP, SIGINT};

int s_pipe[2] = {-1, -1};
volatile std::sig_atomic_t s_received = 0;

extern "C" void onQuitSignal(int number) {
    if (s_received) {
        // Asked again while quitting: the default action, at once.
        std::signal(number, SIG_DFL);
        raise(number);
        return;
    }
    s_received = number;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(s_pipe[1], &byte, 1);
}
} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0)
        return;
    fcntl(s_pipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handledSignals)
        sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    for (const int number : handledSignals)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    for (int& end : s_pipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

void QuitSignals::readSignal() {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = read(s_pipe[0], &byte, 1);
    emit quitRequested();
}
