#include "markdown/EngineWebView.h"

#include "markdown/PreviewRequestPolicy.h"
#include "platform/LinkOpener.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace {

const char scheme[] = "verbatix-preview";

bool opensOutside(const QUrl& url) {
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("mailto");
}

void openOutside(const QUrl& url) {
    if (opensOutside(url))
        LinkOpener::open(url);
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

// Every request of the view's pages passes here, whatever in the page asked for it.
class RequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    RequestFilter(PreviewPageStore* pages, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_pages(pages),
          m_sandboxed(PreviewRequestPolicy::engineSandboxed()) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        using Policy = PreviewRequestPolicy::Resource;
        const Policy resource =
            info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage ? Policy::Image : Policy::Other;
        if (!PreviewRequestPolicy::allows(info.requestUrl(), resource, m_pages->url(), m_sandboxed))
            info.block(true);
    }

private:
    PreviewPageStore* m_pages;
    bool m_sandboxed;
};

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

    // No script of the page runs, so its console only hears the engine about the page, with the snippet's addresses
    // ("Not allowed to load local resource: file:///..."); printed, they would go into the session's log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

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

// The page scheme must be known to the engine before it starts, which the first view does.
QWidget* withSchemeRegistered(QWidget* parent) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        // No flags: the page is an ordinary remote origin, so the engine refuses it every file: address.
        QWebEngineUrlScheme pageScheme(scheme);
        pageScheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        QWebEngineUrlScheme::registerScheme(pageScheme);
    }
    return parent;
}

} // namespace

EngineWebView::EngineWebView(QWidget* parent) : QWebEngineView(withSchemeRegistered(parent)) {
    // Off the record: no cookies, cache or history of what was shown ever reach the disk.
    m_profile = std::make_unique<QWebEngineProfile>();
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setSpellCheckEnabled(false);
    m_pages = new PreviewPageStore(m_profile.get());
    m_profile->installUrlSchemeHandler(scheme, m_pages);
    m_profile->setUrlRequestInterceptor(new RequestFilter(m_pages, m_profile.get()));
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
}

EngineWebView::~EngineWebView() = default;

void EngineWebView::showPage(const QByteArray& html) {
    m_page->load(m_pages->put(html));
}

void EngineWebView::triggerEditAction(EditAction action) {
    switch (action) {
    case EditAction::Undo:
        m_page->triggerAction(QWebEnginePage::Undo);
        break;
    case EditAction::Cut:
        m_page->triggerAction(QWebEnginePage::Cut);
        break;
    case EditAction::Copy:
        m_page->triggerAction(QWebEnginePage::Copy);
        break;
    case EditAction::Paste:
        m_page->triggerAction(QWebEnginePage::Paste);
        break;
    case EditAction::SelectAll:
        m_page->triggerAction(QWebEnginePage::SelectAll);
        break;
    }
}

void EngineWebView::contextMenuEvent(QContextMenuEvent* event) {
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
