#include "markdown/PreviewWebView.h"

#include "markdown/HTMLParser.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QOpenGLContext>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <memory>

QT_BEGIN_NAMESPACE
// Qt's own setter, which the web engine uses the same way; there is no public one.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

const char scheme[] = "verbatix-preview";

bool opensOutside(const QUrl& url) {
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("mailto");
}

void openOutside(const QUrl& url) {
    if (opensOutside(url))
        QDesktopServices::openUrl(url);
}

// Plain defaults for converted snippets, which carry no style of their own; a page that brings its own
// style sheets is shown as it was written.
const char defaultStyleScript[] = R"JS(
(function () {
  if (document.querySelector('style, link[rel~="stylesheet" i]')) return;
  var style = document.createElement('style');
  style.textContent = `
    body { font: 15px/1.55 "DejaVu Sans", "Helvetica Neue", Arial, sans-serif; color: #1f2328;
           margin: 0; padding: 18px 28px; max-width: 54em; }
    h1, h2, h3, h4, h5, h6 { line-height: 1.25; margin: 1.1em 0 0.5em; }
    h1 { font-size: 1.9em; border-bottom: 1px solid #d8dee4; padding-bottom: 0.25em; }
    h2 { font-size: 1.45em; border-bottom: 1px solid #d8dee4; padding-bottom: 0.2em; }
    h3 { font-size: 1.2em; }
    p, ul, ol, table, blockquote, pre { margin: 0 0 0.9em; }
    a { color: #0b62c4; text-decoration: none; }
    a:hover { text-decoration: underline; }
    img { max-width: 100%; }
    table { border-collapse: collapse; }
    th, td { border: 1px solid #c9d1d9; padding: 5px 12px; text-align: left; }
    th { background: #f3f5f7; }
    tr:nth-child(even) td { background: #fafbfc; }
    code, pre { font-family: "DejaVu Sans Mono", Menlo, monospace; font-size: 0.9em; background: #f3f5f7;
                border-radius: 4px; }
    code { padding: 0.1em 0.35em; }
    pre { padding: 10px 12px; overflow: auto; }
    pre code { padding: 0; background: none; }
    blockquote { margin-left: 0; padding: 0 1em; color: #57606a; border-left: 4px solid #d0d7de; }
    hr { border: 0; border-top: 1px solid #d0d7de; margin: 1.5em 0; }
    body > :first-child, blockquote > :first-child { margin-top: 0; }
    blockquote > :last-child { margin-bottom: 0; }
    p:empty { display: none; }
  `;
  var head = document.head || document.documentElement;
  if (head) head.insertBefore(style, head.firstChild);
})();
)JS";

} // namespace

// The pages of one view, served from memory. Only the current page is kept; anything else the page asks
// for under this scheme does not exist.
class PreviewPageStore : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    QUrl put(const QByteArray& html) {
        m_html = html;
        m_url = QUrl(QStringLiteral("%1://page/%2.html").arg(QLatin1String(scheme)).arg(++m_serial));
        return m_url;
    }
    QUrl url() const { return m_url; }
    QByteArray html() const { return m_html; }

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        if (job->requestUrl().adjusted(QUrl::RemoveFragment) != m_url ||
            job->requestMethod() != QByteArrayLiteral("GET")) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(m_html);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
    }

private:
    QByteArray m_html;
    QUrl m_url;
    quint64 m_serial = 0;
};

namespace {

// A page that only ever shows what its view loads into it.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, PreviewPageStore* pages) : QWebEnginePage(profile), m_pages(pages) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // Its own load, and jumps to anchors inside it.
        if (isMainFrame && url.adjusted(QUrl::RemoveFragment) == m_pages->url() && type != NavigationTypeBackForward)
            return true;
        if (type == NavigationTypeLinkClicked && isMainFrame)
            openOutside(url);
        return false;
    }

    // A link meant for a new window (target="_blank", a middle click) goes outside too; no window opens.
    QWebEnginePage* createWindow(WebWindowType) override { return new LinkCatcher(profile(), this); }

private:
    class LinkCatcher : public QWebEnginePage {
    public:
        LinkCatcher(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
            openOutside(url);
            deleteLater();
            return false;
        }
    };

    PreviewPageStore* m_pages;
};

void harden(QWebEngineSettings* settings) {
    using S = QWebEngineSettings;
    for (const auto attribute : {S::JavascriptEnabled,
                                 S::JavascriptCanOpenWindows,
                                 S::JavascriptCanAccessClipboard,
                                 S::JavascriptCanPaste,
                                 S::LocalContentCanAccessFileUrls,
                                 S::LocalContentCanAccessRemoteUrls,
                                 S::PluginsEnabled,
                                 S::AutoLoadIconsForPage,
                                 S::TouchIconsEnabled,
                                 S::PdfViewerEnabled,
                                 S::NavigateOnDropEnabled,
                                 S::HyperlinkAuditingEnabled,
                                 S::DnsPrefetchEnabled,
                                 S::ScreenCaptureEnabled,
                                 S::WebGLEnabled,
                                 S::AllowRunningInsecureContent,
                                 S::AllowGeolocationOnInsecureOrigins,
                                 S::LocalStorageEnabled,
                                 S::FullScreenSupportEnabled,
                                 S::AllowWindowActivationFromJavaScript})
        settings->setAttribute(attribute, false);
    settings->setAttribute(S::AutoLoadImages, true);
    // Mail links are such a scheme; each one clicked still has to pass acceptNavigationRequest.
    settings->setUnknownUrlSchemePolicy(S::AllowUnknownUrlSchemesFromUserInteraction);
}

} // namespace

