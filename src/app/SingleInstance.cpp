#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A request is one line of JSON: far below this even for many documents.
constexpr qsizetype requestLimit = 4 * 1024 * 1024;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

bool isUsersOwn(const struct stat& info) {
    return info.st_uid == ::geteuid();
}

// A folder of this user that no one else can enter.
bool isPrivateFolder(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           isUsersOwn(info) && (info.st_mode & 077) == 0;
}

// A folder of this user that no one else can write to: what is made inside it stays the user's.
bool isUsersFolder(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && isUsersOwn(info) &&
           (info.st_mode & 022) == 0;
}

// Our own folder inside the user's folder, made 0700 (and made so again if it was opened up).
QString makePrivateFolder(const QString& base) {
    if (base.isEmpty() || !QDir().mkpath(base) || !isUsersFolder(base))
        return {};
    const QString folder = QDir(base).filePath(QStringLiteral(VERBATIX_IDENTIFIER));
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || !isUsersOwn(info))
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return {};
    return folder;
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
bool peerIsUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof(credentials) && credentials.uid == ::geteuid();
}

// The socket file is this user's (a socket made by another user is never talked to).
bool isUsersSocket(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode) && isUsersOwn(info);
}
} // namespace

SingleInstance::SingleInstance(const QString& libraryPath, QObject* parent)
    : QObject(parent), m_path(socketPath(libraryPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    for (const auto location : {QStandardPaths::GenericCacheLocation, QStandardPaths::GenericDataLocation}) {
        const QString folder = makePrivateFolder(QStandardPaths::writableLocation(location));
        if (!folder.isEmpty())
            return folder;
    }
    return {};
}

QString SingleInstance::socketPath(const QString& libraryPath) {
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray key = QByteArray::number(uint(::geteuid())) + '\0' + canonicalPath(libraryPath).toUtf8();
    // Hashed: a library path may be longer than a socket name can be.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QDir(folder).filePath(QStringLiteral("verbatix-") + QString::fromLatin1(digest));
}

bool SingleInstance::claim() {
    if (m_path.isEmpty()) {
        qWarning("Verbatix has no private folder for its socket; later starts run programs of their own.");
        return true;
    }
    // Two starts at once decide one after the other; a lock left by a killed run is taken over.
    QLockFile decision(m_path + QStringLiteral(".lock"));
    decision.tryLock(answerMilliseconds);

    if (isUsersSocket(m_path)) {
        auto running = std::make_unique<QLocalSocket>();
        running->connectToServer(m_path);
        if (running->waitForConnected(answerMilliseconds) && peerIsUser(running->socketDescriptor())) {
            m_running = std::move(running);
            return false;
        }
    }
    // No program of this user listens there: the socket, if any, was left by a run that ended without removing
    // it, or is someone else's.
    QLocalServer::removeServer(m_path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    if (!m_server->listen(m_path)) {
        qWarning("Verbatix cannot listen for later starts: %s", qPrintable(m_server->errorString()));
        m_server.reset();
    }
    return true;
}

bool SingleInstance::handOver(const QStringList& documents) {
    if (!m_running)
        return false;
    QJsonArray paths;
    for (const QString& document : documents)
        paths.append(QFileInfo(document).absoluteFilePath());
    m_running->write(QJsonDocument(paths).toJson(QJsonDocument::Compact) + '\n');
    const QDeadlineTimer deadline(answerMilliseconds);
    while (m_running->bytesToWrite() > 0) {
        if (!m_running->waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (!m_running->canReadLine()) {
        if (!m_running->waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return m_running->readLine() == acknowledgement;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Connections that never finish a request would otherwise pile up for the whole run.
        if (m_connections.size() >= connectionLimit || !peerIsUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.insert(socket);
        // Also ends one whose answer is never taken.
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, this, [this, socket] { dropConnection(socket); });
        timeout->start(m_requestTimeout);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropConnection(socket); });
    }
}

void SingleInstance::dropConnection(QLocalSocket* socket) {
    if (!m_connections.remove(socket))
        return;
    m_requests.remove(socket);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    QByteArray& request = m_requests[socket];
    request += socket->readAll();
    const qsizetype end = request.indexOf('\n');
    if (end < 0) {
        if (request.size() > requestLimit)
            dropConnection(socket);
        return;
    }
    const QJsonArray paths = QJsonDocument::fromJson(request.left(end)).array();
    m_requests.remove(socket);
    QStringList documents;
    for (const QJsonValue& path : paths) {
        // Only absolute paths: the running program's working folder is not the sender's.
        if (path.isString() && QDir::isAbsolutePath(path.toString()))
            documents << path.toString();
    }
    socket->write(acknowledgement);
    socket->flush();
    socket->disconnectFromServer();
    // Answered first, so the later start can end while the documents are being made into snippets.
    QTimer::singleShot(0, this, [this, documents] { emit documentsReceived(documents); });
}
