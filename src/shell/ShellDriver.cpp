#include "shell/ShellDriver.h"

#include "shell/ShellDirective.h"

ShellDriver::ShellDriver(QObject* parent) : QObject(parent) {
    connect(&m_pollTimer, &QTimer::timeout, this, &ShellDriver::poll);
    m_pollTimer.start(defaultPollPeriod);
    m_waiter.setSingleShot(true);
    connect(&m_waiter, &QTimer::timeout, this, [this] { m_waitingStatus = false; });
}

ShellDriver::~ShellDriver() {
    stop();
}

void ShellDriver::stop() {
    m_stopped = true;
    m_pollTimer.stop();
    m_waiter.stop();
    m_shell.stop();
}

void ShellDriver::poll() {
    emit polled();
    readOutput();
}

QString ShellDriver::readOutput() {
    const QString text = m_shell.readAll();
    if (!text.isEmpty())
        emit output(text);
    return text;
}

void ShellDriver::doShellCommand(const QString& command) {
    if (m_stopped)
        return;
    // Every command, a directive too, brings up a shell when none runs (the first one, or after an exit).
    if (!m_shell.isRunning())
        m_shell.start();

    const ShellDirective directive = ShellDirective::parse(command);
    switch (directive.kind) {
    case ShellDirective::Kind::Refresh:
        // Restarted, so the first tick at the new period comes one full period from now.
        m_pollTimer.start(ShellDirective::pollPeriodFor(directive.value));
        break;
    case ShellDirective::Kind::Clear:
        emit clearRequested();
        break;
    case ShellDirective::Kind::Wait:
        m_waitingStatus = true;
        // A later wait replaces an earlier one: it ends one full period after the later directive.
        m_waiter.start(ShellDirective::waitPeriodFor(directive.value));
        break;
    case ShellDirective::Kind::Command:
        // During a wait the command is dropped, not kept for later.
        if (!m_waitingStatus)
            m_shell.write(directive.command);
        break;
    case ShellDirective::Kind::Create:
        emit createRequested();
        break;
    }
}
