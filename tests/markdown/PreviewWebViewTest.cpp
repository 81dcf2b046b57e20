// The preview's web view, rendering for real (offscreen): what a snippet page may and may not do.
#include "markdown/PreviewWebView.h"

#include "markdown/HTMLParser.h"
#include "markdown/PreviewRequestPolicy.h"
#include "support/CapturedOutput.h"
#include "support/EngineView.h"
#include "support/FakeLauncher.h"
#include "support/QtPrinters.h"
#include "support/TempFolder.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Kept as base64 text, so the data URL can use it as it stands while the local file and the
// server's answers decode it first. A test tells a loaded image from a refused one by its natural
// width: 1 for this picture, 0 for an image that never arrived.
const char pixel[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

// Runs a script of ours in the page's DOM; the page's own scripts stay off.
QVariant evaluate(PreviewWebView& view, const QString& script) {
    QVariant result;
    // runJavaScript returns at once and hands the value to the callback later, so the wait below
    // keeps the event loop turning until done is set. On a timeout the expectation fails and the
    // result stays an invalid QVariant, which reads as 0 or an empty string.
    bool done = false;
    // The application world shares the DOM with the page but not its JavaScript globals. The
    // engine's JavaScript setting governs only the main world, so this script can run where the
    // page's own may not.
    engineView(&view)->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000)) << script.toStdString();
    return result;
}

// Looks at the recorded signals first, because wait() answers only to a new emission and would sit
// out the 30 seconds if the load had already finished. The signal is taken off the spy, so the
// next call sees the next load. False means either a timeout or a load that the engine reports as
// failed.
bool waitForLoad(QSignalSpy& loads) {
    if (loads.isEmpty() && !loads.wait(30000))
        return false;
    return loads.takeFirst().value(0).toBool();
}

// A web server on the loopback address, for what a page names outside.
class LoopbackServer : public QObject {
public:
    LoopbackServer() {
        // No port is given, so the system picks a free one and url() has to read it back from the
        // server.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, hence the loop until
            // none is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                ++connections;
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    // The paths as they stand in the request line, with the leading slash and in order of arrival.
    // The order depends on the engine, so a comparison has to sort first.
    QStringList requested;
    int connections = 0; // a page may open one without a request (a preconnect)

private:
    void answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        // The second word of the request line is the path: "GET /img.png HTTP/1.1" gives
        // "/img.png". Text without a space gives an empty path, since value() does not fail on a
        // missing index.
        const QByteArray path = request.split(' ').value(1);
        requested << QString::fromLatin1(path);
        // Whatever is not a stylesheet gets the picture, also a font or a frame. The test looks at
        // what was asked for, so a plain success answer is enough.
        QByteArray type = "image/png";
        QByteArray body = QByteArray::fromBase64(pixel);
        if (path.endsWith(".css")) {
            type = "text/css";
            body = "body { background-color: rgb(1, 2, 3); }";
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the pending bytes are written, so the answer is not cut off. The
        // disconnected signal then frees the socket.
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
};

// Each test gets a fresh view of its own, already shown at 800 by 600, because layout, painting
// and mouse clicks need a visible page of a known size.
class PreviewWebViewTest : public ::testing::Test {
protected:
    PreviewWebViewTest() {
        view->resize(800, 600);
        view->show();
    }
    // Shows the page and waits until it has loaded.
    void show(const QString& html) {
        // The spy has to exist before the page is set, or an early signal would be missed. A
        // failed assertion leaves only this helper, and the test goes on after it.
        QSignalSpy loads(engineView(view.get()), &QWebEngineView::loadFinished);
        view->setPageHtml(html);
        ASSERT_TRUE(waitForLoad(loads));
    }
    // The middle of the element in page coordinates, used as widget coordinates, which agree while
    // the page is neither zoomed nor scrolled. A box at x 8, y 20 that is 40 wide and 50 high
    // gives (28, 45). An unknown id makes the script throw, and the point becomes (0, 0).
    QPoint centreOf(const QString& id) {
        const QVariantList box = evaluate(*view, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                                ".getBoundingClientRect();return [r.x+r.width/2,"
                                                                "r.y+r.height/2];})()")
                                                     .arg(id))
                                     .toList();
        return QPoint(box.value(0).toInt(), box.value(1).toInt());
    }
    void click(const QString& id, Qt::MouseButton button = Qt::LeftButton) {
        // The web view hands its input to an inner widget, its focus proxy. Events sent to the
        // view itself would not reach the page.
        QTest::mouseClick(engineView(view.get())->focusProxy(), button, {}, centreOf(id));
    }

    std::unique_ptr<PreviewWebView> view = std::make_unique<PreviewWebView>();
};

} // namespace

