#include "markdown/PreviewWebView.h"

#include "markdown/HTMLParser.h"
#include "markdown/WebEngineModule.h"
#include "ui/WebPageView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QPromise>
#include <QThreadPool>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <unistd.h>

QT_BEGIN_NAMESPACE
// Qt's own setter, which the web engine uses the same way; there is no public one.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

QOpenGLContext* deferredShareContext = nullptr;

void dropDeferredShareContext() {
    if (qt_gl_global_share_context() == deferredShareContext)
        qt_gl_set_global_share_context(nullptr);
    delete deferredShareContext;
    deferredShareContext = nullptr;
}

// The engine needs the shared GL context from its first view on.
void makeDeferredShareContext() {
    if (!deferredShareContext || deferredShareContext->isValid())
        return;
    deferredShareContext->setFormat(QSurfaceFormat::defaultFormat());
    deferredShareContext->setScreen(QGuiApplication::primaryScreen());
    // Without GL (as on the offscreen platform) the engine draws in software, as it would have anyway.
    deferredShareContext->create();
}

// Beside the program (the build tree), in the installed library folder, then where the build put it (the tests and
// benchmarks run from folders of their own).
QStringList moduleCandidates() {
    const QString name = QStringLiteral(VERBATIX_WEBENGINE_MODULE_NAME);
    const QDir program(QCoreApplication::applicationDirPath());
    return {program.filePath(name), program.filePath(QStringLiteral(VERBATIX_WEBENGINE_INSTALLED_DIR "/") + name),
            QDir(QStringLiteral(VERBATIX_WEBENGINE_BUILD_DIR)).filePath(name)};
}

// Why the module did not load, for the previews to tell.
QString& engineFailure() {
    static QString failure;
    return failure;
}

// The module, loaded once; none if it is missing or does not load (the previews then stay blank).
WebEngineModule* webEngine() {
    static bool tried = false;
    static WebEngineModule* module = nullptr;
    if (tried)
        return module;
    tried = true;
    // The engine's sandbox refuses root and ends the whole program. The preview runs no script and reads no
    // local file, so as root it goes without.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    makeDeferredShareContext();
    QStringList failures;
    for (const QString& path : moduleCandidates()) {
        if (!QFile::exists(path))
            continue;
        // The module stays loaded when the loader goes: the views' code lives in it.
        QPluginLoader loader(path);
        module = qobject_cast<WebEngineModule*>(loader.instance());
        if (module)
            return module;
        failures << loader.errorString();
    }
    failures.removeDuplicates();
    engineFailure() = failures.isEmpty() ? QStringLiteral("%1 not found").arg(VERBATIX_WEBENGINE_MODULE_NAME)
                                         : failures.join(QStringLiteral("; "));
    std::fprintf(stderr, "Verbatix: the web preview could not be loaded: %s\n", qPrintable(engineFailure()));
    return nullptr;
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

PreviewWebView::PreviewWebView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (WebEngineModule* engine = webEngine()) {
        QWidget* view = engine->createView(this);
        m_view = qobject_cast<WebPageView*>(view);
        layout->addWidget(view);
        setFocusProxy(view);
    } else {
        auto* word = new QLabel(
            QStringLiteral("The preview cannot be shown: its web engine did not load.\n\n%1").arg(engineFailure()),
            this);
        word->setTextFormat(Qt::PlainText);
        word->setAlignment(Qt::AlignCenter);
        word->setWordWrap(true);
        word->setTextInteractionFlags(Qt::TextSelectableByMouse);
        word->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(word);
    }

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
    m_currentPage = html;
    if (m_view)
        m_view->showPage(html);
}
