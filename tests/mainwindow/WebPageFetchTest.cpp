#include "mainwindow/WebPageFetch.h"

#include "LocalHttpServer.h"
#include "support/QtPrinters.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Outcome = WebPageFetch::Outcome;

// Runs one fetch to its end (or 20 s at most) and answers its result.
std::optional<WebPageFetch::Result> fetchOnce(WebPageFetch& fetch, const QUrl& url) {
    std::optional<WebPageFetch::Result> result;
    QEventLoop loop;
    QObject::connect(&fetch, &WebPageFetch::finished, &loop, [&](const WebPageFetch::Result& r) {
        result = r;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    fetch.start(url);
    loop.exec();
    return result;
}

QByteArray redirectTo(const QString& location) {
    return LocalHttpServer::response(302, {}, "Location: " + location.toUtf8() + "\r\n");
}

TEST(WebPageFetch, AnswersTheBodyOfAnyResponseAndRefusesWhatIsNotAWebPage) {
    LocalHttpServer server;
    server.answer(QStringLiteral("/page"), LocalHttpServer::response(200, "<p>hello</p>"));
    server.answer(QStringLiteral("/missing"), LocalHttpServer::response(404, "<h1>Not Found</h1>"));
    server.answer(QStringLiteral("/broken"), LocalHttpServer::response(500, "oops"));
    server.answer(QStringLiteral("/hop"), redirectTo(server.url(QStringLiteral("/page"))));
    server.answer(QStringLiteral("/relative"), redirectTo(QStringLiteral("/page")));
    server.answer(QStringLiteral("/tofile"), redirectTo(QStringLiteral("file:///etc/passwd")));
    server.answer(QStringLiteral("/toftp"), redirectTo(QStringLiteral("ftp://127.0.0.1/x")));
    // A chain longer than the limit: /chain0 -> /chain1 -> ... -> /chain9.
    for (int i = 0; i < 10; ++i)
        server.answer(QStringLiteral("/chain%1").arg(i), redirectTo(server.url(QStringLiteral("/chain%1").arg(i + 1))));

    // A port nothing listens on: a server that is closed again at once.
    quint16 closedPort = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        closedPort = closed.serverPort();
    }

    const struct {
        QString url;
        Outcome outcome;
        int errorCode;
        QByteArray body;
    } cases[] = {
        {server.url(QStringLiteral("/page")), Outcome::Received, 0, "<p>hello</p>"},
        // The HTTP status is not looked at: an error page is a page.
        {server.url(QStringLiteral("/missing")), Outcome::Received, 0, "<h1>Not Found</h1>"},
        {server.url(QStringLiteral("/broken")), Outcome::Received, 0, "oops"},
        {server.url(QStringLiteral("/hop")), Outcome::Received, 0, "<p>hello</p>"},
        {server.url(QStringLiteral("/relative")), Outcome::Received, 0, "<p>hello</p>"},
        {server.url(QStringLiteral("/tofile")), Outcome::Failed, QNetworkReply::ProtocolUnknownError, {}},
        {server.url(QStringLiteral("/toftp")), Outcome::Failed, QNetworkReply::ProtocolUnknownError, {}},
        {server.url(QStringLiteral("/chain0")), Outcome::Failed, QNetworkReply::TooManyRedirectsError, {}},
        {QStringLiteral("http://127.0.0.1:%1/").arg(closedPort),
         Outcome::Failed,
         QNetworkReply::ConnectionRefusedError,
         {}},
        {QStringLiteral("file:///etc/passwd"), Outcome::Failed, QNetworkReply::ProtocolUnknownError, {}},
        {QStringLiteral("ftp://127.0.0.1/"), Outcome::Failed, QNetworkReply::ProtocolUnknownError, {}},
        {QStringLiteral("http://"), Outcome::Failed, QNetworkReply::HostNotFoundError, {}},
        {QStringLiteral("https:///etc/passwd"), Outcome::Failed, QNetworkReply::HostNotFoundError, {}},
        {QString(), Outcome::Failed, QNetworkReply::ProtocolUnknownError, {}},
    };
    WebPageFetch fetch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const auto result = fetchOnce(fetch, QUrl(c.url));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, c.outcome);
        EXPECT_EQ(result->errorCode, c.errorCode);
        EXPECT_EQ(result->body, c.body);
    }
    // The chain was left after the limit. Distinct paths are counted: Qt may send a request again when the
    // server has closed the connection it meant to reuse.
    QStringList chain = server.requests.filter(QStringLiteral("/chain"));
    chain.removeDuplicates();
    EXPECT_EQ(chain.size(), WebPageFetch::maximumRedirects + 1);
}

