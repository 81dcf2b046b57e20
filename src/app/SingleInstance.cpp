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
#include <unistd.h>

namespace {
// A request is one line of JSON: far below this even for many documents.
constexpr qsizetype requestLimit = 4 * 1024 * 1024;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");
} // namespace

SingleInstance::SingleInstance(const QString& libraryPath, QObject* parent)
    : QObject(parent), m_path(socketPath(libraryPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString& libraryPath) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray key =
        QByteArray::number(uint(::getuid())) + '\0' + QFileInfo(libraryPath).absoluteFilePath().toUtf8();
    // Hashed: a library path may be longer than a socket name can be.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QDir(folder).filePath(QStringLiteral("verbatix-") + QString::fromLatin1(digest));
}

bool SingleInstance::claim() {
    // Two starts at once decide one after the other; a lock left by a killed run is taken over.
    QLockFile decision(m_path + QStringLiteral(".lock"));
    decision.tryLock(answerMilliseconds);

    auto running = std::make_unique<QLocalSocket>();
    running->connectToServer(m_path);
    if (running->waitForConnected(answerMilliseconds)) {
        m_running = std::move(running);
        return false;
    }
    // Nobody listens there: the socket, if any, was left by a run that ended without removing it.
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_requests.remove(socket);
            socket->deleteLater();
        });
    }
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    QByteArray& request = m_requests[socket];
    request += socket->readAll();
    const qsizetype end = request.indexOf('\n');
    if (end < 0) {
        if (request.size() > requestLimit)
            socket->abort();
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