TEST_F(PreviewWebViewTest, SnippetPagesRunNoScriptAndReadNoLocalFile) {
    TempFolder folder;
    folder.write(QStringLiteral("local.png"), QByteArray::fromBase64(pixel));
    const QString local = folder.filePath(QStringLiteral("local.png"));
    // The same local file is named three ways: as a file address, as a bare path that the engine
    // resolves against the page's own address, and as a frame. Both script attempts, the element
    // and the error handler, would leave their trace in the title.
    const QString snippet =
        QStringLiteral("<h1>Title</h1>\n\n<script>document.title = 'script-ran';</script>"
                       "<img id=\"absolute\" src=\"file://%1\"><img id=\"relative\" src=\"%1\">"
                       "<img id=\"inline\" src=\"data:image/png;base64,%2\">"
                       "<img id=\"broken\" src=\"nothing.png\" onerror=\"document.title = 'handler-ran'\">"
                       "<iframe id=\"frame\" src=\"file://%1\"></iframe>")
            .arg(local, QLatin1String(pixel));
    // show() takes finished HTML, and this text has to go through the Markdown conversion, so the
    // wait is spelled out here.
    QSignalSpy loads(engineView(view.get()), &QWebEngineView::loadFinished);
    view->setMarkdownNow(snippet);
    ASSERT_TRUE(waitForLoad(loads));

    EXPECT_EQ(view->currentPage(), HTMLParser(snippet).Parse(false).toUtf8());
    // One heading and four images: absolute, relative, inline and broken. The count shows that the
    // markup survived, so the zero widths below are about loading and not about missing elements.
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelectorAll('h1, img').length")).toInt(), 5);
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.title")).toString(), QString());
    // The page has no style of its own, so it gets the plain default one.
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.querySelectorAll('style').length")).toInt(), 1);
    // The inline picture has to load, otherwise the two zeros that follow would also hold in a
    // view that shows no images at all.
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('inline').naturalWidth")).toInt(), 1);
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('absolute').naturalWidth")).toInt(), 0);
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('relative').naturalWidth")).toInt(), 0);
    // The frame's navigation is refused, so it never holds the file.
    EXPECT_FALSE(evaluate(*view, QStringLiteral("(function(){try{return document.getElementById('frame')"
                                                ".contentDocument.body.innerHTML}catch(e){return 'refused'}})()"))
                     .toString()
                     .contains(QLatin1String("PNG")));
}

