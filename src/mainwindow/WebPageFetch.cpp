#include "mainwindow/WebPageFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
bool isWebUrl(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Errors Qt derives from the HTTP status of a response that did arrive (404, 500, ...).
bool comesFromHttpStatus(QNetworkReply::NetworkError error) {
    const int code = error;
    return (code >= 201 && code <= 299) || code == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= 401 && code <= 499);
}
} // namespace

WebPageFetch::WebPageFetch(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {
    static const int registered = qRegisterMetaType<WebPageFetch::Result>();
    Q_UNUSED(registered);
}

WebPageFetch::~WebPageFetch() {
    dropReply();
}

void WebPageFetch::start(const QUrl& url) {
    abort();
    if (!isWebUrl(url)) {
        finishLater({Outcome::Failed, QNetworkReply::ProtocolUnknownError, {}});
        return;
    }
    if (url.host().isEmpty()) {
        finishLater({Outcome::Failed, QNetworkReply::HostNotFoundError, {}});
        return;
    }
    QNetworkRequest request(url);
    // Qt follows only http and https, never from https down to http; onRedirected() checks each step as well.
    // (Qt 6.4's user-verified policy ends a chain of two or more redirects as an empty success.)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    // Qt measures this as time without progress, the time-out the dialog promises.
    request.setTransferTimeout(m_timeout);
    m_body.clear();
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &WebPageFetch::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &WebPageFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::redirected, this, &WebPageFetch::onRedirected);
    connect(m_reply, &QNetworkReply::finished, this, &WebPageFetch::onFinished);
}

void WebPageFetch::abort() {
    ++m_generation;
    dropReply();
}

void WebPageFetch::dropReply() {
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    m_body.clear();
}

void WebPageFetch::onMetaDataChanged() {
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return;
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > m_maximumBytes)
        stop(Outcome::TooLarge, 0);
}

void WebPageFetch::onReadyRead() {
    const QByteArray data = m_reply->readAll();
    if (m_body.size() + data.size() > m_maximumBytes) {
        stop(Outcome::TooLarge, 0);
        return;
    }
    m_body += data;
}

void WebPageFetch::onRedirected(const QUrl& url) {
    if (!isWebUrl(url)) {
        stop(Outcome::Failed, QNetworkReply::ProtocolUnknownError);
        return;
    }
    if (url.host().isEmpty()) {
        stop(Outcome::Failed, QNetworkReply::HostNotFoundError);
        return;
    }
    m_body.clear();
}

void WebPageFetch::onFinished() {
    if (m_reply->isOpen())
        onReadyRead();
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const bool hasStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    Result result;
    if (error == QNetworkReply::NoError || (hasStatus && comesFromHttpStatus(error))) {
        result = {Outcome::Received, 0, std::exchange(m_body, {})};
    } else {
        // Nothing here aborted the reply, so a cancellation is Qt's transfer time-out.
        const int code = error == QNetworkReply::OperationCanceledError ? int(QNetworkReply::TimeoutError) : error;
        result = {Outcome::Failed, code, {}};
    }
    dropReply();
    finishLater(std::move(result));
}

void WebPageFetch::stop(Outcome outcome, int errorCode) {
    dropReply();
    finishLater({outcome, errorCode, {}});
}

void WebPageFetch::finishLater(Result result) {
    // Reported from the event loop, never from inside start() or a reply's own signal, so a receiver may
    // delete this object or start again.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, result = std::move(result)] {
            if (generation == m_generation)
                emit finished(result);
        },
        Qt::QueuedConnection);
}
