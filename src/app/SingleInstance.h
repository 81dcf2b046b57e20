#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

// One program per user and library. The first start listens on a local socket in a folder only the user can
// reach, named after the user and the library; a later start hands its documents to it and ends. Only sockets
// and peers of the same user are talked to. The program also holds an exclusive lock on a file of the library's
// own beside it (".<library>.lock", 0600, the user's, never removed) for as long as it runs, so a start that
// reaches no socket (none could be made, or it lies in another session's folder) still never becomes a second
// program on the library.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& libraryPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's full path for this user and library (the same for every path to one file); empty when the
    // user has no private folder for it.
    static QString socketPath(const QString& libraryPath);

    // True when this process is now the program for the library and listens from here on (where a socket can
    // be made); false when another program of this user holds the library, which handOver() then tries to reach.
    // A socket left by a killed run, or one that is not this user's, is replaced. While the library is held by a
    // program that no socket reaches, it keeps trying (that program may be ending) until the time for an answer
    // is up. A lock file that is not a regular file of the user's is not trusted: the library is then not claimed
    // either.
    bool claim();
    // Sends the documents, as absolute paths, to the running program; true once it has taken them. A program
    // that takes no connection now (its queue of waiting starts is full) is tried again until the time is up. Once
    // it has said false, the program never takes these documents.
    bool handOver(const QStringList& documents);
    // After claim() answered false: whether the program that holds the library listens for later starts.
    bool reachable() const { return m_reachable; }
    // After claim() or handOver() answered false: why this start does not run, for the user.
    QString refusal() const;
    // The file whose lock keeps a second program off the library.
    static QString lockFilePath(const QString& libraryPath);

    // How long a later start tries to reach the running program and have it take its documents.
    static constexpr int answerMilliseconds = 20000;
    // A connection that has not sent its whole request after this long is closed; at most connectionLimit are
    // open at once, later ones wait in the socket's queue for a place.
    static constexpr int requestMilliseconds = 5000;
    static constexpr int connectionLimit = 16;
    // Tests shorten the waits.
    void setRequestTimeout(int milliseconds) { m_requestTimeout = milliseconds; }
    void setAnswerTimeout(int milliseconds) { m_answerTimeout = milliseconds; }

signals:
    // The documents of a later start (absolute paths; none when it named none).
    void documentsReceived(const QStringList& documents);

private:
    enum class Guard { Taken, HeldElsewhere, Untrusted, Unavailable };
    // What a connection has sent so far, and the documents it asks for once its request is complete.
    struct Request {
        QByteArray received;
        bool answered = false;
        QStringList documents;
    };
    Guard takeGuard();
    // Tries the running program once; true when it listens (a connection is made, or its queue is full for now).
    bool reachRunning();
    // A connection to this user's program listening for the library, or -1; `busy` tells one that listens but
    // takes no connection now.
    int connectToRunning(bool* busy) const;
    void listen();
    void acceptConnections();
    void readRequest(QLocalSocket* socket);
    void dropConnection(QLocalSocket* socket);

    QString m_library;
    QString m_path;
    // The private folder and the socket's name in it: a path too long for a socket address is reached from
    // the folder.
    int m_folder = -1;
    QByteArray m_folderPath;
    QByteArray m_name;
    int m_guard = -1;
    int m_listener = -1;
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_running = -1;
    bool m_reachable = false;
    QString m_untrustedLock;
    QDeadlineTimer m_deadline;
    QSet<QLocalSocket*> m_connections;
    QHash<QLocalSocket*, Request> m_requests;
    int m_requestTimeout = requestMilliseconds;
    int m_answerTimeout = answerMilliseconds;
};
