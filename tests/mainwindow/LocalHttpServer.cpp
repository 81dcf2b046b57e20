/*
 * Plays a scripted web server on loopback, so a test can see how a client deals with a whole
 * answer, a long stream or plain silence. Answers are registered by path and must be in place
 * before the request arrives. A connection gathers bytes until a request head is complete, looks
 * up its path and writes what was registered. Its state lives in dynamic properties on the socket:
 * once the streamed mark is set, no later request on it is read, and the disconnected handler
 * compares that mark with the answered mark to tell whether the client left early.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
const char* const sentProperty = "streamed";
const char* const leftProperty = "streamLeft";
const char* const doneProperty = "answered";
const char* const pathProperty = "path";
} // namespace

LocalHttpServer::LocalHttpServer() {
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // A kept-open connection that closes after whole answers has no streamed mark, and
                // a finished stream or a "Connection: close" answer has both marks, so neither
                // counts as dropped.
                if (socket->property(sentProperty).isValid() && !socket->property(doneProperty).toBool()) {
                    ++droppedByClient;
                    droppedPaths << socket->property(pathProperty).toString();
                }
                socket->deleteLater();
            });
        }
    });
}

LocalHttpServer::~LocalHttpServer() = default;

QString LocalHttpServer::address(const QString& path) const {
    return QStringLiteral("127.0.0.1:%1%2").arg(port()).arg(path);
}

QByteArray LocalHttpServer::response(int status, const QByteArray& body, const QByteArray& headers) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n" + headers + "\r\n" + body;
}

void LocalHttpServer::answer(const QString& path, const QByteArray& rawResponse) {
    m_answers.insert(path, {rawResponse, 0});
}

void LocalHttpServer::stream(const QString& path, const QByteArray& headers, qint64 bytes) {
    m_answers.insert(path, {"HTTP/1.1 200 OK\r\nConnection: close\r\n" + headers + "\r\n", bytes});
}

void LocalHttpServer::serve(QTcpSocket* socket) {
    // Requests on one connection are answered in turn until one is left unanswered or streamed.
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    // A request is taken to end at its blank line, so it must carry no body. Two requests that
    // arrive together are both handled here, while half a head waits in "pending" for the next
    // readyRead.
    while (!socket->property(sentProperty).isValid() && pending.contains("\r\n\r\n")) {
        const qsizetype end = pending.indexOf("\r\n\r\n") + 4;
        const QByteArray request = pending.left(end);
        pending.remove(0, end);
        // "GET /a?b=1 HTTP/1.1" gives "/a?b=1": the query belongs to the path, so an answer must
        // be registered with it.
        const QString path = QString::fromLatin1(request.left(request.indexOf("\r\n")).split(' ').value(1));
        requests << path;
        socket->setProperty(pathProperty, path);
        const auto found = m_answers.constFind(path);
        if (found == m_answers.constEnd()) {
            socket->setProperty(sentProperty, true);
            break;
        }
        socket->write(found->raw);
        if (found->streamBytes > 0) {
            socket->setProperty(sentProperty, true);
            startStream(socket, found->streamBytes);
            break;
        }
        if (found->raw.contains("\r\nConnection: close\r\n")) {
            socket->setProperty(sentProperty, true);
            socket->setProperty(doneProperty, true);
            socket->disconnectFromHost();
            break;
        }
    }
    socket->setProperty("pending", pending);
}

void LocalHttpServer::startStream(QTcpSocket* socket, qint64 bytes) {
    socket->setProperty(leftProperty, bytes);
    // A chunk a millisecond at the most: a server that writes as fast as loopback takes keeps the client's transfer
    // thread reading without a pause, so a cut-off the client asks for waits until the whole stream is in.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        // With the socket as the timer's context, a feed still waiting is dropped when the socket
        // is deleted.
        QTimer::singleShot(1, socket, [this, socket] { feed(socket); });
    });
    feed(socket);
}

void LocalHttpServer::feed(QTcpSocket* socket) {
    // Keeps a little in flight, so a client that stops reading is noticed instead of buffered for.
    if (socket->bytesToWrite() > 256 * 1024 || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 left = socket->property(leftProperty).toLongLong();
    if (left <= 0) {
        // Marked before disconnecting, because with nothing left to write the disconnected signal
        // can come during that call and would count a drop.
        socket->setProperty(doneProperty, true);
        socket->disconnectFromHost();
        return;
    }
    // A stream of 150000 bytes goes out as 65536, 65536 and 18928; the feed after that finds 0
    // left and closes.
    const qint64 chunk = std::min<qint64>(left, 64 * 1024);
    socket->setProperty(leftProperty, left - chunk);
    socket->write(QByteArray(chunk, 'x'));
}
