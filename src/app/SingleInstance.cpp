#include "app/SingleInstance.h"

#include "platform/PrivateFolder.h"
#include "store/SnippetsDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A request is one line of JSON: far below this even for many documents.
constexpr qsizetype requestLimit = 4 * 1024 * 1024;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");
// The later start's word that it still waits: only then are its documents taken.
const QByteArray goAhead = QByteArrayLiteral("go\n");
// Between two tries of a later start.
constexpr int retryMilliseconds = 200;
// Starts that find every connection taken wait here in the order they came, rather than being turned away; the
// kernel bounds it further (somaxconn).
constexpr int listenBacklog = 1024;

bool isUsersOwn(const struct stat& info) {
    return info.st_uid == ::geteuid();
}

// The path with every link resolved. For a file that does not exist yet, the nearest folder above it that
// exists is resolved and the rest kept, so every way to the file gives the same path before and after it is made.
QString canonicalPath(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = absolute;
    QString rest;
    for (;;) {
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir(canonical).filePath(rest);
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return absolute;
        rest = rest.isEmpty() ? head.mid(slash + 1) : head.mid(slash + 1) + QLatin1Char('/') + rest;
        head = slash == 0 ? QStringLiteral("/") : head.left(slash);
    }
}

// The other end of a connected local socket runs as this user.
bool peerIsUser(int descriptor) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof(credentials) && credentials.uid == ::geteuid();
}

enum class SocketCall { Bind, Connect };

// Binds or connects the socket to the name in the folder; 0, or the call's errno. A socket address holds at most
// 107 bytes of path: a longer one is reached from a child process that moves into the folder, so only the child's
// working folder changes, and the socket it binds or connects is the one this process holds.
int callInFolder(SocketCall call, int socket, int folder, const QByteArray& folderPath, const QByteArray& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto run = [&] {
        const auto* generic = reinterpret_cast<const sockaddr*>(&address);
        return call == SocketCall::Bind ? ::bind(socket, generic, sizeof(address))
                                        : ::connect(socket, generic, sizeof(address));
    };
    const QByteArray full = folderPath + '/' + name;
    if (size_t(full.size()) < sizeof(address.sun_path)) {
        std::memcpy(address.sun_path, full.constData(), size_t(full.size()));
        return run() == 0 ? 0 : errno;
    }
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return ENAMETOOLONG;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::fchdir(folder) == 0 && run() == 0 ? 0 : errno);
    if (child < 0)
        return errno;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : ECHILD;
}

