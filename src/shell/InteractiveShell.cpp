#include "shell/InteractiveShell.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr int startTimeout = 5000;
constexpr int hangUpGrace = 1000;
} // namespace

InteractiveShell::InteractiveShell(QObject* parent) : QObject(parent) {}

InteractiveShell::~InteractiveShell() {
    stop();
}

bool InteractiveShell::start() {
    if (isRunning())
        return true;
    keepUnreadOutput();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QString(program));
    m_process->setArguments({QStringLiteral("-i")});
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setChildProcessModifier([] { ::setsid(); });
    m_decoder = QStringDecoder(QStringDecoder::Utf8);
    m_process->start(QIODevice::ReadWrite);
    return m_process->waitForStarted(startTimeout);
}

bool InteractiveShell::isRunning() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

void InteractiveShell::write(const QString& commandLine) {
    if (!isRunning())
        return;
    m_process->write(commandLine.toUtf8() + '\n');
}

QString InteractiveShell::readAll() {
    QString text = std::exchange(m_unread, QString());
    if (m_process)
        text += m_decoder.decode(m_process->readAll());
    return text;
}

void InteractiveShell::keepUnreadOutput() {
    if (!m_process)
        return;
    m_unread += m_decoder.decode(m_process->readAll());
}

void InteractiveShell::stop() {
    if (!isRunning()) {
        m_process.reset();
        return;
    }
    // The shell leads its own session, so its process id names the process group of everything it runs.
    const pid_t group = pid_t(m_process->processId());
    if (group > 0)
        ::kill(-group, SIGHUP);
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(hangUpGrace) && group > 0) {
        ::kill(-group, SIGKILL);
        m_process->waitForFinished(hangUpGrace);
    }
    keepUnreadOutput();
    m_process.reset();
}

qint64 InteractiveShell::processId() const {
    return isRunning() ? m_process->processId() : 0;
}

QStringList InteractiveShell::arguments() const {
    return m_process ? QStringList{m_process->program()} + m_process->arguments() : QStringList{};
}