// A page fetches nothing from outside but images, and those only inside the engine's sandbox: tests run as root or
// with the sandbox off, where images are refused too. Each row names the server in one way a page can make the engine
// fetch.
TEST_F(PreviewWebViewTest, PagesFetchNothingFromOutside) {
    LoopbackServer server;
    const auto at = [&](const char* path) {
        return server.url(QString::fromLatin1(path));
    };
    QStringList images; // what a sandboxed engine may fetch
    // Gives the address and notes its path as one a sandboxed engine should ask for:
    // image("img.png") adds "/img.png" to the list. Rows that use at() alone expect no request.
    // The calls run while the table is built, so the list is complete before the first page loads.
    const auto image = [&](const char* path) {
        images << QLatin1Char('/') + QString::fromLatin1(path);
        return at(path);
    };
    // The video row has both kinds, a poster that counts as an image and a source that does not.
    // Object and embed count as refused even though they claim an image type.
    const struct {
        const char* kind;
        QString html;
    } cases[] = {
        {"img", QStringLiteral("<img src=\"%1\">").arg(image("img.png"))},
        {"srcset", QStringLiteral("<img srcset=\"%1 1x\">").arg(image("srcset.png"))},
        {"input image", QStringLiteral("<input type=\"image\" src=\"%1\">").arg(image("input.png"))},
        {"svg image", QStringLiteral("<svg width=\"9\" height=\"9\"><image href=\"%1\" width=\"9\" height=\"9\"/>"
                                     "</svg>")
                          .arg(image("svg.png"))},
        {"video", QStringLiteral("<video src=\"%1\" poster=\"%2\" preload=\"auto\"></video>")
                      .arg(at("video.webm"), image("poster.png"))},
        {"audio", QStringLiteral("<audio src=\"%1\" preload=\"auto\"></audio>").arg(at("audio.ogg"))},
        {"inline style url", QStringLiteral("<div style=\"background: url('%1')\">x</div>").arg(image("inline.png"))},
        {"style element url",
         QStringLiteral("<style>p { background: url('%1'); }</style><p>x</p>").arg(image("style-element.png"))},
        {"@import", QStringLiteral("<style>@import url('%1');</style><p>x</p>").arg(at("import.css"))},
        {"stylesheet link", QStringLiteral("<link rel=\"stylesheet\" href=\"%1\"><p>x</p>").arg(at("link.css"))},
        {"preload link", QStringLiteral("<link rel=\"preload\" as=\"image\" href=\"%1\">").arg(image("preload.png"))},
        {"prefetch link", QStringLiteral("<link rel=\"prefetch\" href=\"%1\">").arg(at("prefetch"))},
        {"preconnect link", QStringLiteral("<link rel=\"preconnect\" href=\"%1\">").arg(at(""))},
        {"@font-face", QStringLiteral("<style>@font-face { font-family: Remote; src: url('%1'); } "
                                      "p { font-family: Remote; }</style><p>x</p>")
                           .arg(at("font.woff"))},
        {"iframe srcdoc", QStringLiteral("<iframe srcdoc=\"<img src='%1'>\"></iframe>").arg(image("srcdoc.png"))},
        {"base href", QStringLiteral("<base href=\"%1\"><img src=\"relative.png\"><p style=\"background: "
                                     "url(relative-style.png)\">x</p>")
                          .arg(at("base/"))},
        {"iframe", QStringLiteral("<iframe src=\"%1\"></iframe>").arg(at("frame.html"))},
        {"object", QStringLiteral("<object data=\"%1\" type=\"image/png\"></object>").arg(at("object.png"))},
        {"embed", QStringLiteral("<embed src=\"%1\" type=\"image/png\">").arg(at("embed.png"))},
    };
    // The addresses the base makes of the relative ones.
    images << QStringLiteral("/base/relative.png") << QStringLiteral("/base/relative-style.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The marker paragraph proves that each page really came up; without it, a page that
        // failed to show would pass as one that fetched nothing.
        show(QStringLiteral("<html><head></head><body><p id=\"shown\">shown</p>%1</body></html>").arg(c.html));
        EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('shown').textContent")).toString(),
                  QStringLiteral("shown"));
    }
    // Nothing comes to wait for; whatever a page would have fetched has long been asked for by then.
    QTest::qWait(1000);
    if (PreviewRequestPolicy::engineSandboxed()) {
        // Both lists are sorted because the engine fetches in no fixed order. Comparing whole
        // lists also fails on a picture asked for twice.
        QStringList requested = server.requested;
        requested.sort();
        images.sort();
        EXPECT_EQ(requested, images);
    } else {
        EXPECT_EQ(server.requested, QStringList());
        // A preconnect opens a connection without sending a request, so only this count can show
        // it. The sandboxed branch cannot use it, as the allowed images open connections too.
        EXPECT_EQ(server.connections, 0);
    }
}

TEST_F(PreviewWebViewTest, PagesAboveTheEngineLimitForInlineHtmlStillShow) {
    QString html = QStringLiteral("<!DOCTYPE HTML><html><body>");
    const QString paragraph = QStringLiteral("<p>%1</p>\n").arg(QString(100, QLatin1Char('x')));
    // Starts at 1 for the closing paragraph. The opening tags take 27 characters and each filler
    // paragraph 108, so passing 5,242,880 characters takes 48,545 rounds, and 48,546 paragraphs
    // are expected.
    int paragraphs = 1;
    for (; html.size() < 5 * 1024 * 1024; ++paragraphs)
        html += paragraph;
    html += QStringLiteral("<p id=\"last\">the end</p></body></html>");
    show(html);
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('last').textContent")).toString(),
              QStringLiteral("the end"));
    // The last paragraph shows that the end arrived, and the count that nothing in between was
    // lost.
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementsByTagName('p').length")).toInt(), paragraphs);
}