void closeDescriptor(int& descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

// Takes the exclusive lock on the file, waiting until the deadline; true once it is held. A waiting start gets the
// lock the moment it frees, rather than sleeping ever longer between tries. flock() waits without a time limit, so
// a child waits in it: the lock belongs to the open file, which the child shares, and stays when the child ends.
bool lockBefore(int file, const QDeadlineTimer& deadline) {
    if (::flock(file, LOCK_EX | LOCK_NB) == 0)
        return true;
    int taken[2];
    if (errno != EWOULDBLOCK || ::pipe2(taken, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        // Other descriptors the child holds would keep their files, and locks on them, from being released.
        const auto low = unsigned(std::min(file, taken[1]));
        const auto high = unsigned(std::max(file, taken[1]));
        if (low > 0)
            ::close_range(0, low - 1, 0);
        if (high > low + 1)
            ::close_range(low + 1, high - 1, 0);
        ::close_range(high + 1, ~0U, 0);
        if (::flock(file, LOCK_EX) == 0)
            (void)::write(taken[1], "", 1);
        ::_exit(0);
    }
    ::close(taken[1]);
    if (child > 0) {
        pollfd told{taken[0], POLLIN, 0};
        while (::poll(&told, 1, int(std::max<qint64>(0, deadline.remainingTime()))) < 0 && errno == EINTR) {
        }
        ::kill(child, SIGKILL);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(taken[0]);
    // Taken by the child, or freed since.
    return ::flock(file, LOCK_EX | LOCK_NB) == 0;
}
} // namespace

SingleInstance::SingleInstance(const QString& libraryPath, QObject* parent)
    : QObject(parent), m_library(libraryPath), m_path(socketPath(libraryPath)) {
    if (m_path.isEmpty())
        return;
    const QFileInfo socket(m_path);
    m_folderPath = QFile::encodeName(socket.absolutePath());
    m_name = QFile::encodeName(socket.fileName());
    // Held open: every name below is looked up in this folder, however long its path.
    m_folder = ::open(m_folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (m_folder >= 0 && (::fstat(m_folder, &info) != 0 || !isUsersOwn(info) || (info.st_mode & 077) != 0))
        closeDescriptor(m_folder);
}

SingleInstance::~SingleInstance() {
    m_notifier.reset();
    if (m_listener >= 0) {
        // Unless a later program has put its own socket there since.
        struct stat info {};
        if (::fstatat(m_folder, m_name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == m_socketDevice &&
            info.st_ino == m_socketInode)
            ::unlinkat(m_folder, m_name.constData(), 0);
        closeDescriptor(m_listener);
    }
    closeDescriptor(m_running);
    closeDescriptor(m_folder);
    // Last: the library has been closed by now.
    closeDescriptor(m_guard);
}

QString SingleInstance::socketPath(const QString& libraryPath) {
    const QString folder = PrivateFolder::path();
    if (folder.isEmpty())
        return {};
    const QByteArray key = QByteArray::number(uint(::geteuid())) + '\0' + canonicalPath(libraryPath).toUtf8();
    // Hashed: a library path may be longer than a socket name can be.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QDir(folder).filePath(QStringLiteral("verbatix-") + QString::fromLatin1(digest));
}

bool SingleInstance::claim() {
    m_deadline = QDeadlineTimer(m_answerTimeout);
    m_reachable = false;
    for (;;) {
        // A running program takes later starts as they come: no turn to wait for.
        if (reachRunning())
            return false;
        {
            // Starts that find no program decide one after the other, each as soon as the one before is done; the
            // kernel drops the lock of a killed run.
            int decision = -1;
            const auto release = qScopeGuard([&decision] { closeDescriptor(decision); });
            if (m_folder >= 0) {
                decision = ::openat(m_folder, (m_name + ".lock").constData(),
                                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR);
            }
            if (decision >= 0 && !lockBefore(decision, m_deadline))
                return false;
            // The program that decided before may listen now.
            if (reachRunning())
                return false;
            // No program of this user listens: whatever socket is there was left by a run that ended without
            // removing it, or is someone else's. The library's own lock tells whether a program still holds it.
            switch (takeGuard()) {
            case Guard::Taken:
            case Guard::Unavailable:
                listen();
                return true;
            case Guard::Untrusted:
                return false;
            case Guard::HeldElsewhere:
                break;
            }
        }
        if (m_deadline.hasExpired())
            return false;
        QThread::msleep(ulong(std::min<qint64>(retryMilliseconds, m_deadline.remainingTime())));
    }
}

bool SingleInstance::reachRunning() {
    bool busy = false;
    m_running = connectToRunning(&busy);
    m_reachable = m_running >= 0 || busy;
    return m_reachable;
}

SingleInstance::Guard SingleInstance::takeGuard() {
    if (m_guard >= 0)
        return Guard::Taken;
    if (m_library.isEmpty())
        return Guard::Unavailable;
    // Made (or closed to others) as the library makes it, so that the first start holds it too.
    SnippetsDatabase::makeLibraryFolder(QFileInfo(m_library).absolutePath());
    // A file of its own rather than the library: Encrypt and Decrypt rename a new file over the library, and the
    // engine's own locks live on the library, where an emulated lock (NFS) would meet them. Not the folder, which
    // other users may enter and other libraries share. Never removed: a start that removed it could take a new
    // file's lock while the running program holds the old one.
    const QString path = lockFilePath(m_library);
    const QByteArray name = QFile::encodeName(path);
    const int file = ::open(name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    struct stat info {};
    if (file < 0) {
        // A link, another user's file closed to us, or something else that is no file of the user's.
        if (::lstat(name.constData(), &info) == 0 && (!S_ISREG(info.st_mode) || !isUsersOwn(info))) {
            m_untrustedLock = path;
            return Guard::Untrusted;
        }
        return Guard::Unavailable;
    }
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || !isUsersOwn(info)) {
        // Anyone may hold the lock of a file that is not the user's.
        ::close(file);
        m_untrustedLock = path;
        return Guard::Untrusted;
    }
    if ((info.st_mode & 077) != 0)
        ::fchmod(file, S_IRUSR | S_IWUSR);
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
        m_guard = file;
        return Guard::Taken;
    }
    const int error = errno;
    ::close(file);
    return error == EWOULDBLOCK ? Guard::HeldElsewhere : Guard::Unavailable;
}

QString SingleInstance::lockFilePath(const QString& libraryPath) {
    // Beside the file the library's path leads to, so every path to one library meets one lock.
    const QFileInfo library(canonicalPath(libraryPath));
    return QDir(library.absolutePath()).filePath(QLatin1Char('.') + library.fileName() + QStringLiteral(".lock"));
}

QString SingleInstance::refusal() const {
    if (!m_untrustedLock.isEmpty())
        return QStringLiteral("Verbatix cannot start on this library: its lock file %1 is not a regular file of yours. "
                              "Remove that file and start again.")
            .arg(QDir::toNativeSeparators(m_untrustedLock));
    return m_reachable
               ? QStringLiteral("Verbatix is already running for this library, but it did not answer.")
               : QStringLiteral("Verbatix is already running for this library, but it cannot be reached from here. "
                                "Use the running Verbatix, or quit it and start again.");
}

int SingleInstance::connectToRunning(bool* busy) const {
    *busy = false;
    struct stat info {};
    // A socket made by another user is never talked to.
    if (m_folder < 0 || ::fstatat(m_folder, m_name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISSOCK(info.st_mode) || !isUsersOwn(info))
        return -1;
    int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    const int error = callInFolder(SocketCall::Connect, socket, m_folder, m_folderPath, m_name);
    if (error == 0 && peerIsUser(socket))
        return socket;
    // Its queue of new connections is full: it listens, but takes none now.
    *busy = error == EAGAIN;
    closeDescriptor(socket);
    return -1;
}

void SingleInstance::listen() {
    if (m_folder < 0) {
        qWarning("Verbatix has no private folder for its socket; later starts cannot hand their files over.");
        return;
    }
    ::unlinkat(m_folder, m_name.constData(), 0);
    int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int error = socket < 0 ? errno : callInFolder(SocketCall::Bind, socket, m_folder, m_folderPath, m_name);
    struct stat info {};
    if (error == 0) {
        ::fchmodat(m_folder, m_name.constData(), S_IRUSR | S_IWUSR, 0);
        if (::fstatat(m_folder, m_name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::listen(socket, listenBacklog) != 0) {
            error = errno;
            ::unlinkat(m_folder, m_name.constData(), 0);
        }
    }
    if (error != 0) {
        qWarning("Verbatix cannot listen for later starts: %s", std::strerror(error));
        closeDescriptor(socket);
        return;
    }
    m_listener = socket;
    m_socketDevice = info.st_dev;
    m_socketInode = info.st_ino;
    m_notifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
}

bool SingleInstance::handOver(const QStringList& documents) {
    if (!m_reachable)
        return false;
    QJsonArray paths;
    for (const QString& document : documents)
        paths.append(QFileInfo(document).absoluteFilePath());
    const QByteArray request = QJsonDocument(paths).toJson(QJsonDocument::Compact) + '\n';
    for (;;) {
        if (m_running >= 0) {
            QLocalSocket running;
            const int descriptor = std::exchange(m_running, -1);
            if (!running.setSocketDescriptor(descriptor)) {
                ::close(descriptor);
                return false;
            }
            running.write(request);
            bool sent = true;
            while (sent && running.bytesToWrite() > 0)
                sent = running.waitForBytesWritten(int(m_deadline.remainingTime()));
            while (sent && !running.canReadLine())
                sent = running.waitForReadyRead(int(m_deadline.remainingTime()));
            if (sent) {
                if (running.readLine() != acknowledgement)
                    return false;
                // Still here for the answer: the program takes the documents once this arrives whole. Nothing of
                // it is left to be sent after a false answer.
                running.write(goAhead);
                const bool told = running.flush() && running.bytesToWrite() == 0;
                running.abort();
                return told;
            }
            // Closed by the program before it answered: its time for a request was up.
        }
        if (m_deadline.hasExpired())
            return false;
        QThread::msleep(ulong(std::min<qint64>(retryMilliseconds, m_deadline.remainingTime())));
        bool busy = false;
        m_running = connectToRunning(&busy);
        // Gone: the program has ended.
        if (m_running < 0 && !busy)
            return false;
    }
}

void SingleInstance::acceptConnections() {
    // Connections that never finish a request would otherwise pile up for the whole run. At the limit, later ones
    // wait in the socket's queue, in the order they came, until one of these ends.
    while (m_connections.size() < connectionLimit) {
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        if (!peerIsUser(descriptor)) {
            ::close(descriptor);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(descriptor);
            delete socket;
            continue;
        }
        m_connections.insert(socket);
        // Also ends one whose answer is never taken.
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, this, [this, socket] {
            // What arrived while the program could not look (stopped, say) is read before the time counts.
            socket->waitForReadyRead(0);
            dropConnection(socket);
        });
        timeout->start(m_requestTimeout);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropConnection(socket); });
    }
    m_notifier->setEnabled(m_connections.size() < connectionLimit);
}

void SingleInstance::dropConnection(QLocalSocket* socket) {
    if (!m_connections.remove(socket))
        return;
    m_requests.remove(socket);
    socket->abort();
    socket->deleteLater();
    // The next start in the queue takes the place.
    if (m_notifier)
        m_notifier->setEnabled(true);
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    if (!m_connections.contains(socket))
        return;
    Request& request = m_requests[socket];
    request.received += socket->readAll();
    const qsizetype end = request.received.indexOf('\n');
    if (end < 0) {
        if (request.received.size() > requestLimit)
            dropConnection(socket);
        return;
    }
    if (!request.answered) {
        const QJsonArray paths = QJsonDocument::fromJson(request.received.left(end)).array();
        request.received.remove(0, end + 1);
        for (const QJsonValue& path : paths) {
            // Only absolute paths: the running program's working folder is not the sender's.
            if (path.isString() && QDir::isAbsolutePath(path.toString()))
                request.documents << path.toString();
        }
        // A start that gave up waiting has told its user the documents did not open: they are taken only once
        // it answers that it is still there.
        request.answered = true;
        socket->write(acknowledgement);
        socket->flush();
        readRequest(socket);
        return;
    }
    const bool goesAhead = request.received.left(end + 1) == goAhead;
    const QStringList documents = request.documents;
    dropConnection(socket);
    // The later start ends while the documents are being made into snippets.
    if (goesAhead)
        QTimer::singleShot(0, this, [this, documents] { emit documentsReceived(documents); });
}
