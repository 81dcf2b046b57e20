#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One program per user and library. The first start listens on a local socket in the user's runtime
// folder, named after the user and the library; a later start hands its documents to it and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& libraryPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's full path for this user and library.
    static QString socketPath(const QString& libraryPath);

    // True when this process is now the program for the library and listens from here on; false when
    // another program runs for it, which handOver() then reaches. A socket left by a killed run is removed.
    bool claim();
    // Sends the documents, as absolute paths, to the running program; true once it has taken them.
    bool handOver(const QStringList& documents);

    // How long a later start waits for the running program to take its documents.
    static constexpr int answerMilliseconds = 20000;

signals:
    // The documents of a later start (absolute paths; none when it named none).
    void documentsReceived(const QStringList& documents);

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
    std::unique_ptr<QLocalSocket> m_running;
    QHash<QLocalSocket*, QByteArray> m_requests;
};