// The view never leaves its page: web and mail links open outside, everything else goes nowhere.
TEST_F(PreviewWebViewTest, LinksOpenOutsideAndThePageStays) {
    const FakeLauncher launcher;
    show(QStringLiteral("<html><body style=\"font-size: 40px\">"
                        "<p><a id=\"web\" href=\"https://example.org/page\">web</a></p>"
                        "<p><a id=\"mail\" href=\"mailto:someone@example.org\">mail</a></p>"
                        "<p><a id=\"file\" href=\"file:///etc/hostname\">file</a></p>"
                        "<p><a id=\"other\" href=\"ssh://example.org\">other scheme</a></p>"
                        "<p><a id=\"blank\" target=\"_blank\" href=\"http://example.org/new\">new window</a></p>"
                        "<p><a id=\"anchor\" href=\"#bottom\">anchor</a></p>"
                        "<p id=\"bottom\">bottom</p></body></html>"));
    // Taken after the load and compared after every click, so that a navigation shows up in the
    // address or in the page bytes.
    const QUrl page = engineView(view.get())->url();
    const QByteArray shown = view->currentPage();

    const struct {
        const char* link;
        const char* opened; // empty: nothing leaves the program
    } cases[] = {
        {"web", "https://example.org/page"},
        {"mail", "mailto:someone@example.org"},
        {"file", ""},
        {"blank", "http://example.org/new"},
        {"anchor", ""},
    };
    // Grows from row to row and is compared with everything launched so far. After web and mail it
    // holds two entries, and the file row must leave exactly those two, so a link opened twice or
    // late fails as well.
    QStringList opened;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        click(QString::fromLatin1(c.link));
        if (*c.opened) {
            opened << QString::fromLatin1(c.opened);
            EXPECT_TRUE(launcher.waitFor(opened.size()));
        } else {
            // Nothing signals that a link was refused, so a wrong launch gets this long to appear.
            QTest::qWait(300);
        }
        EXPECT_EQ(launcher.links(), opened);
        // The anchor link may add "#bottom" to the address; that still counts as the same page.
        EXPECT_EQ(engineView(view.get())->url().adjusted(QUrl::RemoveFragment), page);
        EXPECT_EQ(view->currentPage(), shown);
        EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('bottom').textContent")).toString(),
                  QStringLiteral("bottom"));
    }
}

// Addresses in a page are the snippet's text: one the view refuses, or a link with nothing to open it, is not
// printed either.
TEST_F(PreviewWebViewTest, NothingOfThePageIsPrinted) {
    const FakeLauncher none(false);
    // Load, clicks and the final wait all run inside the captured stretch, so late messages are
    // caught too. The marker stands in the image, web and mail addresses, and one search covers
    // all three.
    const QByteArray printed = outputDuring([&] {
        show(QStringLiteral("<html><body style=\"font-size: 40px\">"
                            "<p><img src=\"file:///private-marker/local.png\"></p>"
                            "<p><a id=\"web\" href=\"https://example.org/private-marker\">web</a></p>"
                            "<p><a id=\"mail\" href=\"mailto:private-marker@example.org\">mail</a></p></body></html>"));
        for (const char* link : {"web", "mail"})
            click(QString::fromLatin1(link));
        // Nothing comes back to wait for; the clicks are long handled by then.
        QTest::qWait(1000);
    });
    EXPECT_FALSE(printed.contains("private-marker")) << printed.toStdString();
}

// Typing converts once after a pause, and a late result never replaces what was shown after it was asked.
TEST_F(PreviewWebViewTest, ConversionsAreDebouncedAndStaleResultsDropped) {
    QSignalSpy loads(engineView(view.get()), &QWebEngineView::loadStarted);
    // The four calls come without a turn of the event loop in between, so a debounce timer cannot
    // fire before the last text is set.
    for (const char* text : {"a", "ab", "abc", "# abcd"})
        view->setMarkdown(QString::fromLatin1(text));
    EXPECT_TRUE(QTest::qWaitFor([&] { return loads.size() > 0; }, 20000));
    // Waits past the first load so that a second conversion, if one had been started, would have
    // time to show itself in the count.
    QTest::qWait(3 * PreviewWebView::debounceMilliseconds);
    EXPECT_EQ(loads.size(), 1);
    EXPECT_EQ(view->currentPage(), HTMLParser(QStringLiteral("# abcd")).Parse(false).toUtf8());

    // A slow conversion overtaken by a page shown directly, and one overtaken by later typing.
    const QString large = QStringLiteral("Some *text* and a [link](http://example.org).\n\n").repeated(20000);
    // About 940,000 characters, to keep the conversion busy while the following calls overtake it.
    // The event loop does not run between these four calls, so no queued result can slip in early.
    view->setMarkdownNow(large);
    view->setPageHtml(QStringLiteral("<p>release notes</p>"));
    view->setMarkdownNow(large);
    view->setMarkdown(QStringLiteral("typed later"));
    // First lets the work on the global pool finish, then turns the event loop so that results
    // waiting for this thread are delivered and the typed text passes its pause. Checking sooner
    // could miss a stale result that arrives last.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(3 * PreviewWebView::debounceMilliseconds);
    EXPECT_EQ(view->currentPage(), HTMLParser(QStringLiteral("typed later")).Parse(false).toUtf8());
}
