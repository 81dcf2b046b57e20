#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One program per user and library. The first start listens on a local socket in a folder only the user can
// reach, named after the user and the library; a later start hands its documents to it and ends. Only sockets
// and peers of the same user are talked to.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& libraryPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's full path for this user and library (the same for every path to one file); empty when the
    // user has no private folder for it.
    static QString socketPath(const QString& libraryPath);
    // XDG_RUNTIME_DIR when it is set and private; otherwise a folder made 0700 in the user's own cache (or data)
    // folder. Empty when there is none.
    static QString privateFolder();

    // True when this process is now the program for the library and listens from here on; false when
    // another program of this user runs for it, which handOver() then reaches. A socket left by a killed run,
    // or one that is not this user's, is replaced.
    bool claim();
    // Sends the documents, as absolute paths, to the running program; true once it has taken them.
    bool handOver(const QStringList& documents);

    // How long a later start waits for the running program to take its documents.
    static constexpr int answerMilliseconds = 20000;
    // A connection that has not sent its whole request after this long is closed; at most connectionLimit are
    // open at once, later ones are closed at once.
    static constexpr int requestMilliseconds = 5000;
    static constexpr int connectionLimit = 16;
    // Tests shorten the wait for a request.
    void setRequestTimeout(int milliseconds) { m_requestTimeout = milliseconds; }

signals:
    // The documents of a later start (absolute paths; none when it named none).
    void documentsReceived(const QStringList& documents);

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);
    void dropConnection(QLocalSocket* socket);

    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
    std::unique_ptr<QLocalSocket> m_running;
    QSet<QLocalSocket*> m_connections;
    QHash<QLocalSocket*, QByteArray> m_requests;
    int m_requestTimeout = requestMilliseconds;
};
