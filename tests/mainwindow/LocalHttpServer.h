#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A web server on 127.0.0.1 for one test. Each path gets the answer the test set; a path with no answer
// gets silence (the connection stays open and nothing is sent).
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    LocalHttpServer();
    ~LocalHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:PORT" followed by the path, as a user would type it.
    QString address(const QString& path) const;
    QString url(const QString& path) const { return QStringLiteral("http://") + address(path); }

    // A whole response with this status, body and extra header lines. The connection stays open for the next
    // request unless the headers say "Connection: close".
    static QByteArray response(int status, const QByteArray& body, const QByteArray& headers = {});
    void answer(const QString& path, const QByteArray& rawResponse);
    // Headers without a length, then body bytes streamed until bytes have gone or the client has left.
    void stream(const QString& path, const QByteArray& headers, qint64 bytes);

    // Every path asked for, in order.
    QStringList requests;
    // Connections the client closed while an answer was still owed or being streamed, and the paths they asked for
    // (Qt may send a request again on a new connection, so a path can stand more than once).
    int droppedByClient = 0;
    QStringList droppedPaths;

private:
    struct Answer {
        QByteArray raw;
        qint64 streamBytes = 0;
    };
    void serve(QTcpSocket* socket);
    void startStream(QTcpSocket* socket, qint64 bytes);
    void feed(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
};