TEST(WebPageFetch, RefusesABodyAboveTheLimitWhetherDeclaredOrStreamed) {
    LocalHttpServer server;
    // More than the loopback's socket buffers hold, so the server is still writing when the client cuts it off.
    server.stream(QStringLiteral("/endless"), "Content-Type: text/plain\r\n", 64 * 1024 * 1024);
    server.stream(QStringLiteral("/declared"), "Content-Length: 900000000\r\n", 64 * 1024 * 1024);
    server.stream(QStringLiteral("/fits"), {}, 1000);

    WebPageFetch fetch;
    fetch.setMaximumBytes(1000);
    for (const char* path : {"/endless", "/declared"}) {
        SCOPED_TRACE(path);
        const auto result = fetchOnce(fetch, QUrl(server.url(QString::fromLatin1(path))));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, Outcome::TooLarge);
        EXPECT_TRUE(result->body.isEmpty());
    }
    const auto fits = fetchOnce(fetch, QUrl(server.url(QStringLiteral("/fits"))));
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->outcome, Outcome::Received);
    EXPECT_EQ(fits->body, QByteArray(1000, 'x'));
    // The refused transfers were cut off, not read to their end (the one that fits was read whole, above). Qt may
    // drop a connection it has sent a request on and send it again on a new one, so only the refused paths count.
    const auto droppedPaths = [&server] {
        QStringList paths = server.droppedPaths.filter(QRegularExpression(QStringLiteral("^/(declared|endless)$")));
        paths.removeDuplicates();
        paths.sort();
        return paths;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return droppedPaths().size() >= 2; }, 10000)) << droppedPaths().join(' ').toStdString();
    EXPECT_EQ(droppedPaths(), QStringList({QStringLiteral("/declared"), QStringLiteral("/endless")}));
}

TEST(WebPageFetch, FailsWithATimeOutWhenNoDataArrives) {
    LocalHttpServer server; // answers nothing at all
    WebPageFetch fetch;
    fetch.setTimeoutMilliseconds(300);
    const auto result = fetchOnce(fetch, QUrl(server.url(QStringLiteral("/silent"))));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, Outcome::Failed);
    EXPECT_EQ(result->errorCode, QNetworkReply::TimeoutError);
}

TEST(WebPageFetch, AnAbandonedFetchReportsNothingAndDropsTheConnection) {
    LocalHttpServer server;
    server.answer(QStringLiteral("/page"), LocalHttpServer::response(200, "late"));
    WebPageFetch fetch;
    int reports = 0;
    QObject::connect(&fetch, &WebPageFetch::finished, [&reports] { ++reports; });

    fetch.start(QUrl(server.url(QStringLiteral("/silent"))));
    ASSERT_TRUE(QTest::qWaitFor([&server] { return server.requests.size() == 1; }, 10000))
        << server.requests.join(QLatin1Char(' ')).toStdString();
    fetch.abort();
    EXPECT_FALSE(fetch.isRunning());
    EXPECT_TRUE(QTest::qWaitFor([&server] { return server.droppedByClient == 1; }, 10000))
        << server.droppedByClient << " cut off";

    // Refusals are reported later too, so an abort right after start silences them as well.
    fetch.start(QUrl(QStringLiteral("file:///etc/passwd")));
    fetch.abort();
    // A new start abandons the running fetch: only the second one reports.
    fetch.start(QUrl(server.url(QStringLiteral("/silent"))));
    fetch.start(QUrl(server.url(QStringLiteral("/page"))));
    EXPECT_TRUE(QTest::qWaitFor([&reports] { return reports == 1; }, 10000)) << reports << " reports";
    QTest::qWait(100);
    EXPECT_EQ(reports, 1);
}

} // namespace
