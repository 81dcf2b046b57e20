#include "shell/InteractiveShell.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr int startTimeout = 5000;
constexpr int hangUpGrace = 1000;
// Room for the output of one poll period of a fast writer; the kernel may grant less.
constexpr int pipeSize = 1024 * 1024;
// A first line this long is not the warning, which is short.
constexpr qsizetype startWarningMaximum = 200;

// What the shell starts its own messages with.
QByteArray messageLead() {
    return QByteArray(InteractiveShell::program.data(), InteractiveShell::program.size()) + ": ";
}

// What dash prints, after its name and line number, when it finds no terminal to control.
bool isStartWarning(QByteArrayView line) {
    return line.endsWith("can't access tty; job control turned off") ||
           line.endsWith("can't access tty; job control turned off\r");
}
} // namespace

InteractiveShell::InteractiveShell(QObject* parent) : QObject(parent) {}

InteractiveShell::~InteractiveShell() {
    stop();
}

bool InteractiveShell::start() {
    if (isRunning())
        return true;
    keepUnreadOutput();
    closePipe();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ::fcntl(ends[0], F_SETPIPE_SZ, pipeSize);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    const int writeEnd = ends[1];
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QString(program));
    m_process->setArguments({QStringLiteral("-i")});
    // Standard output and error both go into our pipe (dup2 clears close-on-exec on the copies).
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setChildProcessModifier([writeEnd] {
        ::setsid();
        ::dup2(writeEnd, STDOUT_FILENO);
        ::dup2(writeEnd, STDERR_FILENO);
    });
    m_decoder = QStringDecoder(QStringDecoder::Utf8);
    m_atStart = true;
    m_heldStart.clear();
    m_process->start(QIODevice::ReadWrite);
    ::close(writeEnd);
    m_output = ends[0];
    return m_process->waitForStarted(startTimeout);
}

QByteArray InteractiveShell::readPipe() {
    QByteArray bytes;
    if (m_output < 0)
        return bytes;
    bytes.resize(readLimit);
    qsizetype filled = 0;
    while (filled < readLimit) {
        const ssize_t n = ::read(m_output, bytes.data() + filled, size_t(readLimit - filled));
        if (n > 0) {
            filled += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of output: the shell and everything it started have closed the pipe.
        if (n == 0)
            closePipe();
        break;
    }
    bytes.truncate(filled);
    return withoutStartWarning(std::move(bytes));
}

QByteArray InteractiveShell::withoutStartWarning(QByteArray bytes) {
    if (!m_atStart)
        return bytes;
    m_heldStart += bytes;
    const qsizetype lineEnd = m_heldStart.indexOf('\n');
    if (lineEnd < 0) {
        // Until the first line is whole, hold what may still become the warning: nothing yet, or the start
        // of a message of the shell's own. A prompt cannot, and goes out at once.
        const QByteArray lead = messageLead();
        const bool mayBeWarning =
            m_heldStart.size() < startWarningMaximum && (lead.startsWith(m_heldStart) || m_heldStart.startsWith(lead));
        if (m_output >= 0 && mayBeWarning)
            return {};
    } else if (isStartWarning(QByteArrayView(m_heldStart).first(lineEnd))) {
        m_heldStart.remove(0, lineEnd + 1);
    }
    m_atStart = false;
    return std::exchange(m_heldStart, QByteArray());
}

void InteractiveShell::closePipe() {
    if (m_output >= 0)
        ::close(m_output);
    m_output = -1;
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
    if (text.isEmpty())
        text = m_decoder.decode(readPipe());
    return text;
}

void InteractiveShell::keepUnreadOutput() {
    // What an ended shell left in the pipe; a shell that printed endlessly keeps only its first chunk.
    if (m_unread.isEmpty())
        m_unread = m_decoder.decode(readPipe());
}

void InteractiveShell::stop() {
    if (!isRunning()) {
        keepUnreadOutput();
        closePipe();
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
    // A process that left the shell's session may hold the pipe open forever; its output is not ours.
    closePipe();
    m_process.reset();
}

qint64 InteractiveShell::processId() const {
    return isRunning() ? m_process->processId() : 0;
}

QStringList InteractiveShell::arguments() const {
    return m_process ? QStringList{m_process->program()} + m_process->arguments() : QStringList{};
}