namespace {

QOpenGLContext* deferredShareContext = nullptr;

void dropDeferredShareContext() {
    if (qt_gl_global_share_context() == deferredShareContext)
        qt_gl_set_global_share_context(nullptr);
    delete deferredShareContext;
    deferredShareContext = nullptr;
}

// The parent, once the shared GL context is made (if it was deferred): the engine needs it from its first view on.
QWidget* withEngineReady(QWidget* parent) {
    static bool made = false;
    if (deferredShareContext && !made) {
        made = true;
        deferredShareContext->setFormat(QSurfaceFormat::defaultFormat());
        deferredShareContext->setScreen(QGuiApplication::primaryScreen());
        // Without GL (as on the offscreen platform) the engine draws in software, as it would have anyway.
        deferredShareContext->create();
    }
    return parent;
}

} // namespace

void PreviewWebView::deferEngineStart() {
    // With a global share context in place, neither Qt nor the web engine makes one while the application object
    // is built; this one stays empty until a view needs it.
    if (deferredShareContext || QCoreApplication::instance() || qt_gl_global_share_context())
        return;
    deferredShareContext = new QOpenGLContext;
    qt_gl_set_global_share_context(deferredShareContext);
    qAddPostRoutine(dropDeferredShareContext);
}

void PreviewWebView::registerScheme() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // No flags: the page is an ordinary remote origin, so the engine refuses it every file: address.
    QWebEngineUrlScheme pageScheme(scheme);
    pageScheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(pageScheme);
}

PreviewWebView::PreviewWebView(QWidget* parent) : QWebEngineView(withEngineReady(parent)) {
    registerScheme();
    // Off the record: no cookies, cache or history of what was shown ever reach the disk.
    m_profile = std::make_unique<QWebEngineProfile>();
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setSpellCheckEnabled(false);
    m_pages = new PreviewPageStore(m_profile.get());
    m_profile->installUrlSchemeHandler(scheme, m_pages);
    harden(m_profile->settings());

    QWebEngineScript style;
    style.setName(QStringLiteral("default-style"));
    style.setSourceCode(QString::fromUtf8(defaultStyleScript));
    style.setInjectionPoint(QWebEngineScript::DocumentReady);
    style.setWorldId(QWebEngineScript::ApplicationWorld);
    style.setRunsOnSubFrames(false);
    m_profile->scripts()->insert(style);

    m_page = std::make_unique<GuardedPage>(m_profile.get(), m_pages);
    setPage(m_page.get());

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMilliseconds);
    connect(&m_debounce, &QTimer::timeout, this, [this] { startConversion(m_pendingText); });
}

PreviewWebView::~PreviewWebView() = default;

void PreviewWebView::setMarkdown(const QString& text) {
    m_pendingText = text;
    ++m_generation; // whatever is still converting is already stale
    m_debounce.start();
}

void PreviewWebView::setMarkdownNow(const QString& text) {
    m_debounce.stop();
    startConversion(text);
}

void PreviewWebView::setPageHtml(const QString& html) {
    m_debounce.stop();
    ++m_generation;
    showPage(html.toUtf8());
}

void PreviewWebView::loadPageFile(const QString& path) {
    m_debounce.stop();
    ++m_generation;
    QFile file(path);
    showPage(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

QByteArray PreviewWebView::currentPage() const {
    return m_pages->html();
}

void PreviewWebView::startConversion(const QString& text) {
    const quint64 generation = ++m_generation;
    auto promise = std::make_shared<QPromise<QByteArray>>();
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_generation && watcher->future().resultCount() > 0)
            showPage(watcher->result());
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, text] {
        promise->addResult(HTMLParser(text).Parse(false).toUtf8());
        promise->finish();
    });
}

void PreviewWebView::showPage(const QByteArray& html) {
    m_page->load(m_pages->put(html));
}

void PreviewWebView::contextMenuEvent(QContextMenuEvent* event) {
    const QList<QAction*> kept = {m_page->action(QWebEnginePage::Cut),
                                  m_page->action(QWebEnginePage::Copy),
                                  m_page->action(QWebEnginePage::Paste),
                                  m_page->action(QWebEnginePage::SelectAll),
                                  m_page->action(QWebEnginePage::CopyLinkToClipboard),
                                  m_page->action(QWebEnginePage::CopyImageToClipboard)};
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (!kept.contains(action))
            menu->removeAction(action);
    }
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
