#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

// One HTTP GET of a web page, without blocking: finished() reports the body or the error. Only http and
// https URLs with a host are fetched, redirects included; the body is refused above a size limit, and the
// fetch fails when no data arrives for the time-out.
class WebPageFetch : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMilliseconds = 10000;
    static constexpr qint64 defaultMaximumBytes = 50LL * 1024 * 1024;
    static constexpr int maximumRedirects = 5;

    enum class Outcome {
        Received, // a response arrived: its body, whatever its HTTP status
        Failed,   // no response; errorCode says why
        TooLarge, // the body is larger than the limit
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        // QNetworkReply::NetworkError as a number; 0 exactly when a response was received.
        int errorCode = 0;
        QByteArray body;
    };

    explicit WebPageFetch(QObject* parent = nullptr);
    ~WebPageFetch() override;

    void setTimeoutMilliseconds(int milliseconds) { m_timeout = milliseconds; }
    int timeoutMilliseconds() const { return m_timeout; }
    void setMaximumBytes(qint64 bytes) { m_maximumBytes = bytes; }
    qint64 maximumBytes() const { return m_maximumBytes; }

    // Starts the fetch; finished() follows once, always after start() has returned. A fetch already
    // running is abandoned first.
    void start(const QUrl& url);
    // Abandons the running fetch; finished() is not emitted for it.
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

signals:
    void finished(const WebPageFetch::Result& result);

private:
    void onMetaDataChanged();
    void onReadyRead();
    void onRedirected(const QUrl& url);
    void onFinished();
    // Ends the reply early and reports this outcome.
    void stop(Outcome outcome, int errorCode);
    void dropReply();
    void finishLater(Result result);

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    int m_timeout = defaultTimeoutMilliseconds;
    qint64 m_maximumBytes = defaultMaximumBytes;
    // Each start and abort begins a new generation; a result of an older one is never reported.
    quint64 m_generation = 0;
};
